// The tunes decode, last as long as their compositions say and loop without a click.
#include "ContentPaths.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Tune {
    const char* file;    // in the game's folder
    const char* source;  // composition under assets/music
    bool full;           // a stage or boss tune of one to two minutes
};

const Tune kTunes[] = {
    {"data/bgm/bgm00.ogg", "bgm00", true},
    {"data/bgm/bgm01.ogg", "bgm01", true},
    {"data/bgm/bgm02.ogg", "bgm02", true},
    {"data/bgm/bgm03.ogg", "bgm03", true},
    {"data/bossbgm/bossbgm00.ogg", "bossbgm00", true},
    {"data/bossbgm/bossbgm01.ogg", "bossbgm01", true},
    {"bgm.ogg", "test_bgm", false},
    {"bossbgm.ogg", "test_bossbgm", false},
};

// The loop length the composition declares ("length <seconds>").
double DeclaredLength(const char* source)
{
    std::ifstream in(AssetFile(std::string("music/") + source + ".song"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        double value;
        if (words >> key && key == "length" && words >> value)
            return value;
    }
    return -1.0;
}

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

bool Decode(const std::string& path, Decoded* out)
{
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return false;
    vorbis_info* info = ov_info(&vf, -1);
    out->rate = info->rate;
    out->channels = info->channels;
    char buffer[8192];
    int section = 0;
    long got;
    while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) {
        const int16_t* s = reinterpret_cast<const int16_t*>(buffer);
        out->samples.insert(out->samples.end(), s, s + got / 2);
    }
    ov_clear(&vf);
    return got == 0;
}

class Music : public ::testing::TestWithParam<Tune> {};

TEST_P(Music, DecodesAtTheIntendedLength)
{
    const Tune& tune = GetParam();
    Decoded d;
    ASSERT_TRUE(Decode(GameFile(tune.file), &d)) << tune.file;
    EXPECT_EQ(d.rate, 44100);
    ASSERT_EQ(d.channels, 2);
    double seconds = static_cast<double>(d.samples.size() / 2) / d.rate;
    double declared = DeclaredLength(tune.source);
    EXPECT_NEAR(seconds, declared, 0.5) << tune.file;
    if (tune.full) {
        EXPECT_GE(seconds, 60.0) << tune.file;
        EXPECT_LE(seconds, 120.0) << tune.file;
    }
    int peak = 0;
    for (int16_t v : d.samples)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 12000) << tune.file << " is at a useful level";
}

// Looping plays the last sample and then the first: that step must be no larger than the steps
// the music makes anyway, or the loop clicks.
TEST_P(Music, LoopPointJoinsWithoutAClick)
{
    const Tune& tune = GetParam();
    Decoded d;
    ASSERT_TRUE(Decode(GameFile(tune.file), &d)) << tune.file;
    size_t frames = d.samples.size() / 2;
    ASSERT_GT(frames, 44100u);
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<int> steps;
        steps.reserve(frames);
        for (size_t i = 1; i < frames; ++i)
            steps.push_back(std::abs(d.samples[2 * i + ch] - d.samples[2 * (i - 1) + ch]));
        std::sort(steps.begin(), steps.end());
        int typical = steps[steps.size() * 99 / 100];
        int seam = std::abs(d.samples[ch] - d.samples[2 * (frames - 1) + ch]);
        EXPECT_LE(seam, std::max(typical, 64)) << tune.file << " channel " << ch;
        // The neighbourhood of the seam moves like the music: compare the average step of the last
        // and first 32 samples with the seam step.
        double around = 0.0;
        for (size_t i = 1; i < 32; ++i) {
            around += std::abs(d.samples[2 * i + ch] - d.samples[2 * (i - 1) + ch]);
            around += std::abs(d.samples[2 * (frames - i) + ch] - d.samples[2 * (frames - i - 1) + ch]);
        }
        around /= 62.0;
        EXPECT_LE(seam, std::max(4.0 * around, 64.0)) << tune.file << " channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTunes, Music, ::testing::ValuesIn(kTunes));

}  // namespace
