// The whole program played through its real frame loop, modules and game code, in a copy of the
// generated game folder, with a virtual pad: title, menu, a game to its end, the result screen, back
// to the title and out through the menu's last item; and the settings screen with the unattended demo.
// Each test runs in a process of its own (one application object per process).
#include "app/CHJKWinApp.h"
#include "app/IHJKSound.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "e2e/GameRun.h"
#include "fakes/StageMaps.h"
#include "game/ReplayRun.h"
#include "game/Scenes.h"
#include "game/StageCheck.h"
#include "stages/StageCatalog.h"
#include "stages/StagePackage.h"
#include "world/ScriptWorld.h"
#include "world/World.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Far more frames than either game needs; a run that gets here is stuck.
const int kFrameLimit = 60000;
// Frames the result screen is shown before the shot button is pressed.
const int kResultFrames = 30;

std::string FileInSlot(int slot)
{
    const char* name = soundModule->GetFileName(slot);
    return name ? name : "";
}

// Counts the frames, notes the scenes and stops a run that is stuck; `Step` moves the pad.
class WatchedRun : public Director {
public:
    SceneLog scenes;
    bool timedOut = false;
    int padsSeen = 0;
    int frames = 0;

    bool AfterFrame(CHJKWinApp&, VirtualPad& pad) override
    {
        if (++frames > kFrameLimit) {
            timedOut = true;
            return true;
        }
        if (frames == 1)
            padsSeen = inputModule->GetPadCount();
        scenes.Note(sceneCode);
        Step(pad);
        return false;
    }

protected:
    virtual void Step(VirtualPad& pad) = 0;
};

// What playing the game's replay gave, run right when its result screen appears.
struct ReplayCheck {
    std::string refusal;
    bool verified = false;
    int desyncFrame = -1, score = -1, lives = -1, scene = -1, frames = 0;
};

ReplayCheck PlayTheRecordedGame()
{
    ReplayCheck check;
    if (LoadPlayback("replays/last.rpl", false, &check.refusal) != 0)
        return check;
    StartPlayback();
    while (AdvancePlayback()) {
    }
    check.verified = PlaybackVerified();
    check.desyncFrame = PlaybackDesyncFrame();
    check.score = score;
    check.lives = lives;
    check.scene = sceneCode;
    check.frames = playbackReplay.header.frames;
    return check;
}

// Plays one game from the title and leaves through the menu; `Fly` steers the ship.
class OneGame : public WatchedRun {
public:
    int resultLives = -1;
    int resultScore = -1;
    int gameFrames = 0;
    ReplayCheck replay;

protected:
    void Step(VirtualPad& pad) override
    {
        switch (sceneCode) {
        case SCENE_TITLE:
        case SCENE_TITLE_MENU:
            // Item 0 starts the game; after it, item 2 ("終わり") ends the program.
            ThroughMenu(pad, resultLives < 0 ? 0 : 2);
            break;
        case SCENE_IN_GAME:
            Fly(pad);
            break;
        case SCENE_RESULT:
            if (scenes.FramesInScene() == 1) {
                resultLives = lives;
                resultScore = score;
                gameFrames = gameFrame;
                replay = PlayTheRecordedGame();
            }
            if (scenes.FramesInScene() == 2)
                drawModule->SaveBackBuffer("result.bmp");
            if (scenes.FramesInScene() > kResultFrames)
                pad.Tap(VirtualPad::SHOT);
            else
                pad.ReleaseAll();
            break;
        default:
            pad.ReleaseAll();
            break;
        }
    }

    virtual void Fly(VirtualPad& pad) = 0;
};

// Fires all the time and keeps level with the boss (or the middle of the screen before it comes).
class ClearingGame : public OneGame {
public:
    bool sawWarning = false, sawBossFight = false, sawBossFall = false, sawClearText = false;
    int bossDamage = 0;
    std::string stageMusic, bossMusic;
    std::vector<std::string> effectSounds;

protected:
    void Fly(VirtualPad& pad) override
    {
        const Enemy* boss = LivingBoss();
        if (bossTimer > 0 && bossTimer < BOSS_FIGHT_AGE)
            sawWarning = true;
        if (boss && !boss->defeated && bossTimer >= BOSS_FIGHT_AGE) {
            sawBossFight = true;
            if (bossLifeAtFight < 0)
                bossLifeAtFight = boss->life;
            bossDamage = bossLifeAtFight - boss->life;
            bossMusic = FileInSlot(SOUND_BOSS_MUSIC);
        }
        if (bossTimer < 0)
            sawBossFall = true;
        if (clearTimer >= 300)
            sawClearText = true;
        if (gameFrame == 10) {
            stageMusic = FileInSlot(SOUND_STAGE_MUSIC);
            for (int slot : {SOUND_SHOT, SOUND_EXPLOSION, SOUND_HIT, SOUND_BOMB, SOUND_POWER_UP, SOUND_CURSOR,
                             SOUND_WARNING, SOUND_FANFARE})
                effectSounds.push_back(FileInSlot(slot));
        }
        Steer(pad, 150, boss ? boss->y : 240, true);
    }

private:
    int bossLifeAtFight = -1;
};

