// Screenshots of the real program: each scene drives the game with the virtual pad to its moments
// and saves the back buffer there (the draw module's SaveBackBuffer, BMP). Every scene runs in a
// child process of its own (one application object per process), in a scratch copy of the game
// folder. Run by hand, not by CTest:
//
//   veltorix_screenshots OUTPUT_DIR [scene...]     scenes: menus, settings, play, pause, gameover,
//                                                  editor, set00..set09, settest, pace
//
// A scene name ending in "_en" ("menus_en") plays that scene in English and names its pictures
// "en_...". tools/readme-screenshots.sh turns them into the pictures in docs/screenshots.
//
// "pace" takes no pictures: it plays at 60 frames per second for a while and prints the frame rate
// the application measured and the processor time used per second of wall time.
#include "app/CHJKWinApp.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "e2e/GameRun.h"
#include "game/Scenes.h"
#include "game/StageSession.h"
#include "world/ScriptWorld.h"
#include "world/World.h"

#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string outputDir;
// The scene's language (LC_ALL of the run) and the first part of its pictures' names.
const char* runLocale = "C";
std::string languagePrefix;

// How many slots of a table are in use.
template <typename Record, int Capacity>
int InUse(const Record (&table)[Capacity])
{
    int count = 0;
    for (const Record& r : table)
        count += SlotInUse(r) ? 1 : 0;
    return count;
}

// A scene of pictures: presses its way through the menus to `target` (a game or the settings),
// hands each frame there to `Moment`, and stops once `Moment` says so.
class Shots : public Director {
public:
    explicit Shots(std::string prefix) : prefix(std::move(prefix)) {}

    bool AfterFrame(CHJKWinApp& app, VirtualPad& pad) override
    {
        if (++frames > 60000) {
            std::fprintf(stderr, "%s: stuck in scene %d\n", prefix.c_str(), sceneCode);
            return true;
        }
        scenes.Note(sceneCode);
        return Moment(app, pad);
    }

protected:
    SceneLog scenes;

    virtual bool Moment(CHJKWinApp& app, VirtualPad& pad) = 0;

    void Save(const char* name)
    {
        std::string path = outputDir + "/" + languagePrefix + prefix + name + ".bmp";
        drawModule->SaveBackBuffer(path.c_str());
        std::printf("%s\n", path.c_str());
    }

private:
    std::string prefix;
    int frames = 0;
};

// Title, menu and the six-row settings screen.
class MenuShots : public Shots {
public:
    MenuShots() : Shots("") {}

protected:
    bool Moment(CHJKWinApp&, VirtualPad& pad) override
    {
        if (sceneCode == SCENE_TITLE && !tookTitle) {
            // The title word is complete and "PRESS SHOT BUTTON" shows.
            if (titleTimer == 130) {
                Save("title");
                tookTitle = true;
            }
            return false;
        }
        if (sceneCode == SCENE_TITLE_MENU && !tookMenu) {
            pad.ReleaseAll();
            if (scenes.FramesInScene() == 20) {
                Save("menu");
                tookMenu = true;
            }
            return false;
        }
        // The menu draws its cursor before it reads the pad: the frame after the move shows it.
        if (sceneCode == SCENE_TITLE_MENU && menuCursor == 2 && !tookQuit) {
            pad.ReleaseAll();
            if (quitItemFrames++ == 1) {
                Save("menu_quit_item");
                tookQuit = true;
            }
            return false;
        }
        if (sceneCode == SCENE_SETTINGS) {
            pad.ReleaseAll();
            if (scenes.FramesInScene() == 10) {
                Save("settings_basic");
                return true;
            }
            return false;
        }
        ThroughMenu(pad, tookQuit ? 1 : 2);
        return false;
    }

private:
    bool tookTitle = false, tookMenu = false, tookQuit = false;
    int quitItemFrames = 0;
};

