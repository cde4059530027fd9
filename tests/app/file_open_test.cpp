// Every file the program reads is opened by HJKOpenFile: what is not a regular file, or holds more
// than its kind may, is refused at once and unread, and a stream never reads past what the file
// held when it was opened.
#include "app/HJKFile.h"
#include "fakes/ScratchDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

class FileOpenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Path().empty());
        HJKSetFolders(HJKFolders());
    }
    ScratchDirectory scratch;
};

// A file of `bytes` bytes that takes no room: a sparse file.
void MakeSparse(const char* name, off_t bytes)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, bytes));
    close(fd);
}

TEST_F(FileOpenTest, WhatIsNotASmallEnoughRegularFileIsRefusedAtOnce)
{
    ASSERT_EQ(0, mkdir("stage_edit", 0755));
    ASSERT_EQ(0, symlink("/dev/zero", "stage_edit/enemy.lua"));
    ASSERT_EQ(0, symlink("/dev/zero", "stage_edit/edit.csv"));
    ASSERT_EQ(0, symlink("/dev/zero", "stage_edit/stage.txt"));
    ASSERT_EQ(0, mkfifo("stage_edit/stage.dat", 0644));  // opening it for reading would block
    ASSERT_EQ(0, mkdir("stage_edit/config.dat", 0755));
    MakeSparse("img.bmp", 300ll << 20);
    MakeSparse("big.lua", (4 << 20) + 1);
    MakeSparse("limit.lua", 4 << 20);
    MakeSparse("song.ogg", 1000);
    ASSERT_EQ(0, symlink("song.ogg", "link.ogg"));
    ASSERT_EQ(0, symlink("missing.ogg", "dangling.ogg"));
    struct Case {
        const char* path;
        bool opens;
        const char* said;  // part of the log line, or null for none
    } cases[] = {
        {"stage_edit\\enemy.lua", false, "is not a regular file"},
        {"stage_edit\\edit.csv", false, "is not a regular file"},
        {"stage_edit\\stage.txt", false, "is not a regular file"},
        {"stage_edit\\stage.dat", false, "is not a regular file"},
        {"stage_edit\\config.dat", false, "is not a regular file"},
        {"img.bmp", false, "holds more than 16842752 bytes"},
        {"big.lua", false, "holds more than 4194304 bytes"},
        {"limit.lua", true, nullptr},
        {"link.ogg", true, nullptr},
        {"dangling.ogg", false, nullptr},
        {"missing.txt", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        FILE* file = HJKOpenFile(c.path, "rb");
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.opens, file != nullptr);
        if (file)
            fclose(file);
        if (c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said.find("HJKOpenFile"), std::string::npos) << said;
    }
    EXPECT_EQ(nullptr, HJKOpenFile("stage_edit\\stage.dat", "r+b")) << "nor for updating";
}

TEST_F(FileOpenTest, LimitsGoByTheKindOfFile)
{
    struct Case {
        const char* path;
        uint64_t bytes;
    } cases[] = {
        {"data/stage/stage00/stage.dat", 1 << 20},
        {"stage_edit/stage.txt", 16 << 20},
        {"stage_edit/edit.csv", 1 << 20},
        {"stage_edit/config.dat", 64 << 10},
        {"/home/p/save.dat", 64 << 10},
        {"/home/p/options.txt", 1 << 20},
        {"for_staff.txt", 4 << 10},
        {"data/enemy.lua", 4 << 20},
        {"img.BMP", (16 << 20) + (64 << 10)},
        {"a.png", 272 << 20},
        {"data/image/img00.csv", 1 << 20},
        {"bgm.ogg", 64 << 20},
        {"data/sound/shot.wav", 64 << 20},
        {"x.mid", 4 << 20},
        {"replays/last.rpl", 8 << 20},
        {"pack0000.ind", 64 << 20},
        {"pack0000.dat", 4096ull << 20},
        {"movie.mpg", 256 << 20},
        {"FluidR3_GM.sf2", 2048ull << 20},
        {"data/image/img07.bmp", (16 << 20) + (64 << 10)},
        {"texture.bmp", 272 << 20},
        {"img123.bmp", 272 << 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, HJKFileLimit(c.path)) << c.path;
}

// A file that grows after it was opened is read as it was; seeking from its end finds that end.
TEST_F(FileOpenTest, AStreamEndsWhereTheFileEndedWhenOpened)
{
    scratch.Write("growing.lua", "0123456789");
    FILE* file = HJKOpenFile("growing.lua", "rb");
    ASSERT_NE(file, nullptr);
    FILE* writer = fopen("growing.lua", "ab");
    ASSERT_NE(writer, nullptr);
    fputs("more and more", writer);
    fclose(writer);
    char buffer[64] = {};
    EXPECT_EQ(10u, fread(buffer, 1, sizeof buffer, file));
    EXPECT_STREQ("0123456789", buffer);
    ASSERT_EQ(0, fseeko(file, -4, SEEK_END));
    EXPECT_EQ(6, ftello(file));
    EXPECT_EQ('6', fgetc(file));
    ASSERT_EQ(0, fseeko(file, 100, SEEK_SET));
    EXPECT_EQ(EOF, fgetc(file));
    EXPECT_NE(0, fseeko(file, -1, SEEK_SET));
    fclose(file);
}

}  // namespace