// Never fires and flies into the nearest enemy until the last ship is lost.
class LosingGame : public OneGame {
public:
    bool sawGameOverWait = false;

protected:
    void Fly(VirtualPad& pad) override
    {
        if (lives == 0 && gameOverTimer > 0)
            sawGameOverWait = true;
        const Enemy* target = NearestEnemy();
        Steer(pad, target ? target->x : 320, target ? target->y : 240, false);
    }
};

// Loses a game, then plays its replay in the program as "--replay" does: the shot button held for
// fast-forward, the bomb button pressed twice for a pause, and the result screen ends the program.
class GameThenItsReplay : public LosingGame {
public:
    bool playing = false;
    int playbackFrames = 0;
    int frameAtPause = -1, frameBeforeResume = -1;
    int replayScore = -1, replayLives = -1;

protected:
    void Step(VirtualPad& pad) override
    {
        if (!playing) {
            if (sceneCode == SCENE_RESULT && scenes.FramesInScene() == 3) {
                std::string error;
                if (LoadPlayback("replays/last.rpl", false, &error) == 0) {
                    BeginPlaybackSession();
                    StartPlayback();
                    playing = true;
                }
                pad.ReleaseAll();
                return;
            }
            LosingGame::Step(pad);
            return;
        }
        if (sceneCode == SCENE_IN_GAME) {
            pad.ReleaseAll();
            ++playbackFrames;
            if (playbackFrames == 20 || playbackFrames == 30)
                pad.SetButton(VirtualPad::BOMB, true);
            if (playbackFrames == 23)
                frameAtPause = gameFrame;
            if (playbackFrames == 29)
                frameBeforeResume = gameFrame;
            if (playbackFrames > 31)
                pad.SetButton(VirtualPad::SHOT, true);
        } else if (sceneCode == SCENE_RESULT) {
            replayScore = score;
            replayLives = lives;
            pad.Tap(VirtualPad::SHOT);
        }
    }
};

// Title, settings (the image set one step right, then back), the title left alone until the demo
// has played, and out through the menu.
class SettingsThenDemo : public WatchedRun {
public:
    bool sawDemo = false;

protected:
    void Step(VirtualPad& pad) override
    {
        if (sceneCode == SCENE_SETTINGS) {
            if (imageSetChoice == 0 && settingsCursor != 1)
                pad.TapStick(0, 1);
            else if (imageSetChoice == 0)
                pad.TapStick(1, 0);
            else
                pad.Tap(VirtualPad::BOMB);
            return;
        }
        if (sceneCode == SCENE_IN_GAME) {
            sawDemo = sawDemo || (demoPlay && lives == 0);
            return;
        }
        if (!sawDemo && scenes.Scenes().size() > 4)
            pad.ReleaseAll();
        else
            ThroughMenu(pad, sawDemo ? 2 : 1);
    }
};

std::string Listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The log holds the start-up and the load of the image set, and no engine error or emergency at all.
void ExpectCleanReport(const std::string& imageSet)
{
    std::string report = ReadWholeFile("report.html");
    EXPECT_NE(std::string::npos, report.find("CHJKDxDrawGraphics::InitializeAfterUser"));
    EXPECT_NE(std::string::npos, report.find("Succeeded. tex[0] texfile " + imageSet)) << imageSet;
    std::vector<std::string> failures = ReportFailures("report.html");
    EXPECT_TRUE(failures.empty()) << "engine errors in report.html:" << Listed(failures);
}