// The 25-row settings screen from its first row to its last.
class SettingsShots : public Shots {
public:
    SettingsShots() : Shots("") {}

protected:
    bool Moment(CHJKWinApp&, VirtualPad& pad) override
    {
        if (sceneCode != SCENE_SETTINGS) {
            ThroughMenu(pad, 1);
            return false;
        }
        if (scenes.FramesInScene() == 10)
            Save("settings_custom_top");
        if (scenes.FramesInScene() < 10 || cursorOffset != 0) {
            pad.ReleaseAll();
            return false;
        }
        if (settingsCursor == 12 && !tookMiddle) {
            pad.ReleaseAll();
            Save("settings_custom_middle");
            tookMiddle = true;
            return false;
        }
        if (settingsCursor == SETTINGS_COUNT) {
            pad.ReleaseAll();
            Save("settings_custom_bottom");
            return true;
        }
        pad.TapStick(0, 1);
        return false;
    }

private:
    bool tookMiddle = false;
};

// A game started from the menu, its moments taken by `InGame`, and the result screen (`result`).
class GameShots : public Shots {
public:
    GameShots(std::string prefix, const char* result) : Shots(std::move(prefix)), result(result) {}

protected:
    virtual bool InGame(VirtualPad& pad) = 0;

    bool Moment(CHJKWinApp&, VirtualPad& pad) override
    {
        if (sceneCode == SCENE_IN_GAME)
            return InGame(pad);
        if (sceneCode != SCENE_RESULT) {
            ThroughMenu(pad, 0);
            return false;
        }
        pad.ReleaseAll();
        if (scenes.FramesInScene() < 10)
            return false;
        Save(result);
        return true;
    }

private:
    const char* result;
};

// A game with a strong ship: the play, the warning, the boss, the clear and the result.
class PlayShots : public GameShots {
public:
    PlayShots(std::string prefix, bool everyMoment)
        : GameShots(std::move(prefix), "result_clear"), everyMoment(everyMoment)
    {
    }

protected:
    bool InGame(VirtualPad& pad) override
    {
        const Enemy* boss = LivingBoss();
        // Dodge nothing, but keep level with the boss; fire everywhere else.
        Steer(pad, 150, boss ? boss->y : 240 + 120 * std::sin(gameFrame / 90.0), true);
        // One bomb: 720 shots tinted with the image set's bomb colour.
        pad.SetButton(VirtualPad::BOMB, everyMoment && gameFrame == 500);
        if (gameFrame == 510 && everyMoment)
            Save("bomb");
        // The attempt count shows until the scroll reaches 150 pixels; the credits slide in.
        if (gameFrame == 30 && everyMoment)
            Save("game_start");
        if (gameFrame == 300 && everyMoment)
            Save("game_credits");
        if (!tookPlay && gameFrame > 820 && shipAge > SHIP_SAFE_AGE && InUse(enemies) >= 3 && InUse(effects) >= 1 &&
            InUse(enemyShots) >= 2 && InUse(playerShots) >= 4) {
            Save("play");
            tookPlay = true;
        }
        if (everyMoment && bossTimer == 90)
            Save("boss_warning");
        if (boss && !boss->defeated && bossTimer >= BOSS_FIGHT_AGE + 60 && !tookBoss && InUse(effects) >= 1) {
            Save("boss");
            tookBoss = true;
            if (!everyMoment)
                return true;
        }
        if (everyMoment && clearTimer == 420)
            Save("clear_text");
        return false;
    }

private:
    bool everyMoment;
    bool tookPlay = false, tookBoss = false;
};

