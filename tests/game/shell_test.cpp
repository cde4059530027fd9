/*
 * Checks how the game reads, writes and tidies its small files: the save data, the staff button
 * file and the temporaries a cut-off save or replay write leaves. Each test gets a temporary
 * folder of its own, puts bytes there, calls the game with a path inside it, then compares globals
 * or the folder's listing. The button numbers are reset before each test, but saveData is a global
 * that carries over, so a test sets the fields it relies on.
 */
#include "app/HJKFile.h"
#include "content/Game.h"
#include "game/ReplayRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ShellFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/veltorix-shell-XXXXXX";
        directory = mkdtemp(pattern);
        padShotButton = 4;
        padBombButton = 5;
        padSlowButton = 6;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string PathOf(const char* name) const { return directory + "/" + name; }
    void WriteFile(const char* name, const std::string& bytes) const
    {
        FILE* file = fopen(PathOf(name).c_str(), "wb");
        // A failed ASSERT leaves only this helper, which must therefore return void; the calling
        // test runs on with the failure recorded.
        ASSERT_NE(nullptr, file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    std::string directory;
};

TEST_F(ShellFilesTest, SaveDataRoundTripsAs36Bytes)
{
    saveData.attemptCount = 12;
    for (int i = 0; i < 8; ++i)
        saveData.hiScores[i] = 1000 * i + 7;
    WriteSaveData(PathOf("save.dat").c_str());
    // 4 bytes of attemptCount and 8 scores of 4 bytes: 4 + 8 * 4 = 36.
    EXPECT_EQ(36u, std::filesystem::file_size(PathOf("save.dat")));

    // Cleared so that the values checked below can only come from the file.
    saveData = SaveData{};
    LoadSaveData(PathOf("save.dat").c_str());
    EXPECT_EQ(12, saveData.attemptCount);
    EXPECT_EQ(7007, saveData.hiScores[7]);
}

TEST_F(ShellFilesTest, ShortOrMissingSaveFileFillsOnlyWhatIsThere)
{
    // Six bytes end in the middle of hiScores[0]: 4 for attemptCount, then 2 of the score's 4. Low
    // byte first, 0x10 at offset 4 reads as 16.
    std::string bytes(6, '\0');
    bytes[0] = 3;     // attemptCount 3
    bytes[4] = 0x10;  // the low half of hiScores[0]
    WriteFile("save.dat", bytes);
    // A leftover that the load must set to 0, since the file ends before this score.
    saveData.hiScores[5] = 99;
    LoadSaveData(PathOf("save.dat").c_str());
    EXPECT_EQ(3, saveData.attemptCount);
    EXPECT_EQ(0x10, saveData.hiScores[0]);
    EXPECT_EQ(0, saveData.hiScores[5]);

    saveData.attemptCount = 5;
    LoadSaveData(PathOf("missing.dat").c_str());
    EXPECT_EQ(0, saveData.attemptCount);
}

TEST_F(ShellFilesTest, FailedSaveLeavesTheOldFileWhole)
{
    saveData.attemptCount = 1;
    WriteSaveData(PathOf("save.dat").c_str());
    saveData.attemptCount = 2;
    testing::internal::CaptureStderr();
    WriteSaveData(PathOf("no-such-folder/save.dat").c_str());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("no-such-folder/save.dat could not be written (No such file or directory)"))
        << "the failure is said, not silent: " << said;
    // Memory holds 2 here, so reading 1 shows that the first save is still on disk.
    LoadSaveData(PathOf("save.dat").c_str());
    EXPECT_EQ(1, saveData.attemptCount);
    // Nothing but the save file is left behind in the folder.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(1, entries);
}

