/*
 * Exercises the appending side of the pack archive: source files go into a scratch directory,
 * TarnwispPack appends them, and the result is judged by the lengths of the .dat and .ind files or
 * by reading the entry back through TarnwispOpen. The rule behind the failure tests is that the
 * two files stay in step: an append that returns -1 leaves neither stray data bytes nor a record.
 * Failures are provoked by putting a directory where a file should be, or by a file size limit set
 * in a forked child. The parent then inspects what the child left on disk.
 */
#include "archive/ArchiveTestFiles.h"
#include "archive/Tarnwisp.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {
const uint32_t kKey = 0xC0FFEEu;

// In a forked child: no file may grow past 8 KiB, as on a full disk.
int AppendWithFilesLimitedTo8K(const char* source, const char* name)
{
    // By default SIGXFSZ kills the process. Ignored, a write past the limit fails with an error
    // instead, which AppendFile can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {8192, 8192};
    // The limit stays with the process, so this may only run in a child: set in the test process
    // it would also bind the tests that follow.
    setrlimit(RLIMIT_FSIZE, &limit);
    TarnwispPack writer;
    return writer.AppendFile(source, name, 0, kKey);
}

class TarnwispAppendTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no pack files are written outside a
        // scratch directory.
        ASSERT_FALSE(dir.Path().empty());
        WriteBytes("source.bin", PatternBytes(1000, 1));
    }

    // The entry's bytes through a fresh reader, or an empty vector with ok false.
    Bytes Read(const char* name, bool* ok)
    {
        // A new reader for each call takes the index from disk as the latest append left it.
        TarnwispOpen reader;
        reader.SetKey(kKey);
        char* out = nullptr;
        int size = reader.ReadFile(&out, name);
        *ok = size >= 0;
        // Size 0 and -1 both give an empty vector; only ok tells an empty entry from a failed
        // read.
        Bytes bytes = size > 0 ? Bytes(out, out + size) : Bytes();
        free(out);
        return bytes;
    }

    ScratchDirectory dir;
};
}  // namespace

TEST_F(TarnwispAppendTest, RejectionsWriteNothing)
{
    struct Case {
        const char* what;
        const char* source;
        const char* name;
        int pack;
    };
    // One character over the limit, so this is the shortest name refused for its length.
    std::string tooLong(TarnwispBase::MAX_NAME + 1, 'x');
    const Case cases[] = {
        {"null source", nullptr, "a", 0},          {"null name", "source.bin", nullptr, 0},
        {"negative pack", "source.bin", "a", -1},  {"pack above 9999", "source.bin", "a", 10000},
        {"missing source", "missing.bin", "a", 0}, {"source is a folder", ".", "a", 0},
        {"empty name", "source.bin", "", 0},       {"name too long", "source.bin", tooLong.c_str(), 0},
    };
    TarnwispPack writer;
    for (const Case& c : cases) {
        EXPECT_EQ(writer.AppendFile(c.source, c.name, c.pack, kKey), -1) << c.what;
        // FileLength gives -1 for no file and 0 for an empty one. Both pass, because a refused
        // append may create a file but must put nothing in it.
        EXPECT_LE(FileLength("pack0000.ind"), 0) << c.what;
        EXPECT_LE(FileLength("pack0000.dat"), 0) << c.what;
    }
    EXPECT_EQ(writer.AppendFileByName(nullptr, 0, kKey), -1);
}

TEST_F(TarnwispAppendTest, PackNumbersNameTheFiles)
{
    TarnwispPack writer;
    EXPECT_EQ(writer.AppendFile("source.bin", "a", 12, kKey), 0);
    EXPECT_EQ(writer.AppendFile("source.bin", "a", 9999, kKey), 0);
    EXPECT_EQ(FileLength("pack0012.dat"), 1000);
    // A record is three 32-bit fields, 12 bytes, then the name and its terminating zero: "a" adds
    // 2.
    EXPECT_EQ(FileLength("pack0012.ind"), 12 + 2);
    EXPECT_EQ(FileLength("pack9999.dat"), 1000);
    EXPECT_EQ(FileLength("pack9999.ind"), 12 + 2);
}

