#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/RecordingDraw.h"
#include "game/Controls.h"
#include "game/ReplayRun.h"
#include "game/Scenes.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetWorldState();
        drawModule = &draw;
        inputModule = &input;
        soundModule = &sound;
        input.Clear();
        sound.Clear();
        sceneCode = SCENE_TITLE;
        titleTimer = menuCursor = resultTimer = 0;
        settingsCursor = cursorOffset = settingsScroll = 0;
        quitGame = false;
        recordedReplay.header = ReplayHeader();  // no stage named, as before the first game
    }

    // Runs one title frame with the recording cleared first.
    void TitleFrame()
    {
        draw.Forget();
        TitleScene();
    }

    RecordingDraw draw;
    ScriptedInput input;
    CountingSound sound;
    ScratchDirectory scratch;
};

TEST(KeyRepeatTest, RepeatsAtThePressThenEveryFourthThenEverySecondFrame)
{
    struct Case {
        int counter;
        bool repeat;
    } cases[] = {{0, false},  {-1, false},  {1, true},   {2, false},   {20, false}, {24, true}, {25, false},
                 {100, true}, {101, false}, {102, true}, {103, false}, {254, true}, {255, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.repeat, KeyRepeat(c.counter)) << c.counter;
}

TEST_F(SceneTest, TitleWordIsTypedLetterByLetterWithItsSounds)
{
    std::vector<int> soundFrames;
    for (int frame = 1; frame <= 130; ++frame) {
        int before = sound.plays[SOUND_EXPLOSION];
        TitleFrame();
        if (sound.plays[SOUND_EXPLOSION] != before)
            soundFrames.push_back(frame);

        std::vector<std::string> big = draw.CallsStartingWith("DrawText(2,");
        std::string expected;
        if (frame >= 120)
            expected = "VELTORIX";
        else if (frame > 40)
            expected = std::string("VELTORIX").substr(0, (frame - 40) / 10);
        if (expected.empty()) {
            EXPECT_TRUE(big.empty()) << frame;
        } else {
            ASSERT_EQ(1u, big.size()) << frame;
            EXPECT_EQ("DrawText(2,300,80,\"" + expected + "\")", big[0]) << frame;
        }
    }
    EXPECT_EQ((std::vector<int>{1, 50, 60, 70, 80, 90, 100, 110}), soundFrames);
}

TEST_F(SceneTest, TitlePictureGrowsAndPromptBlinks)
{
    titleTimer = 29;
    TitleFrame();  // frame 30: the picture is 76 pixels, the prompt shown
    ASSERT_FALSE(draw.CallsStartingWith("StretchRenderC(0,140,220,76,76,").empty());
    EXPECT_EQ(1u, draw.CallsStartingWith("DrawText(0,350,300,\"PRESS SHOT BUTTON\")").size());
    titleTimer = 99;
    TitleFrame();  // frame 100: full size, prompt hidden (100 mod 60 = 40)
    ASSERT_FALSE(draw.CallsStartingWith("StretchRenderC(0,140,220,256,256,").empty());
    EXPECT_TRUE(draw.CallsStartingWith("DrawText(0,350,300,").empty());
}

TEST_F(SceneTest, HoldingDownCyclesTheMenuAtThePressThenEveryFourthFrame)
{
    sceneCode = SCENE_TITLE_MENU;
    std::vector<int> cursors;
    for (int held = 1; held <= 32; ++held) {
        input.keys[HJK_KEY_DOWN] = held;
        TitleFrame();
        cursors.push_back(menuCursor);
    }
    // Moves at 1, 24, 28, 32.
    EXPECT_EQ(1, cursors[0]);
    EXPECT_EQ(1, cursors[22]);
    EXPECT_EQ(2, cursors[23]);
    EXPECT_EQ(0, cursors[27]);
    EXPECT_EQ(1, cursors[31]);
    EXPECT_EQ(4, sound.plays[SOUND_CURSOR]);
}

TEST_F(SceneTest, MenusShowTheMovedCursorInTheFrameThatReadTheKey)
{
    // A key is applied before the frame is drawn, so the picture presented for that frame shows it.
    struct Case {
        int scene;
        const char* cursorDrawn;
    } cases[] = {
        {SCENE_TITLE_MENU, "StretchRenderC(0,330,330,32,32,"},
        // The settings cursor glides: 12 of its 48 pixels in the first frame.
        {SCENE_SETTINGS, "StretchRenderC(0,40,76,32,32,"},
    };
    for (const Case& c : cases) {
        SetUp();
        sceneCode = c.scene;
        input.keys[HJK_KEY_DOWN] = 1;
        draw.Forget();
        if (c.scene == SCENE_SETTINGS)
            SettingsScene();
        else
            TitleScene();
        EXPECT_EQ(1u, draw.CallsStartingWith(c.cursorDrawn).size()) << c.scene;
    }
}

TEST_F(SceneTest, MenuChoicesLeadToGameSettingsAndQuit)
{
    sceneCode = SCENE_TITLE_MENU;
    input.keys[HJK_KEY_Z] = 1;
    TitleFrame();
    EXPECT_EQ(SCENE_TITLE_TO_GAME, sceneCode);
    EXPECT_EQ(0, titleTimer);
    input.keys[HJK_KEY_Z] = 0;
    for (int i = 0; i < 60; ++i)
        TitleFrame();
    EXPECT_EQ(SCENE_TITLE_TO_GAME, sceneCode);
    TitleFrame();
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    EXPECT_EQ(1, saveData.attemptCount);
    EXPECT_EQ(1, sound.plays[SOUND_STAGE_MUSIC]);
    EXPECT_TRUE(sound.looping[SOUND_STAGE_MUSIC]);

    sceneCode = SCENE_TITLE_MENU;
    menuCursor = 2;
    input.keys[HJK_KEY_Z] = 1;
    TitleFrame();
    EXPECT_TRUE(quitGame);
    EXPECT_EQ(0, menuCursor);
}

TEST_F(SceneTest, DemoStartsAfter400IdleFrames)
{
    for (int i = 0; i < 400; ++i)
        TitleFrame();
    EXPECT_EQ(SCENE_TITLE, sceneCode);
    TitleFrame();
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    EXPECT_TRUE(demoPlay);
    EXPECT_EQ(0, lives);
    EXPECT_EQ(0, titleTimer);
}

TEST_F(SceneTest, GameOverResultShowsTheBossOnBlackWithTheScoreInRed)
{
    sceneCode = SCENE_RESULT;
    lives = 0;
    score = 1234;
    draw.Forget();
    ResultScene();
    EXPECT_EQ("FillRect(0,0,640,480,ff000000)", draw.calls[0]);
    EXPECT_FALSE(draw.CallsStartingWith("StretchRenderC(0,140,220,256,256,128,128,96,96,").empty());
    EXPECT_EQ(0xFFFF0000u, draw.fontColors[FONT_MENU]);
    std::vector<std::string> texts = draw.Texts();
    ASSERT_LE(2u, texts.size());
    EXPECT_EQ("あなたのスコア：1234", texts[0]);
    EXPECT_EQ("PRESS SHOT BUTTON", texts[1]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "GAME OVER"), texts.end());

    input.keys[HJK_KEY_Z] = 1;
    ResultScene();
    EXPECT_EQ(SCENE_TITLE, sceneCode);
}

