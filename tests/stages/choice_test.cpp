#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/LogFile.h"
#include "fakes/ScratchDirectory.h"
#include "game/StageChoice.h"
#include "stages/StageCatalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The settings' stage row with and without installed stages, and the choice kept in options.txt.

void Put(const std::string& path, const std::string& text)
{
    if (std::filesystem::path(path).has_parent_path())
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// What the row shows: a shipped choice's number, or "i<index>" for an installed stage.
std::string Shown()
{
    return installedStageChoice >= 0 ? "i" + std::to_string(installedStageChoice) : std::to_string(stageChoice);
}

std::vector<std::string> Walk(int direction, int steps)
{
    std::vector<std::string> seen;
    for (int i = 0; i < steps; ++i) {
        settingsTable[0]->Adjust(direction);
        seen.push_back(Shown());
    }
    return seen;
}

class StageChoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = scratch.Path() + "/stages";
        SetStageRoots({root, {}});
        stageChoice = -1;
    }
    void TearDown() override
    {
        ChooseInstalledStage(-1);
        installedStages.clear();
    }

    ScratchDirectory scratch;
    std::string root;
};

TEST_F(StageChoiceTest, WithoutInstalledStagesTheRowIsTodays)
{
    OfferInstalledStages();
    EXPECT_TRUE(installedStages.empty());
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "-1", "0"}), Walk(+1, 6));
    EXPECT_EQ((std::vector<std::string>{"-1", "3"}), Walk(-1, 2));
    stageChoice = -2;  // the test set, from a settings file
    EXPECT_EQ((std::vector<std::string>{"-1"}), Walk(+1, 1));
    EXPECT_STREQ(settingsTable[0]->description, settingsTable[0]->Describe());
}

TEST_F(StageChoiceTest, InstalledStagesFollowByTitleAndAreRemembered)
{
    Put(root + "/zed/info.txt", "title = Alpha\nauthor = Kai\ndescription = Short and hard.\n");
    Put(root + "/able/info.txt", "title = Beta\n");
    OfferInstalledStages();
    ASSERT_EQ(2u, installedStages.size());
    EXPECT_EQ("zed", installedStages[0].id);
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "i0", "i1", "-1"}), Walk(+1, 7));
    EXPECT_EQ((std::vector<std::string>{"i1", "i0"}), Walk(-1, 2));
    EXPECT_EQ(-2, stageChoice) << "config.dat keeps the test set while an installed stage is chosen";
    ASSERT_NE(nullptr, TestStageFolder());
    EXPECT_EQ(root + "/zed", TestStageFolder());
    EXPECT_STREQ("by.Kai  Short and hard.", settingsTable[0]->Describe());

    KeepStageChoice();
    EXPECT_NE(std::string::npos, ReadWholeFile("options.txt").find("stage = zed\n"));

    // The next start takes the remembered stage up again, while config.dat says -2.
    ChooseInstalledStage(-1);
    stageChoice = -2;
    OfferInstalledStages();
    EXPECT_EQ(0, installedStageChoice);
    EXPECT_EQ(root + "/zed", TestStageFolder());

    // Back to a shipped stage: the test stage is stage_edit again and the line forgets the id.
    Walk(-1, 1);
    EXPECT_EQ("3", Shown());
    EXPECT_EQ(nullptr, TestStageFolder());
    KeepStageChoice();
    EXPECT_NE(std::string::npos, ReadWholeFile("options.txt").find("stage = \n"));

    // A remembered stage that is gone leaves the test set, as the file says.
    Put("options.txt", "stage = gone\n");
    stageChoice = -2;
    OfferInstalledStages();
    EXPECT_EQ(-1, installedStageChoice);
    EXPECT_EQ(-2, stageChoice);
}

TEST_F(StageChoiceTest, NothingChosenWritesNoOptionsFile)
{
    OfferInstalledStages();
    KeepStageChoice();
    EXPECT_FALSE(std::filesystem::exists("options.txt"));
}

}  // namespace