// The pause overlay over a game, then the options page it leads to and its how-to-play page. The
// pause button is the pad's fourth button, bound to pause in "options.txt" (the virtual pad has no
// Start button).
class PauseShots : public GameShots {
public:
    PauseShots() : GameShots("", "result_clear") {}

protected:
    bool InGame(VirtualPad& pad) override
    {
        if (step == 0) {
            Steer(pad, 150, 240 + 120 * std::sin(gameFrame / 90.0), true);
            if (gameFrame < 820 || InUse(enemies) < 2 || InUse(enemyShots) < 2)
                return false;
            pad.ReleaseAll();
        }
        int now = step++;
        switch (now) {
        case 0:
            pad.SetButton(VirtualPad::PAUSE, true);
            break;
        case 1:
            pad.ReleaseAll();
            break;
        case 10:
            Save("pause");
            break;
        case 11:
            pad.SetStick(0, 1);
            break;
        case 12:
            pad.ReleaseAll();
            break;
        case 13:
            pad.SetButton(VirtualPad::SHOT, true);
            break;
        case 14:
            pad.ReleaseAll();
            break;
        case 24:
            Save("options");
            break;
        case 41:
            pad.SetButton(VirtualPad::SHOT, true);
            break;
        case 42:
            pad.ReleaseAll();
            break;
        case 52:
            Save("howto");
            break;
        // Back from the page to the options' first row, nine rows down to the replays, and into the browser.
        case 53:
            pad.SetButton(VirtualPad::SHOT, true);
            break;
        case 54:
            pad.ReleaseAll();
            break;
        case 74:
            pad.SetButton(VirtualPad::SHOT, true);
            break;
        case 75:
            pad.ReleaseAll();
            break;
        case 85:
            Save("replays");
            return true;
        default:
            // Eight rows down the options to "how to play", one tap in every other frame.
            if (now > 24 && now < 41)
                pad.SetStick(0, now % 2 == 1 ? 1 : 0);
            if (now > 54 && now < 73)
                pad.SetStick(0, now % 2 == 1 ? 1 : 0);
            break;
        }
        return false;
    }

private:
    int step = 0;
};

// A game that is lost: the game-over text, then the result screen.
class GameOverShots : public GameShots {
public:
    GameOverShots() : GameShots("", "result_gameover") {}

protected:
    bool InGame(VirtualPad& pad) override
    {
        if (lives == 0 && gameOverTimer == static_cast<int>(3200 / scrollSpeed) + 60)
            Save("gameover_text");
        // Into the nearest enemy, without firing.
        const Enemy* target = NearestEnemy();
        Steer(pad, target ? target->x : 320, target ? target->y : 240, false);
        return false;
    }
};

