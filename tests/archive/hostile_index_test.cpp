// Built with malloc wrapped (-Wl,--wrap=malloc) so that the reader's allocations can be watched.
#include "archive/ArchiveTestFiles.h"
#include "archive/Tarnwisp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
size_t largestRequest = 0;
}

extern "C" void* __real_malloc(size_t size);

extern "C" void* __wrap_malloc(size_t size)
{
    if (size > largestRequest)
        largestRequest = size;
    return __real_malloc(size);
}

namespace {
int ReadWatched(const char* name, uint32_t key)
{
    TarnwispOpen reader;
    reader.SetKey(key);
    largestRequest = 0;
    char* out = nullptr;
    int result = reader.ReadFile(&out, name);
    free(out);
    return result;
}
}  // namespace

// A damaged or hostile index must not make the reader allocate what the data file cannot hold.
TEST(TarnwispHostileIndex, OversizedEntryIsRefusedBeforeAllocating)
{
    ScratchDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteBytes("pack0000.dat", PatternBytes(100, 1));
    Bytes index = IndexRecord(0, 0x7FFFFFF0u, 0, "huge");
    Bytes past = IndexRecord(0x7FFFFF00u, 0x100u, 0, "far");
    index.insert(index.end(), past.begin(), past.end());
    WriteBytes("pack0000.ind", index);

    EXPECT_EQ(ReadWatched("huge", 1u), -1);
    EXPECT_LT(largestRequest, 1u << 20);
    EXPECT_EQ(ReadWatched("far", 1u), -1);
    EXPECT_LT(largestRequest, 1u << 20);
}

// The watch itself works: a real entry is allocated at its size.
TEST(TarnwispHostileIndex, GenuineEntryIsAllocatedAtItsSize)
{
    ScratchDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteBytes("src.bin", PatternBytes(300000, 2));
    TarnwispPack writer;
    ASSERT_EQ(writer.AppendFile("src.bin", "real", 0, 7u), 0);
    EXPECT_EQ(ReadWatched("real", 7u), 300000);
    EXPECT_GE(largestRequest, 300000u);
}
