/*
 * Tests the archive format and its reader, TarnwispOpen. Most tests build pack files in a scratch
 * directory, either with TarnwispPack or by writing raw index records for cases the writer would
 * not produce, and then look names up with Find or read them with ReadFile. Reading joins three
 * parts: the index kept as a tree of names, a keystream seeded from the entry's offset and the
 * key, and a CRC-32 check on the decoded bytes. A further group covers the fallback to loose
 * files. Readers are made after the files are in place, since they work from the index as loaded.
 */
#include "archive/ArchiveTestFiles.h"
#include "archive/MTRandom.h"
#include "archive/Tarnwisp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

namespace {
// Entries are packed under this key unless a test passes its own, and must be read with the same
// one.
const uint32_t kKey = 0x5EED1234u;

// Reads name with a fresh reader; returns the result and the bytes.
int ReadEntry(const char* name, uint32_t key, Bytes* bytes)
{
    TarnwispOpen reader;
    reader.SetKey(key);
    char* out = nullptr;
    int result = reader.ReadFile(&out, name);
    if (result >= 0 && out)
        bytes->assign(out, out + result);
    // The odd code makes every expectation of -1 also prove that the pointer stayed null.
    if (result < 0 && out)
        return -100;  // a failed read must leave *out null
    free(out);
    return result;
}

// Writes a temporary source, appends it and deletes it again, so that the same source name can be
// reused and no loose copy remains. Returns the plain bytes for comparing later.
Bytes Pack(const std::string& file, const std::string& name, int pack, const Bytes& bytes, uint32_t key = kKey)
{
    WriteBytes(file, bytes);
    TarnwispPack writer;
    EXPECT_EQ(writer.AppendFile(file.c_str(), name.c_str(), pack, key), 0) << name;
    unlink(file.c_str());
    return bytes;
}

uint32_t GetU32(const Bytes& bytes, size_t at)
{
    // Low byte first: 78 56 34 12 gives 0x12345678. The top byte is widened to unsigned before the
    // shift, as a value of 0x80 or more would not fit a signed int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
}  // namespace

TEST(TarnwispCheck, Crc32KnownValueAndChaining)
{
    // 0xCBF43926 is the well-known CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(TarnwispBase::Crc32(0, "123456789", 9), 0xCBF43926u);
    // The result of one call is the start value of the next, so a check can be built up piece by
    // piece.
    EXPECT_EQ(TarnwispBase::Crc32(TarnwispBase::Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(TarnwispBase::Crc32(0, "", 0), 0u);
}

TEST(TarnwispCheck, CheckStartsWithTheSeedBytes)
{
    // The seed enters the check as four bytes, lowest first.
    const uint8_t seedBytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(TarnwispBase::CheckStart(0x12345678u), TarnwispBase::Crc32(0, seedBytes, 4));
    EXPECT_NE(TarnwispBase::CheckStart(1u), TarnwispBase::CheckStart(2u));
}

TEST(TarnwispCheck, EverySeedDiffersByOffsetAndByKey)
{
    std::set<uint32_t> seeds;
    // 65536 different offsets, 37 apart; a set of the same size means that no two of them share a
    // seed.
    for (uint32_t offset = 0; offset < 65536; ++offset)
        seeds.insert(TarnwispBase::EntrySeed(offset * 37u, kKey));
    EXPECT_EQ(seeds.size(), 65536u);
    EXPECT_NE(TarnwispBase::EntrySeed(0, kKey), TarnwispBase::EntrySeed(0, kKey + 1));
}

class TarnwispTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
    ScratchDirectory dir;
};

// The stored form, decoded here independently: index record fields, XOR with the MT19937 stream of
// the entry's seed, and the CRC-32 of seed bytes and plain bytes as check.
TEST_F(TarnwispTest, StoredFormIsDocumentedKeystreamAndCheck)
{
    // The same bytes are stored twice, which allows the comparison of the two stored forms at the
    // end.
    Bytes plain = PatternBytes(1000, 1);
    Pack("src.bin", "data\\first.bin", 0, plain);
    Pack("src.bin", "second.bin", 0, plain);

    Bytes index = ReadBytes("pack0000.ind");
    Bytes data = ReadBytes("pack0000.dat");
    // Two heads of 12 bytes plus the names with their zeros: 24 + 15 + 11 = 50.
    ASSERT_EQ(index.size(), 2 * 12 + strlen("data\\first.bin") + 1 + strlen("second.bin") + 1);
    ASSERT_EQ(data.size(), 2000u);
    size_t at = 0;
    for (const char* name : {"data\\first.bin", "second.bin"}) {
        uint32_t offset = GetU32(index, at);
        uint32_t size = GetU32(index, at + 4);
        uint32_t check = GetU32(index, at + 8);
        EXPECT_STREQ(reinterpret_cast<const char*>(&index[at + 12]), name);
        // Records follow each other without padding, so the second starts at 12 + 14 + 1 = 27.
        at += 12 + strlen(name) + 1;
        ASSERT_EQ(size, 1000u);
        // The seed depends on the offset, so each entry has a keystream of its own and can be
        // decoded without the ones before it.
        uint32_t seed = TarnwispBase::EntrySeed(offset, kKey);
        MTRandom keystream;
        keystream.Seed(seed);
        Bytes decoded(data.begin() + offset, data.begin() + offset + size);
        // One 32-bit output is used up per byte and only its low 8 bits are applied.
        for (uint8_t& b : decoded)
            b ^= static_cast<uint8_t>(keystream.Next());
        EXPECT_EQ(decoded, plain) << name;
        // The check runs over the plain bytes, not the stored ones, and starts from the seed, so
        // it depends on the key even for an entry without bytes.
        EXPECT_EQ(check, TarnwispBase::Crc32(TarnwispBase::CheckStart(seed), plain.data(), plain.size()));
    }
    EXPECT_EQ(GetU32(index, 0), 0u);
    EXPECT_EQ(GetU32(index, 12 + strlen("data\\first.bin") + 1), 1000u);
    // Equal files at different offsets do not look alike.
    EXPECT_NE(Bytes(data.begin(), data.begin() + 1000), Bytes(data.begin() + 1000, data.end()));
}

TEST_F(TarnwispTest, RoundTripOfManySizesOverTwoPacks)
{
    // Covers the empty entry, the smallest sizes and both sides of 65536, where code working in
    // blocks would change its path.
    const size_t sizes[] = {0, 1, 2, 255, 65535, 65536, 65537, 200000};
    int n = 0;
    for (size_t size : sizes) {
        std::string name = "entry" + std::to_string(n);
        // Even numbers go to pack 0 and odd ones to pack 1. The size doubles as salt, so the
        // contents differ between entries.
        Pack("src.bin", name, n % 2, PatternBytes(size, static_cast<uint32_t>(size)));
        ++n;
    }
    n = 0;
    for (size_t size : sizes) {
        std::string name = "entry" + std::to_string(n++);
        Bytes bytes;
        EXPECT_EQ(ReadEntry(name.c_str(), kKey, &bytes), static_cast<int>(size)) << name;
        EXPECT_EQ(bytes, PatternBytes(size, static_cast<uint32_t>(size))) << name;
    }
}

TEST_F(TarnwispTest, WrongKeyFailsTheCheck)
{
    Pack("src.bin", "a.bmp", 0, PatternBytes(300, 2));
    Bytes bytes;
    // Another key gives another keystream and another check start, so the read is refused instead
    // of returning garbled bytes.
    EXPECT_EQ(ReadEntry("a.bmp", kKey ^ 1u, &bytes), -1);
    EXPECT_EQ(ReadEntry("a.bmp", kKey, &bytes), 300);
}

TEST_F(TarnwispTest, GapInPackNumbersEndsTheList)
{
    Pack("src.bin", "zero", 0, PatternBytes(10, 3));
    // Packs are loaded from 0 up to the first missing number. Without pack 1, pack 2 is not
    // reached although its files exist.
    Pack("src.bin", "two", 2, PatternBytes(10, 4));
    TarnwispOpen reader;
    EXPECT_NE(reader.Find("zero"), nullptr);
    EXPECT_EQ(reader.Find("two"), nullptr);
    // The key is set so that a wrong key cannot be the reason for the failure below.
    reader.SetKey(kKey);
    char* out = nullptr;
    EXPECT_EQ(reader.ReadFile(&out, "two"), -1);
    EXPECT_EQ(out, nullptr);
}

// A later record of the same name replaces the earlier one, from a later pack or the same pack.
TEST_F(TarnwispTest, LaterRecordReplacesTheSameName)
{
    for (int secondPack : {1, 0}) {
        // A new directory for each round, so the records of the first round do not count in the
        // second.
        ScratchDirectory fresh;
        Pack("src.bin", "same", 0, PatternBytes(50, 5));
        Bytes second = Pack("src.bin", "same", secondPack, PatternBytes(70, 6));
        TarnwispOpen reader;
        ASSERT_NE(reader.Find("same"), nullptr);
        // When both records are in pack 0 this says little; there the size of 70 against 50 shows
        // which record won.
        EXPECT_EQ(reader.Find("same")->pack, secondPack);
        Bytes bytes;
        EXPECT_EQ(ReadEntry("same", kKey, &bytes), 70) << "second pack " << secondPack;
        EXPECT_EQ(bytes, second) << "second pack " << secondPack;
    }
}

TEST_F(TarnwispTest, CheckMismatchYieldsMinusOneAndNull)
{
    Pack("src.bin", "first", 0, PatternBytes(100, 9));
    Bytes intact = Pack("src.bin", "second", 0, PatternBytes(100, 10));
    Bytes data = ReadBytes("pack0000.dat");
    // Byte 42 belongs to the first entry, which fills 0 to 99. The second starts at 100 with its
    // own keystream and check, so it still reads.
    data[42] ^= 0x01;
    WriteBytes("pack0000.dat", data);
    Bytes bytes;
    EXPECT_EQ(ReadEntry("first", kKey, &bytes), -1);
    EXPECT_EQ(ReadEntry("second", kKey, &bytes), 100);
    EXPECT_EQ(bytes, intact);
}

TEST_F(TarnwispTest, OutAlreadySetIsRefusedAndKept)
{
    Pack("src.bin", "packed", 0, PatternBytes(10, 11));
    WriteBytes("loose", PatternBytes(10, 12));
    TarnwispOpen reader;
    reader.SetKey(kKey);
    char existing[4] = "abc";
    // One name for each way a read can go: from the index, from a loose file, or nowhere. A
    // pointer that is already set is refused in all three and left as it was.
    for (const char* name : {"packed", "loose", "missing"}) {
        char* out = existing;
        EXPECT_EQ(reader.ReadFile(&out, name), -1) << name;
        EXPECT_EQ(out, existing) << name;
    }
    EXPECT_EQ(reader.ReadFile(nullptr, "packed"), -1);
}

TEST_F(TarnwispTest, LooseFilesAreReadWhenNotInTheIndex)
{
    ASSERT_EQ(mkdir("data", 0755), 0);
    WriteBytes("data/empty.bmp", Bytes());
    Bytes contents = PatternBytes(5000, 13);
    WriteBytes("data/loose.bmp", contents);
    // No key is set: loose files are returned as they are on disk. The backslash in the name is
    // turned into a slash to find them.
    TarnwispOpen reader;
    EXPECT_EQ(reader.FileSize("data\\empty.bmp"), 0);
    EXPECT_EQ(reader.FileSize("data\\loose.bmp"), 5000);
    EXPECT_EQ(reader.FileSize("data\\missing.bmp"), -1);

    char* out = nullptr;
    EXPECT_EQ(reader.ReadFile(&out, "data\\empty.bmp"), 0);
    // An empty file still yields a buffer, which the caller has to free; null is kept for failure.
    EXPECT_NE(out, nullptr);
    free(out);
    // The pointer must be cleared before it is used again, because ReadFile refuses one that is
    // set.
    out = nullptr;
    ASSERT_EQ(reader.ReadFile(&out, "data\\loose.bmp"), 5000);
    EXPECT_EQ(Bytes(out, out + 5000), contents);
    free(out);
    out = nullptr;
    EXPECT_EQ(reader.ReadFile(&out, "data\\missing.bmp"), -1);
    EXPECT_EQ(out, nullptr);
}

TEST_F(TarnwispTest, IndexEntryComesBeforeALooseFileOfTheSameName)
{
    Bytes packed = Pack("src.bin", "both.bmp", 0, PatternBytes(64, 14));
    // The sizes differ, 64 packed against 32 loose. This order is the reverse of the draw module's
    // pack form, which takes the loose file first.
    WriteBytes("both.bmp", PatternBytes(32, 15));
    Bytes bytes;
    EXPECT_EQ(ReadEntry("both.bmp", kKey, &bytes), 64);
    EXPECT_EQ(bytes, packed);
}

TEST_F(TarnwispTest, ReadOnlyLooseFileFallsThroughToThePack)
{
    // Lets the unprivileged child enter the directory and read the pack files.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    Bytes packed = Pack("src.bin", "shared.bmp", 0, PatternBytes(128, 16));
    WriteBytes("shared.bmp", PatternBytes(99, 17));
    ASSERT_EQ(chmod("shared.bmp", 0444), 0);
    // Exit code 1 means that FileSize still saw the loose file and 2 that the read did not return
    // the packed bytes. FileSize reports -1 although the entry is in the index, so it goes by
    // loose files alone.
    EXPECT_EXIT(
        {
            BecomeNobody();
            TarnwispOpen reader;
            reader.SetKey(kKey);
            char* out = nullptr;
            int code = 0;
            if (reader.FileSize("shared.bmp") != -1)
                code = 1;
            else if (reader.ReadFile(&out, "shared.bmp") != 128 || Bytes(out, out + 128) != packed)
                code = 2;
            exit(code);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TarnwispTest, MissingOrShortDataFileFails)
{
    Pack("src.bin", "a", 0, PatternBytes(100, 18));
    Bytes data = ReadBytes("pack0000.dat");
    Bytes bytes;
    // One byte short of the 100 the record asks for: the read fails and does not return a partial
    // entry.
    WriteBytes("pack0000.dat", Bytes(data.begin(), data.begin() + 99));
    EXPECT_EQ(ReadEntry("a", kKey, &bytes), -1);
    unlink("pack0000.dat");
    EXPECT_EQ(ReadEntry("a", kKey, &bytes), -1);
}

// Index records that do not fit their data file: refused, with *out null.
TEST_F(TarnwispTest, EntriesOutsideTheDataFileAreRefused)
{
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t size;
    };
    // The data file has 100 bytes. In the last case 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so
    // a plain sum would seem to fit. 0xFFFFFFF0 taken as a signed int would be -16.
    const Case cases[] = {
        {"offset past end", 200, 1},        {"size past end", 10, 100},           {"huge size", 0, 0x7FFFFFF0u},
        {"over int range", 0, 0xFFFFFFF0u}, {"wrapping sum", 0xFFFFFFF0u, 0x20u},
    };
    WriteBytes("pack0000.dat", PatternBytes(100, 19));
    Bytes index;
    for (const Case& c : cases) {
        Bytes record = IndexRecord(c.offset, c.size, 0, c.name);
        index.insert(index.end(), record.begin(), record.end());
    }
    WriteBytes("pack0000.ind", index);
    for (const Case& c : cases) {
        Bytes bytes;
        EXPECT_EQ(ReadEntry(c.name, kKey, &bytes), -1) << c.name;
    }
}

TEST_F(TarnwispTest, OverlongNameEndsLoadingOfThatFileOnly)
{
    Pack("src.bin", "before", 0, PatternBytes(10, 20));
    // A name of exactly MAX_NAME characters is still accepted; the one written below has one more.
    std::string longest(TarnwispBase::MAX_NAME, 'n');
    Pack("src.bin", longest, 0, PatternBytes(10, 21));
    // Written by hand behind the good records, because AppendFile refuses a name this long.
    WriteBytes("pack0000.ind", IndexRecord(0, 10, 0, std::string(TarnwispBase::MAX_NAME + 1, 'x')), "ab");
    WriteBytes("pack0000.ind", IndexRecord(0, 10, 0, "after"), "ab");
    Pack("src.bin", "next pack", 1, PatternBytes(10, 22));

    TarnwispOpen reader;
    EXPECT_NE(reader.Find("before"), nullptr);
    EXPECT_NE(reader.Find(longest.c_str()), nullptr);
    // This record is well formed but lies behind the overlong one, where loading of pack0000.ind
    // has stopped. Pack 1 is loaded all the same.
    EXPECT_EQ(reader.Find("after"), nullptr);
    EXPECT_NE(reader.Find("next pack"), nullptr);
    Bytes bytes;
    EXPECT_EQ(ReadEntry(longest.c_str(), kKey, &bytes), 10);
}

TEST_F(TarnwispTest, RecordsCutShortEndLoadingCleanly)
{
    struct Case {
        const char* what;
        size_t keep;  // bytes of the last record that are left
    };
    // For an entry without bytes the finished check equals its start value, so this record reads
    // back as a valid entry of size 0.
    Bytes good = IndexRecord(0, 0, TarnwispBase::CheckStart(TarnwispBase::EntrySeed(0, kKey)), "good");
    Bytes last = IndexRecord(0, 0, 0, "last");
    // The full record is 12 + 5 = 17 bytes. Keeping 7 ends inside the size field, 12 leaves no
    // name, and 14 leaves "la" without its zero.
    const Case cases[] = {{"head cut", 7}, {"head only", 12}, {"name unterminated", 14}};
    for (const Case& c : cases) {
        Bytes index = good;
        index.insert(index.end(), last.begin(), last.begin() + c.keep);
        WriteBytes("pack0000.ind", index);
        WriteBytes("pack0000.dat", Bytes());
        TarnwispOpen reader;
        EXPECT_NE(reader.Find("good"), nullptr) << c.what;
        EXPECT_EQ(reader.Find("last"), nullptr) << c.what;
        Bytes bytes;
        EXPECT_EQ(ReadEntry("good", kKey, &bytes), 0) << c.what;
    }
}

TEST_F(TarnwispTest, EmptyNameIsNeverFound)
{
    // The nameless record comes first, so finding "real" shows that it does not stop the loading
    // of those behind it.
    WriteBytes("pack0000.ind", IndexRecord(0, 5, 0, ""), "ab");
    Pack("src.bin", "real", 0, PatternBytes(5, 23));
    TarnwispOpen reader;
    EXPECT_EQ(reader.Find(""), nullptr);
    EXPECT_EQ(reader.Find(nullptr), nullptr);
    EXPECT_NE(reader.Find("real"), nullptr);
}

// Callback for ForEachEntry: context is the vector to fill, and the order of the calls becomes the
// order of the names.
void CollectName(const IndexEntry* entry, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(entry->name);
}

TEST_F(TarnwispTest, TreeIsOrderedByteWiseAndSurvivesSortedInsertion)
{
    Bytes index;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        // Padding with zeros makes the byte order of the names the same as the order of the
        // numbers, so the index is written already sorted.
        snprintf(name, sizeof name, "n%05d", i);
        expected.push_back(name);
        Bytes record = IndexRecord(0, 0, 0, name);
        index.insert(index.end(), record.begin(), record.end());
    }
    for (const char* name : {"B", "a", "A", "b"}) {
        Bytes record = IndexRecord(0, 0, 0, name);
        index.insert(index.end(), record.begin(), record.end());
    }
    WriteBytes("pack0000.ind", index);
    TarnwispOpen reader;
    std::vector<std::string> names;
    reader.ForEachEntry(CollectName, &names);
    expected.insert(expected.begin(), {"A", "B"});
    expected.insert(expected.end(), {"a", "b"});
    // The final order is A, B, a, b, n00000 and onwards, since capitals come before small letters
    // byte by byte. Sorting settles it, so the places used in the two inserts do not matter.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    ASSERT_NE(reader.Find("n04999"), nullptr);
    EXPECT_STREQ(reader.Find("n04999")->name, "n04999");
    // Names match only as a whole; the missing zero makes this a different one.
    EXPECT_EQ(reader.Find("n4999"), nullptr);
}

namespace {

// Counts levels: 0 for no entry, 1 for an entry with nothing below it. The recursion goes as deep
// as the tree, which is harmless only while the tree is balanced.
int Height(const IndexEntry* entry)
{
    return entry ? 1 + std::max(Height(entry->left), Height(entry->right)) : 0;
}

// However the index lists its names (a pack tool writes them sorted), the tree is as shallow as a
// tree of that many names can be: the entry of the middle name holds all the others under it, at
// most ceil(log2(n + 1)) levels deep. Repeated names leave one entry, the last read.
TEST_F(TarnwispTest, TreeIsBalancedWhateverTheOrderOfTheIndex)
{
    const int count = 100000;
    enum Order { SORTED, REVERSED, SHUFFLED, REPEATED };
    for (Order order : {SORTED, REVERSED, SHUFFLED, REPEATED}) {
        SCOPED_TRACE(order);
        std::vector<int> numbers(count);
        for (int i = 0; i < count; ++i)
            numbers[i] = order == REVERSED ? count - 1 - i : i;
        // A fixed seed gives the same shuffle in each run, so a failure can be repeated.
        if (order == SHUFFLED)
            std::shuffle(numbers.begin(), numbers.end(), std::mt19937(5));
        Bytes index;
        // REPEATED writes the full list twice. The offset field carries the pass number, 0 or 1,
        // as a mark of which record was kept; no data is read here.
        for (int pass = 0; pass < (order == REPEATED ? 2 : 1); ++pass) {
            for (int i : numbers) {
                char name[16];
                snprintf(name, sizeof name, "n%06d", i);
                Bytes record = IndexRecord(static_cast<uint32_t>(pass), 0, 0, name);
                index.insert(index.end(), record.begin(), record.end());
            }
        }
        WriteBytes("pack0000.ind", index);
        TarnwispOpen reader;
        std::vector<std::string> names;
        reader.ForEachEntry(CollectName, &names);
        // Holds for REPEATED as well: 200000 records must leave 100000 entries.
        ASSERT_EQ(static_cast<size_t>(count), names.size());
        // The names come back sorted, so index 50000 is the middle name, n050000, expected at the
        // root of the tree.
        const IndexEntry* top = reader.Find(names[count / 2].c_str());
        ASSERT_NE(nullptr, top);
        // 17 levels hold up to 2^17 - 1 = 131071 entries, while 16 would hold only 65535, too few
        // for 100000.
        EXPECT_LE(Height(top), 17);  // 2^17 > 100001
        EXPECT_EQ(order == REPEATED ? 1u : 0u, reader.Find("n000123")->offset) << "the last record wins";
    }
}

}  // namespace