// Plays at the program's own rate and reports the rate the application measured and the CPU time.
class Pace : public Director {
public:
    bool AfterFrame(CHJKWinApp& app, VirtualPad& pad) override
    {
        ++frames;
        double now = SDL_GetPerformanceCounter() / static_cast<double>(SDL_GetPerformanceFrequency());
        if (frames == 1)
            start = now, cpuStart = Cpu();
        // The first second covers start-up; measure after it.
        if (frames > 60) {
            rates.push_back(app.GetFrameRate());
            if (rates.back() < slowest) {
                slowest = rates.back();
                slowestFrame = frames;
                slowestScene = sceneCode;
            }
        }
        if (sceneCode == SCENE_IN_GAME || sceneCode == SCENE_TITLE_TO_GAME)
            Steer(pad, 150, 240 + 120 * std::sin(gameFrame / 90.0), true);
        else if (sceneCode == SCENE_TITLE && frames < 120)
            pad.ReleaseAll();
        else if (sceneCode == SCENE_TITLE || sceneCode == SCENE_TITLE_MENU)
            pad.Tap(VirtualPad::SHOT);
        if (frames < 60 * 12)
            return false;
        double wall = now - start, cpu = Cpu() - cpuStart;
        std::sort(rates.begin(), rates.end());
        double sum = 0;
        for (double r : rates)
            sum += r;
        std::printf("video driver %s, %d frames in %.2f s: %.2f frames/s; GetFrameRate mean %.2f, min %.2f, "
                    "1st percentile %.2f, max %.2f; CPU %.2f s per s of wall time\n",
                    SDL_GetCurrentVideoDriver(), frames, wall, frames / wall, sum / rates.size(), rates.front(),
                    rates[rates.size() / 100], rates.back(), cpu / wall);
        // The rate is measured over the wait that ends a frame, so the slow frame is the one before.
        std::printf("slowest: frame %d, scene %d\n", slowestFrame - 1, slowestScene);
        return true;
    }

private:
    static double Cpu()
    {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    int frames = 0;
    double start = 0, cpuStart = 0;
    std::vector<double> rates;
    double slowest = 1e9;
    int slowestFrame = 0, slowestScene = 0;
};

// The stage editor on the first shipped stage (as --edit shows it), a little way into the map.
class EditorShots : public Shots {
public:
    EditorShots() : Shots("") {}

protected:
    bool Moment(CHJKWinApp&, VirtualPad&) override
    {
        if (++frames < 30)
            return false;
        Save("editor");
        return true;
    }

private:
    int frames = 0;
};

// The ship survives long enough for everything to be seen.
ConfigFile StrongShip()
{
    ConfigFile config;
    config.spareLives = 100;
    config.startPower = 16;
    config.shotInterval = 6;
    config.homingStrength = 4.0;
    config.startOptions = 2;
    return config;
}

int Run(Director& director, double frameRate)
{
    return RunGame(director, frameRate, runLocale);
}

int RunScene(std::string name)
{
    const std::string english = "_en";
    if (name.size() > english.size() && name.compare(name.size() - english.size(), english.size(), english) == 0) {
        name.resize(name.size() - english.size());
        runLocale = "en_US.UTF-8";
        languagePrefix = "en_";
    }
    PlayFolder folder;
    ConfigFile config = StrongShip();
    if (name == "menus") {
        config.customSettings = 0;
        config.Write("config.dat");
        MenuShots shots;
        return Run(shots, 0.0);
    }
    if (name == "settings") {
        config.Write("config.dat");
        SettingsShots shots;
        return Run(shots, 0.0);
    }
    if (name == "play") {
        config.scrollSpeed = 3.0;
        config.Write("config.dat");
        PlayShots shots("", true);
        return Run(shots, 0.0);
    }
    if (name == "pause") {
        config.Write("config.dat");
        FILE* options = std::fopen("options.txt", "w");
        std::fputs("pad_pause = 4\n", options);
        std::fclose(options);
        // Games for the replay browser to list: the recorded games of the shipped stages.
        std::filesystem::create_directories("replays");
        for (int stage = 0; stage < 4; ++stage) {
            char from[32], to[48];
            std::snprintf(from, sizeof from, "stage%02d.rpl", stage);
            std::snprintf(to, sizeof to, "replays/game-%d-0.rpl", 1700000000 + stage * 90000);
            std::filesystem::copy_file(std::string(VELTORIX_REPLAY_FIXTURES) + "/" + from, to);
        }
        PauseShots shots;
        return Run(shots, 0.0);
    }
    if (name == "gameover") {
        config = ConfigFile();
        config.spareLives = 0;
        config.startBombs = 0;
        config.scrollSpeed = 3.0;
        config.Write("config.dat");
        GameOverShots shots;
        return Run(shots, 0.0);
    }
    if (name == "editor") {
        config.Write("config.dat");
        StageSessionOptions session;
        session.folder = "data/stage/stage01";
        session.edit = true;
        session.imageSetChoice = 0;
        session.startColumn = 96;
        session.watch = false;
        SetStageSession(session);
        EditorShots shots;
        return Run(shots, 0.0);
    }
    if (name == "pace") {
        config.Write("config.dat");
        Pace pace;
        return Run(pace, 60.0);
    }
    bool test = name == "settest";
    if (test || (name.size() == 5 && name.compare(0, 3, "set") == 0)) {
        int set = test ? -2 : std::atoi(name.c_str() + 3);
        config.imageSetChoice = set;
        config.musicChoice = test ? -2 : set % 4;
        config.bossMusicChoice = test ? -2 : set % 2;
        config.stageChoice = test ? -2 : set % 4;
        // The test stage is short: from its start and slowly, so that the play comes before the boss.
        config.startPoint = test ? 1 : 2;
        config.scrollSpeed = test ? 1.5 : 4.0;
        config.Write("config.dat");
        PlayShots shots(name + "_", false);
        return Run(shots, 0.0);
    }
    std::fprintf(stderr, "unknown scene %s\n", name.c_str());
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [scene...]\n", argv[0]);
        return 2;
    }
    outputDir = std::filesystem::absolute(argv[1]).string();
    std::filesystem::create_directories(outputDir);
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) {
        names = {"menus", "settings", "play", "pause", "gameover", "editor"};
        for (int set = 0; set < 10; ++set)
            names.push_back("set0" + std::to_string(set));
        names.push_back("settest");
    }
    // Software rendering and no sound card unless the caller chose otherwise.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int failed = 0;
    for (const std::string& name : names) {
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int result = RunScene(name);
            std::fflush(stdout);
            _exit(result == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "scene %s failed\n", name.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