// The stage played is named in one line at the top, above the score and the prompt; a game of
// "stage_edit" (no name) has none.
TEST_F(SceneTest, ResultNamesTheStagePlayedAboveTheRest)
{
    const struct {
        const char* title;
        const char* author;
        const char* line;  // null: none
    } cases[] = {
        {"Crystal Run", "Kai", "Crystal Run  by.Kai"},
        {"Untitled", "", "Untitled"},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        ReplayHeader& h = recordedReplay.header;
        snprintf(h.stageTitle, sizeof h.stageTitle, "%s", c.title);
        snprintf(h.stageAuthor, sizeof h.stageAuthor, "%s", c.author);
        sceneCode = SCENE_RESULT;
        resultTimer = 0;
        lives = 2;
        score = 50;
        for (int frame = 0; frame < 3; ++frame) {
            draw.Forget();
            ResultScene();
        }
        std::vector<std::string> lines = draw.CallsStartingWith("DrawText(1,20,20,");
        if (!c.line) {
            EXPECT_TRUE(lines.empty()) << lines[0];
        } else {
            ASSERT_EQ(1u, lines.size()) << c.title;
            EXPECT_NE(std::string::npos, lines[0].find(std::string("\"") + c.line + "\"")) << lines[0];
        }
        std::vector<std::string> texts = draw.Texts();
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "PRESS SHOT BUTTON"));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "あなたのスコア：50"));
    }
}

