/*
 * Plays the real game inside the test process and reads back what it wrote. RunGame creates the
 * application and a virtual joystick, publishes them with the director in three globals and calls
 * Start; from then on each game frame passes through the wrapped callback, where the director
 * looks at the game's state and sets the pad for the next frame. The helpers below serve directors
 * that steer or go through menus, and tests that prepare config.dat or examine the save, the
 * report and screenshots. A PlayFolder has to exist before RunGame, which takes the current
 * directory as its runtime folder.
 */
#include "e2e/GameRun.h"

#include "app/CHJKWinApp.h"
#include "content/Game.h"
#include "game/Scenes.h"
#include "world/ScriptWorld.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// The application's Run calls GameFrame; the test programs link with --wrap for it, so that call
// arrives here first and the game's own callback is __real_.
extern "C" int __real__Z9GameFramev();

namespace {

// The frame callback has no parameters, so it finds its run through these. They are set and
// cleared together, which is why testing activeDirector is enough, and they allow one run at a
// time.
Director* activeDirector = nullptr;
CHJKWinApp* activeApp = nullptr;
VirtualPad* activePad = nullptr;

// What the program reads besides its own files (config.dat, save.dat, report.html are written by it).
const char* const kGameData[] = {"data", "stage_edit", "img.bmp", "img.csv", "bgm.ogg", "bossbgm.ogg"};

// Appends the value's bytes in the machine's own order. The width follows the argument's type, so
// changing a ConfigFile field's type shifts everything after it in the file.
template <typename T>
void Put(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Gives 0 when the four bytes are not all there, so a short file reads as zeros at its end.
int32_t Int32At(const std::string& bytes, size_t offset)
{
    int32_t value = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

}  // namespace

int CountPixels(const char* path, uint32_t rgb)
{
    SDL_Surface* loaded = SDL_LoadBMP(path);
    SDL_Surface* picture = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    // The conversion made a separate surface, so the loaded one can go; SDL ignores a null here.
    SDL_FreeSurface(loaded);
    if (!picture)
        return -1;
    int count = 0;
    for (int y = 0; y < picture->h; ++y) {
        // The pitch counts bytes and may include padding, hence the step through Uint8. The
        // comparison below masks off the alpha byte.
        const Uint32* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < picture->w; ++x)
            count += (row[x] & 0xFFFFFF) == rgb ? 1 : 0;
    }
    SDL_FreeSurface(picture);
    return count;
}

// The game's frame runs first, so the director sees its finished state. The names contain the
// mangled form of GameFrame(), so a change to its parameters needs both renamed, along with the
// link option.
extern "C" int __wrap__Z9GameFramev()
{
    int result = __real__Z9GameFramev();
    if (activeDirector && activeDirector->AfterFrame(*activeApp, *activePad))
        return 1;
    return result;
}

// The base class is constructed first, so the relative target names already resolve inside the
// scratch directory. A missing source throws.
PlayFolder::PlayFolder()
{
    for (const char* name : kGameData) {
        std::filesystem::path from = std::filesystem::path(VELTORIX_GAME_DIR) / name;
        std::filesystem::copy(from, name, std::filesystem::copy_options::recursive);
    }
}

ConfigFile QuickClearRules()
{
    ConfigFile config;
    config.scrollSpeed = 6.0;
    config.spareLives = 100;
    config.startPower = 24;
    config.shotInterval = 4;
    config.homingStrength = 20.0;
    config.startOptions = 4;
    return config;
}

// Fields are written one by one because the struct has padding: startPoint follows the two flag
// bytes at offset 18 in the file, but is aligned to 20 in memory. The order here is the file's
// layout.
void ConfigFile::Write(const char* path) const
{
    std::string bytes;
    Put(bytes, stageChoice);
    Put(bytes, imageSetChoice);
    Put(bytes, musicChoice);
    Put(bytes, bossMusicChoice);
    Put(bytes, fullScreen);
    Put(bytes, customSettings);
    Put(bytes, startPoint);
    Put(bytes, scrollSpeed);
    Put(bytes, enemiesPerItem);
    Put(bytes, shipSpeed);
    Put(bytes, shotSpeed);
    Put(bytes, shotInterval);
    Put(bytes, homingStrength);
    Put(bytes, optionSpacing);
    Put(bytes, spareLives);
    Put(bytes, startPower);
    Put(bytes, startBombs);
    Put(bytes, startOptions);
    Put(bytes, enemyLifeBase);
    Put(bytes, bossLifeBase);
    Put(bytes, enemySpeedBase);
    Put(bytes, enemyShotSpeedBase);
    Put(bytes, enemyShotIntervalBase);
    Put(bytes, extraEnemies);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file keeps size -1, while an empty one gives size 0 with zero values. The scores
// follow the count, at offsets 4 to 32.
SaveFile ReadSaveFile(const char* path)
{
    SaveFile save;
    if (!std::filesystem::exists(path))
        return save;
    std::string bytes = ReadWholeFile(path);
    save.size = static_cast<long>(bytes.size());
    save.attemptCount = Int32At(bytes, 0);
    for (int i = 0; i < 8; ++i)
        save.hiScores[i] = Int32At(bytes, 4 + 4 * i);
    return save;
}

// Searches once per level, so all errors come before all emergencies, whatever their order in the
// report. Tags inside an entry are dropped and their text is kept.
std::vector<std::string> ReportFailures(const char* path)
{
    std::string text = ReadWholeFile(path);
    std::vector<std::string> failures;
    for (const char* level : {"<span class=\"lib_error\">", "<span class=\"lib_emerg\">"}) {
        for (size_t at = text.find(level); at != std::string::npos; at = text.find(level, at + 1)) {
            size_t end = text.find("<br />", at);
            std::string entry;
            bool inTag = false;
            for (size_t i = at + std::strlen(level); i < end && i < text.size(); ++i) {
                if (text[i] == '<')
                    inTag = true;
                else if (text[i] == '>')
                    inTag = false;
                else if (!inTag)
                    entry += text[i];
            }
            failures.push_back(entry);
        }
    }
    return failures;
}

VirtualPad::VirtualPad()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return;
    // A plain joystick (not a game controller): its axes 0 and 1 and buttons 1..4 are the pad's
    // elements 0..3 and 4..7 in the input module.
    deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    joystick = deviceIndex >= 0 ? SDL_JoystickOpen(deviceIndex) : nullptr;
}

// Takes down in reverse order: the handle, the device, then the subsystem.
VirtualPad::~VirtualPad()
{
    if (joystick)
        SDL_JoystickClose(joystick);
    if (deviceIndex >= 0)
        SDL_JoystickDetachVirtual(deviceIndex);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// `buttons` remembers the request for AnyDown even without a device. The index is not checked and
// must be 0 to 3.
void VirtualPad::SetButton(int button, bool down)
{
    buttons[button] = down;
    if (joystick)
        SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::SetStick(int x, int y)
{
    stickX = x;
    stickY = y;
    auto axis = [](int direction) -> Sint16 { return direction < 0 ? -32768 : direction > 0 ? 32767 : 0; };
    if (joystick) {
        SDL_JoystickSetVirtualAxis(joystick, 0, axis(x));
        SDL_JoystickSetVirtualAxis(joystick, 1, axis(y));
    }
}

void VirtualPad::ReleaseAll()
{
    for (int button = 0; button < 4; ++button)
        SetButton(button, false);
    SetStick(0, 0);
}

bool VirtualPad::AnyDown() const
{
    for (bool down : buttons) {
        if (down)
            return true;
    }
    return stickX != 0 || stickY != 0;
}

// Called every frame from a released pad, it presses, releases, presses again, and returns true,
// false, true. A held stick also counts as down and costs one releasing call first.
bool VirtualPad::Tap(int button)
{
    if (AnyDown()) {
        ReleaseAll();
        return false;
    }
    SetButton(button, true);
    return true;
}

bool VirtualPad::TapStick(int x, int y)
{
    if (AnyDown()) {
        ReleaseAll();
        return false;
    }
    SetStick(x, y);
    return true;
}

int RunGame(Director& director, double frameRate, const char* locale)
{
    setenv("LC_ALL", locale, 1);
    // Nothing reports keyboard focus to a window without a window manager; the pad must count anyway.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    CHJKWinApp* app = new CHJKWinApp;
    theApp = app;
    app->SetFrameRate(frameRate);
    int result = -1;
    {
        // Created after the variable above, because SDL reads it when the joystick subsystem
        // starts. If the pad cannot be attached, Start is skipped and the result stays -1.
        VirtualPad pad;
        activeDirector = &director;
        activeApp = app;
        activePad = &pad;
        // The single-instance lock goes to the runtime folder: keep it in the scratch folder, so that
        // runs side by side (and a game the developer is playing) do not meet.
        std::string here = std::filesystem::current_path().string();
        setenv("XDG_RUNTIME_DIR", here.c_str(), 1);
        char name[] = "veltorix";
        if (pad.Attached())
            result = app->Start(nullptr, nullptr, name, 0);
        // Cleared while the pad still exists, so that a later frame callback cannot reach a
        // destroyed one.
        activeDirector = nullptr;
        activeApp = nullptr;
        activePad = nullptr;
    }
    delete app;
    theApp = nullptr;
    return result;
}

// Expects one call per frame. Scenes 1, 1, 2, 1 are logged as 1, 2, 1, with the frame count back
// at 1.
void SceneLog::Note(int32_t scene)
{
    if (scenes.empty() || scenes.back() != scene) {
        scenes.push_back(scene);
        framesInScene = 0;
    }
    ++framesInScene;
}

void Steer(VirtualPad& pad, double targetX, double targetY, bool fire)
{
    // Less than 6 away counts as arrived, or the ship would swing around a target its steps do not
    // hit exactly: from 100, a target of 105 gives 0 and 106 gives 1.
    auto direction = [](double from, double to) { return std::fabs(to - from) < 6.0 ? 0 : (to > from ? 1 : -1); };
    pad.SetStick(direction(shipX, targetX), direction(shipY, targetY));
    pad.SetButton(VirtualPad::SHOT, fire);
}

// Meant for every frame: each call decides afresh from the scene and cursor, so the taps' results
// can be ignored. The stick is only ever pushed down.
void ThroughMenu(VirtualPad& pad, int item)
{
    if (sceneCode == SCENE_TITLE)
        pad.Tap(VirtualPad::SHOT);
    else if (sceneCode == SCENE_TITLE_MENU && menuCursor != item)
        pad.TapStick(0, 1);
    else if (sceneCode == SCENE_TITLE_MENU)
        pad.Tap(VirtualPad::SHOT);
    else
        pad.ReleaseAll();
}

const Enemy* LivingBoss()
{
    for (const Enemy& e : enemies) {
        if (e.life > 0 && e.kind == KIND_BOSS)
            return &e;
    }
    return nullptr;
}

const Enemy* NearestEnemy()
{
    const Enemy* nearest = nullptr;
    double best = 0;
    for (const Enemy& e : enemies) {
        double d = std::hypot(e.x - shipX, e.y - shipY);
        // Skips dead enemies, those with a negative age and those at or beyond x 640. `!nearest`
        // admits the first candidate, as `best` means nothing until then; on equal distance the
        // earlier one stays.
        if (e.life > 0 && e.age >= 0 && e.x < 640 && (!nearest || d < best)) {
            best = d;
            nearest = &e;
        }
    }
    return nearest;
}
