/*
 * Checks how the data, config, save and state folders are chosen from the working directory, the
 * environment and the request, and how names then turn into host paths. Each test lays out a
 * pretend machine in a scratch folder and calls HJKChooseFolders, which fills an HJKFolders or an
 * error text. HJKSetFolders must come before HJKHostPath, HJKPlayerPath and HJKOpenFile, since
 * these take no folders and work from what was last set. That setting outlives a test, so the
 * fixture resets it.
 */
#include "app/HJKFolders.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first, because an ofstream does not create them. The stream is a
// temporary, so it is closed and the text written out when the function returns.
void Touch(const fs::path& path, const std::string& text = "x")
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Gives the first line without its line feed, or an empty string when the file cannot be opened,
// so a wrong path shows up as a failed comparison.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// A scratch folder standing for a whole machine: a home, an installation and an unrelated working
// directory, with the XDG variables cleared.
class FoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = scratch.Path();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            unsetenv(variable);
        setenv("HOME", (root + "/home").c_str(), 1);
        fs::create_directories(root + "/install/data");
        fs::create_directories(root + "/elsewhere");
        // The working directory starts without a data folder, so the installation is used unless a
        // test creates data here or names another folder.
        fs::current_path(root + "/elsewhere");
    }
    void TearDown() override { HJKSetFolders(HJKFolders()); }

    // Null stands for an option that was not given; data and user carry the values of --data and
    // --user-dir.
    HJKFolderRequest Request(const char* data = nullptr, const char* user = nullptr)
    {
        return HJKFolderRequest{"veltorix", data, user, root + "/install"};
    }

    ScratchDirectory scratch;
    std::string root;
};

