// The generators give the same bytes every time: running them again reproduces the files the
// build put into the game's folder.
#include "ContentPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads a whole file as raw bytes; binary mode keeps line-ending bytes as they are. A path that
// can't be opened gives an empty vector rather than an error, so callers have to check for
// emptiness.
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own temporary folder for fresh output, so the files of the build are read but
// not overwritten.
class Regenerate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/veltorix-content-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs a generator and compares each of its outputs with the file the build made.
    void Expect(const std::string& command, const std::vector<std::pair<std::string, std::string>>& outputs)
    {
        // A failed ASSERT leaves Expect but not the test that called it, so the loop over image
        // sets still goes on to the next set.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        for (const auto& [fresh, built] : outputs) {
            std::vector<char> a = Bytes(folder + "/" + fresh), b = Bytes(GameFile(built));
            // Two missing files would compare equal as empty vectors; this check makes that case
            // fail.
            EXPECT_FALSE(a.empty()) << fresh;
            EXPECT_TRUE(a == b) << fresh << " differs from " << built;
        }
    }

    std::string folder;
};

TEST_F(Regenerate, ImageSetsAreIdentical)
{
    // Both sets write to the same a.bmp and a.csv. That works because Expect compares the files
    // before the next run overwrites them.
    for (const char* set : {"img03", "img09"})
        Expect(std::string(IMAGEGEN) + " " + AssetFile("image/") + set + ".set " + folder + "/a.bmp " + folder +
                   "/a.csv",
               {{"a.bmp", std::string("data/image/") + set + ".bmp"},
                {"a.csv", std::string("data/image/") + set + ".csv"}});
}

TEST_F(Regenerate, EffectsAndRulesAreIdentical)
{
    Expect(std::string(SFXGEN) + " " + AssetFile("sound/fire.sfx") + " " + folder + "/fire.wav",
           {{"fire.wav", "data/sound/fire.wav"}});
    Expect(std::string(STAGEC) + " rules " + AssetFile("stage/stage03/rules.txt") + " " + folder + "/config.dat",
           {{"config.dat", "data/stage/stage03/config.dat"}});
}

TEST_F(Regenerate, MusicIsIdentical)
{
    Expect(std::string(MUSICGEN) + " " + AssetFile("music/test_bgm.song") + " " + SOUNDFONT + " " + folder + "/bgm.ogg",
           {{"bgm.ogg", "bgm.ogg"}});
}

}  // namespace