// What a game leaves behind: the scenes in order, the game counted in "save.dat" with its score as the
// hi-score of stage 0 with the player's own rules (entry 2 * 0 + 1), and a clean log.
void ExpectOneGameRecorded(const OneGame& game)
{
    std::printf("%d frames; result: lives %d, score %d\n", game.frames, game.resultLives, game.resultScore);
    ASSERT_FALSE(game.timedOut) << "the game did not come back to the title menu";
    EXPECT_GE(game.padsSeen, 1) << "the input module does not see the pad";
    const std::vector<int32_t> scenes = {SCENE_TITLE,  SCENE_TITLE_MENU, SCENE_TITLE_TO_GAME, SCENE_IN_GAME,
                                         SCENE_RESULT, SCENE_TITLE,      SCENE_TITLE_MENU};
    EXPECT_EQ(scenes, game.scenes.Scenes());

    SaveFile save = ReadSaveFile("save.dat");
    EXPECT_EQ(36, save.size);
    EXPECT_EQ(1, save.attemptCount);
    EXPECT_EQ(game.resultScore, save.hiScores[1]);
    for (int entry : {0, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(0, save.hiScores[entry]) << entry;

    ExpectCleanReport("data\\image\\img00.bmp");

    // The game was recorded, and its replay plays back to the same result with every checkpoint.
    EXPECT_EQ("", game.replay.refusal);
    EXPECT_TRUE(game.replay.verified);
    EXPECT_EQ(-1, game.replay.desyncFrame);
    EXPECT_EQ(game.resultScore, game.replay.score);
    EXPECT_EQ(game.resultLives, game.replay.lives);
    EXPECT_EQ(SCENE_RESULT, game.replay.scene);
    EXPECT_EQ(game.gameFrames, game.replay.frames);
    EXPECT_EQ(ReadWholeFile("replays/last.rpl"), ReadWholeFile("replays/best1.rpl")) << "the first game is the best";
}

TEST(PlayThrough, StageClearedFromTitleToResultAndOutThroughTheMenu)
{
    PlayFolder folder;
    // The player's own rules: stage 0, a fast scroll and a strong ship, so the clear is certain and quick.
    QuickClearRules().Write("config.dat");

    ClearingGame game;
    ASSERT_EQ(0, RunGame(game, 0.0));
    ExpectOneGameRecorded(game);

    EXPECT_TRUE(game.sawWarning);
    EXPECT_TRUE(game.sawBossFight);
    EXPECT_GT(game.bossDamage, 0) << "shots hit the boss";
    EXPECT_TRUE(game.sawBossFall);
    EXPECT_TRUE(game.sawClearText);
    EXPECT_EQ("data\\bgm\\bgm00.ogg", game.stageMusic);
    EXPECT_EQ("data\\bossbgm\\bossbgm00.ogg", game.bossMusic);
    const std::vector<std::string> effects = {
        "data\\sound\\shot.wav",  "data\\sound\\fire.wav",   "data\\sound\\guard.wav", "data\\sound\\bomb.wav",
        "data\\sound\\power.wav", "data\\sound\\cursor.wav", "data\\sound\\beep.wav",  "data\\sound\\fun.wav"};
    EXPECT_EQ(effects, game.effectSounds);
    EXPECT_GT(game.resultLives, 0) << "the result screen shows a cleared stage";
    EXPECT_GT(game.resultScore, 0);
    // The result screen as presented: the image set's background and its white text.
    EXPECT_GT(CountPixels("result.bmp", 0x14183C), 640 * 480 / 2);
    EXPECT_GT(CountPixels("result.bmp", 0xFFFFFF), 200);
    EXPECT_EQ(0, CountPixels("result.bmp", 0xFF0000));
}

// Rules under which the losing play loses quickly: one ship, no bombs, a fast scroll.
void WriteLosingConfig()
{
    ConfigFile config;
    config.scrollSpeed = 3.0;
    config.spareLives = 0;
    config.startBombs = 0;
    config.Write("config.dat");
}

TEST(PlayThrough, LastShipLostShowsGameOverThenBackToTheTitle)
{
    PlayFolder folder;
    WriteLosingConfig();

    LosingGame game;
    ASSERT_EQ(0, RunGame(game, 0.0));
    ExpectOneGameRecorded(game);
    EXPECT_TRUE(game.sawGameOverWait);
    EXPECT_EQ(0, game.resultLives) << "the result screen shows a game over";
    // The result screen as presented: black, with the score and the prompt in red.
    EXPECT_GT(CountPixels("result.bmp", 0x000000), 640 * 480 / 2);
    EXPECT_GT(CountPixels("result.bmp", 0xFF0000), 200);
}

TEST(PlayThrough, RecordedGamePlaysInTheProgramFastForwardedAndPausedToItsResult)
{
    PlayFolder folder;
    WriteLosingConfig();
    std::string configBytes = ReadWholeFile("config.dat");

    GameThenItsReplay run;
    ASSERT_EQ(0, RunGame(run, 0.0));
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.playing) << run.replay.refusal;
    EXPECT_TRUE(PlaybackVerified());
    EXPECT_EQ(-1, PlaybackDesyncFrame());
    EXPECT_EQ(run.resultScore, run.replayScore);
    EXPECT_EQ(0, run.replayLives);
    EXPECT_EQ(run.frameAtPause, run.frameBeforeResume) << "nothing moves while paused";
    EXPECT_LT(run.playbackFrames, run.gameFrames / 2) << "four game frames a frame while the shot button is held";
    // Watching changes nothing the player keeps: no save.dat written, config.dat as it was.
    EXPECT_EQ(-1, ReadSaveFile("save.dat").size);
    EXPECT_EQ(configBytes, ReadWholeFile("config.dat"));
}

TEST(PlayThrough, SettingsChangedAndSavedThenTheDemoPlaysUnattended)
{
    PlayFolder folder;
    ConfigFile config;
    config.scrollSpeed = 8.0;
    config.Write("config.dat");

    SettingsThenDemo run;
    ASSERT_EQ(0, RunGame(run, 0.0));
    ASSERT_FALSE(run.timedOut) << "the run did not come back to the title menu";
    const std::vector<int32_t> scenes = {SCENE_TITLE,    SCENE_TITLE_MENU, SCENE_TITLE_TO_SETTINGS,
                                         SCENE_SETTINGS, SCENE_TITLE,      SCENE_IN_GAME,
                                         SCENE_TITLE,    SCENE_TITLE_MENU};
    EXPECT_EQ(scenes, run.scenes.Scenes());
    EXPECT_TRUE(run.sawDemo);

    // The settings screen saved the whole file with the new image set; the rest is as written.
    std::string saved = ReadWholeFile("config.dat");
    ASSERT_EQ(114u, saved.size());
    int32_t imageSet = 0;
    std::memcpy(&imageSet, saved.data() + 4, 4);
    EXPECT_EQ(1, imageSet);
    EXPECT_EQ(1, saved[17]) << "custom settings stay on";
    double scroll = 0;
    std::memcpy(&scroll, saved.data() + 22, 8);
    EXPECT_EQ(8.0, scroll);

    // The demo is no game: nothing counted, no score kept.
    SaveFile save = ReadSaveFile("save.dat");
    EXPECT_EQ(36, save.size);
    EXPECT_EQ(0, save.attemptCount);
    for (int entry = 0; entry < 8; ++entry)
        EXPECT_EQ(0, save.hiScores[entry]) << entry;
    // Leaving the settings loaded the new image set.
    ExpectCleanReport("data\\image\\img01.bmp");
}

// A stage package dropped onto the window of the running game, as a file manager drops it: the
// application hands the path to the game, which installs it and offers it in the stage row at once.
class DropAPackage : public Director {
public:
    std::string zip;  // host path
    bool timedOut = false;
    int32_t framesToInstall = -1;

    bool AfterFrame(CHJKWinApp&, VirtualPad& pad) override
    {
        pad.ReleaseAll();
        if (++frames > 600) {
            timedOut = true;
            return true;
        }
        if (frames == 10) {
            SDL_Event drop;
            SDL_zero(drop);
            drop.type = SDL_DROPFILE;
            drop.drop.file = SDL_strdup(zip.c_str());
            SDL_PushEvent(&drop);
        }
        if (frames > 10 && !installedStages.empty()) {
            framesToInstall = frames - 10;
            return true;
        }
        return false;
    }

private:
    int frames = 0;
};

TEST(PlayThrough, StagePackageDroppedOntoTheWindowIsInstalled)
{
    PlayFolder folder;
    std::string here = folder.Path() + "/";
    folder.Write("work\\crystal-run\\stage.txt", GroundedStageText());
    folder.Write("work\\crystal-run\\info.txt", "title = Crystal Run\nauthor = Kai\n");
    std::string message;
    ASSERT_EQ(0, PackStage("work/crystal-run", "crystal-run.zip", CheckStageFolder, &message)) << message;
    SetStageRoots({here + "stages", {}});
    DropAPackage run;
    run.zip = here + "crystal-run.zip";
    ASSERT_EQ(0, RunGame(run, 0.0));
    ASSERT_FALSE(run.timedOut) << "the dropped package was not installed";
    EXPECT_EQ(1, run.framesToInstall) << "installed in the frame after the drop";
    ASSERT_EQ(1u, installedStages.size());
    EXPECT_EQ("crystal-run", installedStages[0].id);
    EXPECT_EQ("Crystal Run", installedStages[0].title);
    EXPECT_NE("", ReadWholeFile((here + "stages/crystal-run/stage.txt").c_str()));
}

}  // namespace
