/*
 * Runs the hjkpack command line tool through a shell and checks its exit codes, its printed text
 * and the pack files it leaves. SetUp lays out a small tree with two files under data/image and
 * one loose file, and the tests add these to packs and then list, extract or verify them. Exit
 * code 0 means success, 1 that the work itself failed, and 2 that the arguments were refused.
 * Where the output is not enough, the packs are read back with TarnwispOpen.
 */
#include "archive/ArchiveTestFiles.h"
#include "archive/Tarnwisp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace {
// The arguments reach a shell unquoted, so a name with a backslash needs single quotes in the
// caller's string.
CommandRun RunTool(const std::string& arguments)
{
    return RunCommand(std::string(HJKPACK_PATH) + " " + arguments);
}

class HjkpackTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        ASSERT_EQ(mkdir("data", 0755), 0);
        ASSERT_EQ(mkdir("data/image", 0755), 0);
        WriteBytes("data/image/img00.bmp", PatternBytes(4000, 1));
        WriteBytes("data/image/img00.csv", PatternBytes(300, 2));
        WriteBytes("loose.txt", PatternBytes(10, 3));
    }
    ScratchDirectory dir;
};
}  // namespace

TEST_F(HjkpackTest, AddedFilesAreNamedAsTheGameSpellsThem)
{
    // Slashes in the path become backslashes in the stored name. The key may be hexadecimal or
    // decimal: 0x1234 here and 4660 below are the same key.
    CommandRun add = RunTool("add 0 0x1234 data/image/img00.bmp data/image/img00.csv");
    EXPECT_EQ(add.exitCode, 0) << add.output;
    // With -b only the file name is stored, without its folders; -n below stores the given name
    // instead.
    EXPECT_EQ(RunTool("add -b 1 0x1234 data/image/img00.csv").exitCode, 0);
    EXPECT_EQ(RunTool("add -n 'chosen\\name.bin' 1 4660 loose.txt").exitCode, 0);
    // Leading ./ parts are dropped, however often they are repeated.
    EXPECT_EQ(RunTool("add 1 4660 ././loose.txt").exitCode, 0);

    TarnwispOpen reader;
    reader.SetKey(0x1234u);
    // Find is used because it looks only in the index, so the loose files still on disk cannot
    // satisfy it.
    for (const char* name :
         {"data\\image\\img00.bmp", "data\\image\\img00.csv", "img00.csv", "chosen\\name.bin", "loose.txt"})
        EXPECT_NE(reader.Find(name), nullptr) << name;
    char* out = nullptr;
    ASSERT_EQ(reader.ReadFile(&out, "data\\image\\img00.bmp"), 4000);
    EXPECT_EQ(Bytes(out, out + 4000), PatternBytes(4000, 1));
    free(out);
}

TEST_F(HjkpackTest, ListShowsEveryEntry)
{
    ASSERT_EQ(RunTool("add 0 7 data/image/img00.bmp loose.txt").exitCode, 0);
    CommandRun list = RunTool("list");
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.output.find("data\\image\\img00.bmp"), std::string::npos) << list.output;
    // The second entry starts where the first ends, at 4000 = 0xFA0, and is 10 bytes long.
    EXPECT_NE(list.output.find("0x00000FA0  10"), std::string::npos) << list.output;
}

TEST_F(HjkpackTest, ExtractGivesBackTheFile)
{
    ASSERT_EQ(RunTool("add 0 99 data/image/img00.csv").exitCode, 0);
    EXPECT_EQ(RunTool("extract 99 'data\\image\\img00.csv' out.csv").exitCode, 0);
    EXPECT_EQ(ReadBytes("out.csv"), PatternBytes(300, 2));
    EXPECT_EQ(RunTool("extract 98 'data\\image\\img00.csv' wrong.csv").exitCode, 1);
    // With the wrong key the check fails and no output file is left behind.
    EXPECT_EQ(FileLength("wrong.csv"), -1);
    // Loose files are not entries, even though the reader would fall back to them.
    EXPECT_EQ(RunTool("extract 99 loose.txt copy.txt").exitCode, 1);
}

TEST_F(HjkpackTest, VerifyChecksEveryEntry)
{
    ASSERT_EQ(RunTool("add 0 5 data/image/img00.bmp data/image/img00.csv").exitCode, 0);
    ASSERT_EQ(RunTool("add 1 5 loose.txt").exitCode, 0);
    CommandRun good = RunTool("verify 5");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_NE(good.output.find("3 entries, 0 failed"), std::string::npos) << good.output;

    Bytes data = ReadBytes("pack0000.dat");
    // The first entry fills bytes 0 to 3999, so this is byte 100 of the second. One changed bit is
    // enough to fail its CRC-32.
    data[4100] ^= 0x80;  // inside the second entry
    WriteBytes("pack0000.dat", data);
    CommandRun bad = RunTool("verify 5");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("FAILED  data\\image\\img00.csv"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("3 entries, 1 failed"), std::string::npos) << bad.output;
}

TEST_F(HjkpackTest, WorksInAnotherDirectory)
{
    // Taken before the second ScratchDirectory becomes the working directory. The source loose.txt
    // exists only here, so -C has to apply to it as well as to the pack.
    std::string here = dir.Path();
    ScratchDirectory other;
    ASSERT_EQ(RunTool("-C " + here + " add 0 1 loose.txt").exitCode, 0);
    EXPECT_EQ(FileLength(here + "/pack0000.ind"), 12 + 10);
    EXPECT_EQ(FileLength("pack0000.ind"), -1);
}

TEST_F(HjkpackTest, BadArgumentsAreRefused)
{
    // Numbers must be in range and numeric to their last character: 0x100000000 is 2^32, one more
    // than a 32-bit key can hold.
    const char* cases[] = {
        "",
        "frobnicate",
        "add 0 1",
        "add 10000 1 loose.txt",
        "add 0 0x100000000 loose.txt",
        "add 0 -1 loose.txt",
        "add 0 12abc loose.txt",
        "add -b -n x 0 1 loose.txt",
        "add -n x 0 1 loose.txt data/image/img00.csv",
        "list extra",
        "verify",
        "extract 1 name",
    };
    for (const char* arguments : cases) {
        EXPECT_EQ(RunTool(arguments).exitCode, 2) << arguments;
    }
    EXPECT_EQ(FileLength("pack0000.ind"), -1);
    // These arguments are well formed and only the file is missing, hence 1 and not 2.
    EXPECT_EQ(RunTool("add 0 1 missing.bin").exitCode, 1);
}
