/*
 * Loads stage folders from a scratch directory as the test stage and checks which values reach the
 * game's globals. The fixture first loads shipped stage 0 with values of its own, so that anything
 * left over from it shows in a later check. The stage tests then write a folder, name it with
 * SetTestStageFolder, call LoadStage(-2) and read the globals; messages arrive through a callback
 * in a shared list. The handler, folders and module pointers are global, so TearDown has to take
 * them back.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "fakes/FakeSound.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stage folder played as the test stage (--play, --stage): its own files or the built-in defaults,
// never a file of the stage played before it.

std::vector<std::string> stageErrors;
void CollectError(const char* message)
{
    stageErrors.push_back(message);
}

// One fill character for the whole map lets a single tile tell whose map was loaded: '2' gives
// tileMap[5][10] == 2, where stage 0 was filled with '1'. Keep section1 below the fixed section2
// of 40.
std::string MapText(int section1, char fill)
{
    std::string text = "section1 " + std::to_string(section1) + "\nsection2 40\n";
    for (int r = 0; r < MAP_ROWS; ++r)
        text += "row " + std::string(60, fill) + "\n";
    return text;
}

class FolderStageTest : public testing::Test {
protected:
    void SetUp() override
    {
        drawModule = &draw;
        soundModule = &sound;
        customSettings = 0;
        ResetSettings(false);
        // Taken between the reset and the first load, while the globals still hold the defaults.
        defaultScroll = scrollSpeed;
        defaultLives = spareLives;
        defaultShots = shotInterval;
        // A shipped stage with its own parameters and rules, played first.
        scratch.Write("data\\stage\\stage00\\stage.txt", MapText(30, '1'));
        scratch.Write("data\\stage\\stage00\\stage.dat", std::string(12, '\0'));
        scratch.Write("data\\stage\\stage00\\edit.csv", "h\nk0,50,60,70,80,90,1,2,3\n");
        scratch.Write("data\\stage\\stage00\\rules.txt", "spareLives 9\n");
        scratch.Write("data\\stage\\stage00\\config.dat", "");  // 0 bytes: the rules keep their values
        // The empty config.dat leaves this 7 in place, so it acts as a rule left behind by the
        // previous stage.
        spareLives = 7;
        LoadStage(0);
        ASSERT_EQ(50, kindParams[0].life);
        // Set only after the first load, so that the list holds the messages of the tested load
        // alone.
        SetStageErrorHandler(CollectError);
        stageErrors.clear();
    }
    void TearDown() override
    {
        SetStageErrorHandler(nullptr);
        SetTestStageFolder(nullptr);
        SetTestMusicFolder(nullptr);
        // draw dies with the fixture, as sound does, so the global pointers must not outlive them.
        drawModule = nullptr;
        soundModule = nullptr;
    }

    ScratchDirectory scratch;
    RecordingDraw draw;
    FakeSound sound;
    double defaultScroll = 0;
    int32_t defaultLives = 0, defaultShots = 0;
};

TEST_F(FolderStageTest, OwnMapTextAndRulesTextMissingFilesGiveTheDefaults)
{
    scratch.Write("mine\\stage.txt", MapText(33, '2'));
    scratch.Write("mine\\rules.txt", "# faster\nscrollSpeed 2.5   # a comment\nshotInterval 4\n");
    SetTestStageFolder((scratch.Path() + "/mine").c_str());
    LoadStage(-2);
    EXPECT_EQ(60, stageLength) << "stage.txt is compiled, with no stage.dat beside it";
    EXPECT_EQ(33, section1Column);
    EXPECT_EQ(2, tileMap[5][10]);
    EXPECT_EQ(100, kindParams[0].life) << "no edit.csv: all 100, not the previous stage's";
    EXPECT_EQ(100, kindParams[0].speed);
    EXPECT_DOUBLE_EQ(2.5, scrollSpeed);
    EXPECT_EQ(4, shotInterval);
    EXPECT_EQ(defaultLives, spareLives) << "a rule the text does not name has its default";
    EXPECT_TRUE(stageErrors.empty());
}

TEST_F(FolderStageTest, NoRulesAtAllGiveTheDefaultRules)
{
    scratch.Write("bare\\stage.txt", MapText(30, '0'));
    SetTestStageFolder((scratch.Path() + "/bare").c_str());
    LoadStage(-2);
    EXPECT_DOUBLE_EQ(defaultScroll, scrollSpeed);
    EXPECT_EQ(defaultLives, spareLives);
    EXPECT_EQ(defaultShots, shotInterval);
}

TEST_F(FolderStageTest, RulesTextWithMistakesIsToldAndNotPlayed)
{
    scratch.Write("bad\\stage.txt", MapText(30, '0'));
    // Two bad lines and a good one: startPower 3 draws no message of its own but must be dropped
    // with the rest.
    scratch.Write("bad\\rules.txt", "scrollSpeed 99\nlives 3\nstartPower 3\n");
    std::string folder = scratch.Path() + "/bad";
    SetTestStageFolder(folder.c_str());
    LoadStage(-2);
    EXPECT_DOUBLE_EQ(defaultScroll, scrollSpeed);
    EXPECT_EQ(0, startPower) << "a text with a mistake is not half taken";
    ASSERT_EQ(2u, stageErrors.size());
    EXPECT_EQ(folder + "/rules.txt:1: scrollSpeed 99 is outside its range 0.1..15.0 (default 1.5)", stageErrors[0]);
    EXPECT_EQ(0u, stageErrors[1].find(folder + "/rules.txt:2: unknown rule 'lives'")) << stageErrors[1];
}

TEST_F(FolderStageTest, OwnTunesComeFromTheFolder)
{
    SetTestMusicFolder("/stages/mine");
    musicChoice = -2;
    bossMusicChoice = -2;
    // -10 differs from the choice -2, so neither tune can count as already current.
    currentMusic = currentBossMusic = -10;
    SelectStageMusic();
    SelectBossMusic();
    ASSERT_EQ(2u, sound.loads.size());
    EXPECT_EQ("/stages/mine/bgm.ogg", sound.loads[0].file);
    EXPECT_EQ("/stages/mine/bossbgm.ogg", sound.loads[1].file);
}

}  // namespace