TEST_F(FoldersTest, AWorkingDirectoryHoldingDataKeepsEverythingThere)
{
    fs::create_directories(root + "/elsewhere/data");
    HJKFolders folders;
    std::string error;
    ASSERT_EQ(0, HJKChooseFolders(Request(), &folders, &error));
    // No data folders and empty player folders leave names relative to the working directory:
    // config.dat stays config.dat, and the stage name only has its backslashes turned.
    EXPECT_TRUE(folders.data.empty());
    EXPECT_EQ("", folders.config);
    EXPECT_EQ("", folders.save);
    EXPECT_EQ("", folders.state);
    HJKSetFolders(folders);
    EXPECT_EQ("data/stage/stage00/stage.dat", HJKHostPath("data\\stage\\stage00\\stage.dat"));
    EXPECT_EQ("config.dat", HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat"));
}

TEST_F(FoldersTest, InstalledGameUsesXdgFoldersOrTheirDefaults)
{
    HJKFolders folders;
    std::string error;
    ASSERT_EQ(0, HJKChooseFolders(Request(), &folders, &error)) << error;
    EXPECT_EQ(root + "/home/.config/veltorix", folders.config);
    EXPECT_EQ(root + "/home/.local/share/veltorix", folders.save);
    EXPECT_EQ(root + "/home/.local/state/veltorix", folders.state);
    ASSERT_EQ(2u, folders.data.size());
    // The order matters: the player's save folder is searched before the installation, which is
    // what lets the player's own files win.
    EXPECT_EQ(folders.save, folders.data[0]);
    EXPECT_EQ(root + "/install", folders.data[1]);

    setenv("XDG_CONFIG_HOME", (root + "/c").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/d").c_str(), 1);
    // A relative value counts as unset, so the state folder below falls back to its default under
    // HOME while the other two follow their variables.
    setenv("XDG_STATE_HOME", "relative/is/ignored", 1);
    ASSERT_EQ(0, HJKChooseFolders(Request(), &folders, &error));
    EXPECT_EQ(root + "/c/veltorix", folders.config);
    EXPECT_EQ(root + "/d/veltorix", folders.save);
    EXPECT_EQ(root + "/home/.local/state/veltorix", folders.state);

    // Created on first start.
    std::string problem;
    ASSERT_EQ(0, HJKMakePlayerFolders(folders, &problem)) << problem;
    EXPECT_TRUE(fs::is_directory(folders.config));
    EXPECT_TRUE(fs::is_directory(folders.save));
    EXPECT_TRUE(fs::is_directory(folders.state));
    HJKSetFolders(folders);
    EXPECT_EQ(root + "/c/veltorix/config.dat", HJKPlayerPath(HJK_CONFIG_FOLDER, "config.dat"));
    EXPECT_EQ(root + "/d/veltorix/save.dat", HJKPlayerPath(HJK_SAVE_FOLDER, "save.dat"));
    EXPECT_EQ(root + "/home/.local/state/veltorix/report.html", HJKPlayerPath(HJK_STATE_FOLDER, "report.html"));
}

TEST_F(FoldersTest, ThePlayersDataOverridesTheInstalledDataNameByName)
{
    setenv("XDG_DATA_HOME", (root + "/d").c_str(), 1);
    Touch(root + "/install/data/stage/stage00/stage.dat", "installed");
    Touch(root + "/install/data/stage/stage00/edit.csv", "installed");
    // stage.dat now exists in both places and edit.csv only in the installation, so the lookup has
    // to choose file by file, not folder by folder.
    Touch(root + "/d/veltorix/data/stage/stage00/stage.dat", "own");
    HJKFolders folders;
    std::string error;
    ASSERT_EQ(0, HJKChooseFolders(Request(), &folders, &error));
    HJKSetFolders(folders);

    EXPECT_EQ("own", Read(HJKHostPath("data\\stage\\stage00\\stage.dat")));
    EXPECT_EQ("installed", Read(HJKHostPath("data\\stage\\stage00\\edit.csv")));
    FILE* file = HJKOpenFile("data\\stage\\stage00\\stage.dat", "rb");
    ASSERT_NE(nullptr, file);
    char text[8] = {};
    fread(text, 1, 3, file);
    fclose(file);
    EXPECT_STREQ("own", text);
    // A name found nowhere is the installed one (so that a failure names the installed file).
    EXPECT_EQ(root + "/install/data/missing.wav", HJKHostPath("data\\missing.wav"));
    EXPECT_EQ("/abs/path", HJKHostPath("/abs/path"));
}

TEST_F(FoldersTest, OptionsNameTheFolders)
{
    HJKFolders folders;
    std::string error;
    // --data: relative names are taken from the working directory.
    fs::create_directories(root + "/elsewhere/mine/data");
    ASSERT_EQ(0, HJKChooseFolders(Request("mine", "me"), &folders, &error)) << error;
    EXPECT_EQ(root + "/elsewhere/me", folders.config);
    EXPECT_EQ(root + "/elsewhere/me", folders.save);
    EXPECT_EQ(root + "/elsewhere/me", folders.state);
    ASSERT_EQ(2u, folders.data.size());
    EXPECT_EQ(root + "/elsewhere/mine", folders.data[1]);

    // --user-dir alone in development mode: data here, the player's files there.
    fs::create_directories(root + "/elsewhere/data");
    ASSERT_EQ(0, HJKChooseFolders(Request(nullptr, "me"), &folders, &error));
    EXPECT_EQ(root + "/elsewhere/me", folders.save);
    ASSERT_EQ(2u, folders.data.size());
    // The second entry, empty, stands for the working directory.
    EXPECT_EQ("", folders.data[1]);
}

TEST_F(FoldersTest, MissingDataIsAnErrorThatSaysWhereItLooked)
{
    HJKFolders folders;
    std::string error;
    // The installation does hold data here, yet a named folder without any is refused instead of
    // falling back to it.
    EXPECT_EQ(-1, HJKChooseFolders(Request("nowhere"), &folders, &error));
    EXPECT_NE(std::string::npos, error.find(root + "/elsewhere/nowhere")) << error;

    fs::remove_all(root + "/install/data");
    // Cleared so that the checks below cannot be met by text left from the first call.
    error.clear();
    EXPECT_EQ(-1, HJKChooseFolders(Request(), &folders, &error));
    EXPECT_NE(std::string::npos, error.find(root + "/install")) << error;
    EXPECT_NE(std::string::npos, error.find("--data")) << error;
}

TEST_F(FoldersTest, AFolderThatCannotBeMadeIsNamed)
{
    // A file where a folder should be: refused even to root, unlike permission bits.
    Touch(root + "/blocked");
    HJKFolders folders;
    std::string error;
    // Choosing still succeeds; the failure comes when HJKMakePlayerFolders tries to create
    // veltorix beneath a regular file.
    ASSERT_EQ(0, HJKChooseFolders(Request(nullptr, (root + "/blocked/veltorix").c_str()), &folders, &error));
    std::string problem;
    EXPECT_EQ(-1, HJKMakePlayerFolders(folders, &problem));
    EXPECT_NE(std::string::npos, problem.find(root + "/blocked/veltorix")) << problem;
}

}  // namespace
