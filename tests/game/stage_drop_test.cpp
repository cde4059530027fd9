// Stage packages dropped onto the game window: the handler the game gives the window installs them
// as --install-stage does, the stage row offers them at once, and the bottom line says what happened.
#include "content/Game.h"
#include "content/Settings.h"
#include "fakes/FakeWinApp.h"
#include "fakes/LogFile.h"
#include "fakes/StageMaps.h"
#include "game/StageCheck.h"
#include "game/StageChoice.h"
#include "game/StageDrop.h"
#include "stages/StageCatalog.h"
#include "stages/StagePackage.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class StageDropTest : public WorldTest {
protected:
    ScratchDirectory scratch;
    std::string root;

    void SetUp() override
    {
        WorldTest::SetUp();
        root = scratch.Path() + "/stages";
        SetStageRoots({root, {}});
        installedStages.clear();
    }
    void TearDown() override
    {
        ChooseInstalledStage(-1);
        installedStages.clear();
        theApp = nullptr;
    }

    // Packs a folder holding the map and an info.txt of `title` into `zip`.
    void Pack(const std::string& folder, const char* title, const std::string& zip)
    {
        scratch.Write((folder + "/stage.txt").c_str(), GroundedStageText());
        scratch.Write((folder + "/info.txt").c_str(), std::string("title = ") + title + "\nauthor = Kai\n");
        std::string message;
        ASSERT_EQ(0, PackStage(folder, zip, CheckStageFolder, &message)) << message;
    }

    // The bottom line drawn this frame, or "".
    std::string Line()
    {
        draw.Forget();
        DrawDropMessage();
        std::vector<std::string> texts = draw.Texts();
        return texts.empty() ? "" : texts.back();
    }
};

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(StageDropTest, DroppedPackagesAreInstalledAndSaidSo)
{
    // The game gives the window its handler; the window calls it with the dropped file's path.
    FakeWinApp app;
    IHJKModule* modules[4] = {&draw, &input, nullptr, &sound};
    ASSERT_EQ(0, GameInit(modules, &app));
    ASSERT_NE(nullptr, app.fileDropHandler);

    Pack("a/my-run", "My Run", "a/my-run.zip");
    Pack("b/my-run", "Other Run", "b/my-run.zip");
    scratch.Write("notes.zip", "not a zip at all");
    Pack("a/able", "Able", "a/able.zip");
    const std::string here = scratch.Path() + "/";
    const struct {
        std::string dropped;
        const char* line;  // how the bottom line ends
        size_t installed;  // stages the row offers then
    } cases[] = {
        {here + "a/my-run.zip", "My Run (my-run)", 1},
        {here + "a/my-run.zip", "My Run (my-run)", 1},  // the same again: already installed
        {here + "b/my-run.zip", "my-run.zip: an installed stage my-run has other content (--force replaces it)", 1},
        {here + "notes.zip", "", 1},
        {here + "a/able.zip", "Able (able)", 2},
    };
    std::string lines[5];
    for (size_t i = 0; i < 5; ++i) {
        const auto& c = cases[i];
        app.fileDropHandler(c.dropped.c_str());
        lines[i] = Line();
        EXPECT_TRUE(EndsWith(lines[i], c.line)) << c.dropped << ": " << lines[i];
        EXPECT_EQ(std::string::npos, lines[i].find(here)) << "the line names the file, not its path: " << lines[i];
        EXPECT_EQ(c.installed, installedStages.size()) << c.dropped;
    }
    EXPECT_NE(lines[0], lines[1]) << "installed and already installed read differently";
    EXPECT_NE(std::string::npos, lines[3].find("notes.zip")) << lines[3];
    EXPECT_EQ("Able", installedStages[0].title) << "offered by title";
    EXPECT_TRUE(std::filesystem::exists(root + "/my-run/stage.txt"));
    EXPECT_EQ(std::string::npos, ReadWholeFile((root + "/my-run/info.txt").c_str()).find("Other"))
        << "a package of other content under an installed id is refused";
}

TEST_F(StageDropTest, TheChosenStageStaysChosenAndTheLineGoesAway)
{
    Pack("a/zed", "Zed", "a/zed.zip");
    Pack("a/able", "Able", "a/able.zip");
    InstallDroppedStage((scratch.Path() + "/a/zed.zip").c_str());
    ChooseInstalledStage(0);
    InstallDroppedStage((scratch.Path() + "/a/able.zip").c_str());
    ASSERT_EQ(2u, installedStages.size());
    EXPECT_EQ(1, installedStageChoice) << "Able sorts first; Zed is still the one chosen";
    EXPECT_EQ(-2, stageChoice);
    for (int frame = 0; frame < DROP_MESSAGE_FRAMES; ++frame)
        ASSERT_FALSE(Line().empty()) << frame;
    EXPECT_TRUE(Line().empty());
}

}  // namespace
