// F12 through the game's frame end: the picture drawn so far as a 640x480 PNG in the pictures folder
// that "user-dirs.dirs" names (else ~/Pictures), under "Veltorix", named by date and time, and a
// note on screen afterwards. The picture comes from the real draw module on SDL's dummy driver.
#include "content/Game.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "game/Screenshot.h"
#include "graphics/CHJKDxDraw.h"
#include "graphics/HJKImage.h"
#include "world/WorldTestSupport.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

class ScreenshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        home = scratch.Path();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        inputModule = &input;
        input.Clear();
    }
    void TearDown() override
    {
        drawModule = nullptr;
        inputModule = nullptr;
    }

    // One frame end with F12 pressed in it, then one without.
    void PressF12()
    {
        input.keys[HJK_KEY_F12] = 1;
        ScreenshotFrame();
        input.keys[HJK_KEY_F12] = 2;
        ScreenshotFrame();
        input.keys[HJK_KEY_F12] = 0;
    }

    ScratchDirectory scratch;
    std::string home;
    ScriptedInput input;
};

TEST_F(ScreenshotTest, F12WritesThePictureAsAPngInThePicturesFolder)
{
    CHJKDxDraw draw;
    ASSERT_TRUE(draw.Initialize(nullptr) && draw.SecondInitialize());
    drawModule = &draw;
    struct Case {
        std::string userDirs;  // "": no file
        std::string folder;
    } cases[] = {
        {"# xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
        {"XDG_PICTURES_DIR=\"" + home + "/absolute\"\n", home + "/absolute"},
        {"", home + "/Pictures"},
        {"XDG_PICTURES_DIR=relative\n", home + "/Pictures"},
    };
    for (const Case& c : cases) {
        remove((home + "/config/user-dirs.dirs").c_str());
        if (!c.userDirs.empty())
            scratch.Write("config\\user-dirs.dirs", c.userDirs);
        for (const std::string& old : FilesIn(c.folder + "/Veltorix"))
            remove((c.folder + "/Veltorix/" + old).c_str());
        EXPECT_EQ(ScreenshotFolder(), c.folder + "/Veltorix") << c.folder;

        draw.BeginFrame();
        draw.Renderer2d->FillRect(0, 0, 640, 480, 0xFF102030);
        draw.Renderer2d->FillRect(100, 50, 40, 30, 0xFFFF0000);
        PressF12();
        draw.EndFrame();

        std::vector<std::string> files = FilesIn(c.folder + "/Veltorix");
        ASSERT_EQ(files.size(), 1u) << c.folder;
        const std::string& name = files[0];
        // veltorix-YYYY-MM-DD_HH-MM-SS.png
        ASSERT_EQ(name.size(), std::string("veltorix-2026-12-19_20-45-12.png").size()) << name;
        EXPECT_EQ(name.compare(0, 9, "veltorix-"), 0) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".png");
        HJKImage image;
        ASSERT_EQ(HJKDecodeImageFile((c.folder + "/Veltorix/" + name).c_str(), image), 0) << name;
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        EXPECT_EQ(image.pixels[0], 0xFF102030u);
        EXPECT_EQ(image.pixels[60 * 640 + 120], 0xFFFF0000u);
        // The note is drawn after the picture was taken: it is not in it.
        EXPECT_EQ(image.pixels[5 * 640 + 3], 0xFF102030u);
    }

    // Two in one second do not overwrite each other.
    draw.BeginFrame();
    PressF12();
    PressF12();
    draw.EndFrame();
    EXPECT_GE(FilesIn(home + "/Pictures/Veltorix").size(), 2u);
}

TEST_F(ScreenshotTest, NoteSaysWhereTheScreenshotWentForTwoSeconds)
{
    RecordingDraw draw;
    drawModule = &draw;
    PressF12();
    // The recording draw module writes no picture: the note says so.
    draw.Forget();
    ScreenshotFrame();
    std::vector<std::string> texts = draw.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "スクリーンショットを保存できませんでした");
    for (int frame = 0; frame < 200; ++frame)
        ScreenshotFrame();
    draw.Forget();
    ScreenshotFrame();
    EXPECT_TRUE(draw.Texts().empty());

    // Written: the note names the file.
    class SavingDraw : public RecordingDraw {
    public:
        std::string saved;
        int SaveBackBufferPng(const char* file) override
        {
            saved = file;
            return 0;
        }
    } saving;
    drawModule = &saving;
    PressF12();
    ASSERT_EQ(saving.saved.compare(0, ScreenshotFolder().size() + 1, ScreenshotFolder() + "/"), 0) << saving.saved;
    saving.Forget();
    ScreenshotFrame();
    texts = saving.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "スクリーンショット：" + saving.saved);
}

}  // namespace
