#include "movie/HJKFFmpeg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every function the movie module calls is resolved from the build's own libraries.
TEST(FFmpegLoad, TheBuildsLibrariesResolveEveryFunction)
{
    HJKFFmpeg table;
    std::string error;
    ASSERT_TRUE(HJKLoadLibraryTable(kHJKFFmpegLibraries, &table, &error)) << error;
#define HJK_EXPECT_RESOLVED(library, name) EXPECT_NE(table.name, nullptr) << #name;
    HJK_FFMPEG_FUNCTIONS(HJK_EXPECT_RESOLVED)
#undef HJK_EXPECT_RESOLVED
    std::string again;
    const HJKFFmpeg* shared = HJKFFmpegOnce(&again);
    ASSERT_NE(shared, nullptr) << again;
    EXPECT_EQ(shared->av_read_frame, table.av_read_frame);
}

// Any one library missing fails the whole load with its name and leaves no function half-resolved.
TEST(FFmpegLoad, AMissingLibraryFailsTheLoadAndNamesIt)
{
    const int count = HJKFFmpeg::kLibraryCount;
    for (int missing = 0; missing < count; ++missing) {
        const char* names[count];
        for (int i = 0; i < count; ++i)
            names[i] = i == missing ? "libveltorix-absent.so.0" : kHJKFFmpegLibraries[i];
        HJKFFmpeg table;
        std::string error;
        ASSERT_TRUE(HJKLoadLibraryTable(kHJKFFmpegLibraries, &table, &error)) << error;  // a table that was full
        EXPECT_FALSE(HJKLoadLibraryTable(names, &table, &error)) << missing;
        EXPECT_NE(error.find("libveltorix-absent.so.0"), std::string::npos) << error;
        EXPECT_EQ(table.av_malloc, nullptr) << missing;
        EXPECT_EQ(table.swr_convert, nullptr) << missing;
    }
}

// A library of the right name without the functions (another library under that name) is refused too.
TEST(FFmpegLoad, ALibraryWithoutTheFunctionsIsRefused)
{
    const int count = HJKFFmpeg::kLibraryCount;
    const char* names[count];
    for (int i = 0; i < count; ++i)
        names[i] = kHJKFFmpegLibraries[i];
    names[4] = "libm.so.6";
    HJKFFmpeg table;
    std::string error;
    EXPECT_FALSE(HJKLoadLibraryTable(names, &table, &error));
    EXPECT_NE(error.find("libm.so.6 has no swr_"), std::string::npos) << error;
    EXPECT_EQ(table.av_read_frame, nullptr);
}

}  // namespace