TEST_F(ShellFilesTest, StaffFileGivesOneBasedButtonNumbers)
{
    // A number n in the file becomes button n + 3; one not scanned leaves the current button, plus
    // 3. So "2 1" gives 5, 4 and 6 + 3 = 9. Scanning stops at the first failure: after "abc" the 5
    // and 6 are not read.
    struct Case {
        const char* content;
        int shot, bomb, slow;
    } cases[] = {
        {"1 2 3\n", 4, 5, 6},
        {"", 7, 8, 9},       // nothing scanned: the defaults plus 3
        {"2 1\n", 5, 4, 9},  // the third keeps its default
        {"abc 5 6\n", 7, 8, 9},
        {"10 11 12 13\nsecond line 1 1 1\n", 13, 14, 15},
        {"2147483647 2147483645 -2147483648\n", INT32_MAX, INT32_MAX, -2147483645},  // saturated, not overflowed
        // Beyond int32 a number is not scanned, never wrapped: it and those after it keep their buttons.
        {"4294967297 2 3\n", 7, 8, 9},
        {"1 -4294967296 3\n", 4, 8, 9},
        {"1 2 99999999999999999999\n", 4, 5, 9},
        {"\t1\t2 3\r\n", 4, 5, 6},
    };
    for (const Case& c : cases) {
        // The reader starts from the current buttons, so they are set afresh for each case.
        // Otherwise "2 1", coming after the empty file's 7, 8, 9, would give 12 for the third.
        padShotButton = 4;
        padBombButton = 5;
        padSlowButton = 6;
        WriteFile("for_staff.txt", c.content);
        ReadStaffButtons(PathOf("for_staff.txt").c_str());
        EXPECT_EQ(c.shot, padShotButton) << c.content;
        EXPECT_EQ(c.bomb, padBombButton) << c.content;
        EXPECT_EQ(c.slow, padSlowButton) << c.content;
    }
    padShotButton = 4;
    ReadStaffButtons(PathOf("absent.txt").c_str());
    // A missing file adds no 3, unlike an empty one, which turns 4 into 7.
    EXPECT_EQ(4, padShotButton);
}

// A kill while saving leaves "save.dat.XXXXXX" behind; the next start removes such files and only
// those.
TEST_F(ShellFilesTest, StaleTemporariesOfASaveAreRemoved)
{
    // Only the exact name, a dot and six characters counts as a temporary: "toolong" has seven,
    // "12345" five, and config.dat is another file's name.
    const char* const names[] = {"save.dat",     "save.dat.a1B2c3",   "save.dat.XXXXXX", "save.dat.toolong",
                                 "save.dat.bak", "config.dat.q9W8e7", "save.dat.12345"};
    for (const char* name : names)
        WriteFile(name, "x");
    HJKRemoveStaleTemporaries(PathOf("save.dat").c_str());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"config.dat.q9W8e7", "save.dat", "save.dat.12345", "save.dat.bak",
                                        "save.dat.toolong"}),
              left);
}

// Replays are written through temporaries too ("last.rpl.XXXXXX", "best3.rpl.XXXXXX"); start-up
// removes those of every replay the game writes, and nothing else in the folder.
TEST_F(ShellFilesTest, StaleTemporariesOfReplaysAreRemoved)
{
    // The replay clean-up takes no path and goes by the global folders, so the save folder is
    // pointed at the test's own.
    HJKFolders folders;
    folders.save = directory;
    HJKSetFolders(folders);
    std::filesystem::create_directory(PathOf("replays"));
    // best0 and best7 lose their temporaries while best8 and mine keep theirs, as the game writes
    // no replays of those names.
    const char* const names[] = {"last.rpl",  "last.rpl.a1B2c3",  "best0.rpl.Zz9yX8", "best7.rpl.000000",
                                 "best7.rpl", "best8.rpl.a1B2c3", "mine.rpl.a1B2c3",  "last.rpl.bak"};
    for (const char* name : names)
        WriteFile((std::string("replays/") + name).c_str(), "x");
    RemoveStaleReplayTemporaries();
    // Put back before the checks, as TearDown deletes the folder and later tests share this
    // setting.
    HJKSetFolders(HJKFolders());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("replays")))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(
        (std::vector<std::string>{"best7.rpl", "best8.rpl.a1B2c3", "last.rpl", "last.rpl.bak", "mine.rpl.a1B2c3"}),
        left);
}

}  // namespace