TEST_F(TarnwispAppendTest, ByNameStoresTheBareFileName)
{
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkdir("sub/dir", 0755), 0);
    WriteBytes("sub/dir/a.bin", PatternBytes(3, 2));
    WriteBytes("sub/b.bin", PatternBytes(4, 3));
    WriteBytes("c.bin", PatternBytes(5, 4));
    TarnwispPack writer;
    EXPECT_EQ(writer.AppendFileByName("sub/dir/a.bin", 0, kKey), 0);
    // A backslash counts as a separator too, both for finding sub/b.bin on disk and for cutting
    // the name down to b.bin.
    EXPECT_EQ(writer.AppendFileByName("sub\\b.bin", 0, kKey), 0);
    EXPECT_EQ(writer.AppendFileByName("c.bin", 0, kKey), 0);
    bool ok = false;
    EXPECT_EQ(Read("a.bin", &ok), PatternBytes(3, 2));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read("b.bin", &ok), PatternBytes(4, 3));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read("c.bin", &ok), PatternBytes(5, 4));
    EXPECT_TRUE(ok);
    TarnwispOpen reader;
    // Find looks at the index alone: the loose file sub/dir/a.bin exists, yet no entry has that
    // name.
    EXPECT_EQ(reader.Find("sub/dir/a.bin"), nullptr);
}

TEST_F(TarnwispAppendTest, UnopenableDataFileLeavesNoRecord)
{
    // A directory of that name cannot be opened for writing even by root, whom file permissions
    // would not stop.
    ASSERT_EQ(mkdir("pack0000.dat", 0755), 0);
    TarnwispPack writer;
    EXPECT_EQ(writer.AppendFile("source.bin", "a", 0, kKey), -1);
    EXPECT_LE(FileLength("pack0000.ind"), 0);
}

TEST_F(TarnwispAppendTest, UnopenableIndexFileLeavesNoBytes)
{
    TarnwispPack writer;
    ASSERT_EQ(writer.AppendFile("source.bin", "a", 1, kKey), 0);
    ASSERT_EQ(mkdir("pack0001.ind.tmp", 0755), 0);
    // The real index has to move away first, since a directory cannot be renamed onto an existing
    // file.
    ASSERT_EQ(rename("pack0001.ind", "pack0001.ind.keep"), 0);
    ASSERT_EQ(rename("pack0001.ind.tmp", "pack0001.ind"), 0);
    EXPECT_EQ(writer.AppendFile("source.bin", "b", 1, kKey), -1);
    EXPECT_EQ(FileLength("pack0001.dat"), 1000);
}

// A data file that runs out of room part-way: the bytes already written are taken back and no
// record points at them, so earlier entries still read and the pack stays appendable.
TEST_F(TarnwispAppendTest, FailedDataWriteIsUndone)
{
    TarnwispPack writer;
    ASSERT_EQ(writer.AppendFile("source.bin", "first", 0, kKey), 0);
    // After the first 1000 bytes only 7192 more fit under the limit of 8192, so this source fails
    // part-way.
    WriteBytes("big.bin", PatternBytes(100000, 5));
    // EXPECT_EXIT runs the statement in a child process. The limit ends with the child, while its
    // changes to the pack files remain for the checks below.
    EXPECT_EXIT(exit(AppendWithFilesLimitedTo8K("big.bin", "big") == -1 ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileLength("pack0000.dat"), 1000);
    EXPECT_EQ(FileLength("pack0000.ind"), 12 + 6);
    bool ok = false;
    EXPECT_EQ(Read("first", &ok), PatternBytes(1000, 1));
    EXPECT_TRUE(ok);
    EXPECT_EQ(writer.AppendFile("source.bin", "second", 0, kKey), 0);
    EXPECT_EQ(Read("second", &ok), PatternBytes(1000, 1));
    EXPECT_TRUE(ok);
}

TEST_F(TarnwispAppendTest, FailedIndexWriteTakesBackTheBytes)
{
    // An index already past the size limit the child runs under, and a data file well below it.
    TarnwispPack writer;
    WriteBytes("empty.bin", Bytes());
    std::string longName(1000, 'L');
    // Each record takes 12 + 1001 + 1 = 1014 bytes, so nine make 9126 and pass 8192; eight would
    // stop at 8112. The empty source keeps the data file at length 0 meanwhile.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(writer.AppendFile("empty.bin", (longName + std::to_string(i)).c_str(), 0, kKey), 0);
    long long indexBefore = FileLength("pack0000.ind");
    ASSERT_GT(indexBefore, 8192);
    // The 1000 data bytes fit under the limit, so it is the index write that fails, after the data
    // has been written.
    EXPECT_EXIT(exit(AppendWithFilesLimitedTo8K("source.bin", "late") == -1 ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileLength("pack0000.dat"), 0);
    EXPECT_EQ(FileLength("pack0000.ind"), indexBefore);
}

// The source is only read: a read-only file can be packed.
TEST_F(TarnwispAppendTest, ReadOnlySourceCanBePacked)
{
    // The unprivileged child has to create the pack files in this directory.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod("source.bin", 0444), 0);
    EXPECT_EXIT(
        {
            BecomeNobody();
            TarnwispPack childWriter;
            exit(childWriter.AppendFile("source.bin", "ro", 0, kKey) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    bool ok = false;
    EXPECT_EQ(Read("ro", &ok), PatternBytes(1000, 1));
    EXPECT_TRUE(ok);
}