TEST_F(SceneTest, SettingsListTheSixOptionsAndTheDifficultyOrAllTwentyFive)
{
    sceneCode = SCENE_SETTINGS;
    for (bool custom : {false, true}) {
        customSettings = custom;
        draw.Forget();
        SettingsScene();
        int rows = custom ? 25 : 7;
        // One background per row (after the screen fill), then the bottom bar.
        EXPECT_EQ(static_cast<size_t>(rows + 2), draw.CallsStartingWith("FillRect(").size()) << custom;
        std::string back = "DrawText(0,70," + std::to_string(rows * 48 + 50) + ",\"タイトルに戻る\")";
        EXPECT_EQ(1u, draw.CallsStartingWith(back).size()) << custom;
    }
}

TEST_F(SceneTest, CursorStopsAtTheBackRowAndShotOnAnOrdinaryRowLeavesAndSaves)
{
    sceneCode = SCENE_SETTINGS;
    customSettings = 0;
    for (int i = 0; i < 10; ++i) {
        input.keys[HJK_KEY_DOWN] = 1;
        SettingsScene();
    }
    EXPECT_EQ(7, settingsCursor);
    EXPECT_EQ(7, sound.plays[SOUND_CURSOR]);

    settingsCursor = 2;
    input.keys[HJK_KEY_DOWN] = 0;
    input.keys[HJK_KEY_Z] = 1;
    SettingsScene();
    EXPECT_EQ(SCENE_TITLE, sceneCode);
    EXPECT_EQ(0, settingsCursor);
    EXPECT_TRUE(std::filesystem::exists("config.dat"));
    EXPECT_EQ(114u, std::filesystem::file_size("config.dat"));
}

TEST_F(SceneTest, DifficultyRowStepsThePresetAndLeavingKeepsItInTheOptionsFile)
{
    sceneCode = SCENE_SETTINGS;
    customSettings = 0;
    difficulty = DIFFICULTY_NORMAL;
    settingsCursor = 6;
    draw.Forget();
    SettingsScene();
    EXPECT_EQ(1u, draw.CallsStartingWith("DrawText(0,70,338,\"難易度\")").size());
    EXPECT_EQ(1u, draw.CallsStartingWith("DrawText(0,390,338,\"ふつう\")").size());
    EXPECT_EQ(1u, draw.CallsStartingWith("DrawText(0,20,435,\"ステージのルールを").size());

    input.keys[HJK_KEY_RIGHT] = 1;
    SettingsScene();
    EXPECT_EQ(DIFFICULTY_HARD, difficulty);
    input.keys[HJK_KEY_RIGHT] = 0;
    input.keys[HJK_KEY_Z] = 1;
    SettingsScene();
    EXPECT_EQ(SCENE_TITLE, sceneCode);
    std::ifstream options("options.txt");
    std::string text((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("difficulty = hard")) << text;
    EXPECT_EQ(114u, std::filesystem::file_size("config.dat"));
    difficulty = DIFFICULTY_NORMAL;
}

TEST_F(SceneTest, ResetRowRestoresTheRulesAndStays)
{
    sceneCode = SCENE_SETTINGS;
    customSettings = 1;
    stageChoice = -1;
    shipSpeed = 20.0;
    settingsCursor = 24;
    input.keys[HJK_KEY_Z] = 1;
    SettingsScene();
    EXPECT_DOUBLE_EQ(4.0, shipSpeed);
    EXPECT_EQ(1, customSettings);
    EXPECT_EQ(1, sound.plays[SOUND_BOMB]);
    EXPECT_EQ(SCENE_SETTINGS, sceneCode);
}

}  // namespace
