#pragma once

#include "fakes/LogFile.h"
#include "fakes/ScratchDirectory.h"
#include "world/World.h"

#include <cstdint>
#include <string>
#include <vector>

class CHJKWinApp;
struct _SDL_Joystick;

// Whole-program runs: the real application object with the factory's modules and the game's
// callbacks, in a copy of the generated game folder, played through a virtual pad.

// A scratch working directory holding a copy of the game's data (data\..., the test set).
class PlayFolder : public ScratchDirectory {
public:
    PlayFolder();
};

// The rules written to "config.dat" before a run (114 bytes in the game's own layout).
struct ConfigFile {
    int32_t stageChoice = 0, imageSetChoice = 0, musicChoice = 0, bossMusicChoice = 0;
    uint8_t fullScreen = 0, customSettings = 1;
    int32_t startPoint = 1;
    double scrollSpeed = 1.5;
    int32_t enemiesPerItem = 5;
    double shipSpeed = 4.0, shotSpeed = 12.0;
    int32_t shotInterval = 10;
    double homingStrength = 0.0;
    int32_t optionSpacing = 10, spareLives = 2, startPower = 0, startBombs = 2, startOptions = 0;
    int32_t enemyLifeBase = 10, bossLifeBase = 100;
    double enemySpeedBase = 2.0, enemyShotSpeedBase = 3.0;
    int32_t enemyShotIntervalBase = 10, extraEnemies = 0;

    void Write(const char* path) const;
};

// The rules under which a game clears its stage quickly and surely: a fast scroll and a strong ship.
ConfigFile QuickClearRules();

// "save.dat" as the game wrote it; `size` is the file's length (-1 when it is missing).
struct SaveFile {
    long size = -1;
    int32_t attemptCount = 0;
    int32_t hiScores[8] = {};
};
SaveFile ReadSaveFile(const char* path);

// How many pixels of a BMP file (as SaveBackBuffer writes them) have the colour `rgb` (0xRRGGBB); -1
// when the file cannot be read.
int CountPixels(const char* path, uint32_t rgb);

// Entries of "report.html" logged at level 1 (engine error) or 2 (engine emergency), as text.
std::vector<std::string> ReportFailures(const char* path);

// Pad 0 of the input module: an SDL virtual joystick (two axes, four buttons) whose state the
// director sets between frames; the input module reads it like any pad.
class VirtualPad {
public:
    enum Button { SHOT = 0, BOMB = 1, SLOW = 2, PAUSE = 3 };  // PAUSE: button 4, unbound unless options.txt binds it

    VirtualPad();
    ~VirtualPad();
    bool Attached() const { return joystick != nullptr; }

    void SetButton(int button, bool down);
    // Stick position: -1, 0 or +1 on each axis (+x right, +y down).
    void SetStick(int x, int y);
    void ReleaseAll();
    // Menu presses: a tap presses when everything is up and otherwise releases everything, so every
    // press reaches the game as a new one (counter 1). True when it pressed.
    bool Tap(int button);
    bool TapStick(int x, int y);

private:
    bool AnyDown() const;

    int deviceIndex = -1;
    _SDL_Joystick* joystick = nullptr;
    bool buttons[4] = {};
    int stickX = 0, stickY = 0;
};

// Decides, after every frame of the game, what the pad does next and what to record.
class Director {
public:
    virtual ~Director() = default;
    // Called right after the game's frame callback, before the frame is presented; true ends the run
    // now (as the title menu's last item would).
    virtual bool AfterFrame(CHJKWinApp& app, VirtualPad& pad) = 0;
};

// Starts the program as its entry point does, with `director` watching every frame. Frame rate 0
// runs unthrottled. The game speaks the language of `locale` (LC_ALL for the run): its own Japanese
// unless asked, whatever the developer's locale. Returns the application's Start result.
int RunGame(Director& director, double frameRate, const char* locale = "C");

// Scene changes seen by a director: one entry per change of the game's scene code.
class SceneLog {
public:
    void Note(int32_t scene);
    const std::vector<int32_t>& Scenes() const { return scenes; }
    int FramesInScene() const { return framesInScene; }

private:
    std::vector<int32_t> scenes;
    int framesInScene = 0;
};

// Title and title menu: the shot button on the title, then the stick down to menu item `item` and
// the shot button on it. Elsewhere everything is released.
void ThroughMenu(VirtualPad& pad, int item);

// Steers the ship toward a point with the stick, firing while `fire`.
void Steer(VirtualPad& pad, double targetX, double targetY, bool fire);

// The boss while it is in the enemy table, or null.
const Enemy* LivingBoss();
// The active enemy on screen nearest to the ship, or null.
const Enemy* NearestEnemy();
