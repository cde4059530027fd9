// Files from the hostile set that once crashed the game or leaked through the sound readers. Run
// under the sanitizer build too: a leak or a stray read there fails the test binary.
#include "SoundFixtures.h"
#include "sound/CTOggFile.h"
#include "sound/CTRiffFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Hostile(const char* name)
{
    return std::string(HJK_HOSTILE_DIR) + "/" + name;
}

// What a looping stream does: reads from the start, on to the end, from the start again.
uint32_t PlayLooping(CTIAudioFile& reader, int rounds)
{
    std::vector<uint8_t> buffer(1 << 15);
    uint32_t total = 0;
    for (int round = 0; round < rounds; ++round) {
        int position = CTIAudioFile::kFromStart;
        for (int read = 0; read < 1000; ++read) {
            uint32_t size = static_cast<uint32_t>(buffer.size());
            bool more = reader.Read(position, buffer.data(), &size);
            EXPECT_LE(size, buffer.size());
            total += size;
            position = CTIAudioFile::kContinue;
            if (!more)
                break;
        }
    }
    return total;
}

// The decoder is shown the first logical stream only; what that holds plays (the crash file's first
// link decodes to nothing), round after round, without the crash or the leak the whole file causes.
TEST(HostileSoundFiles, ChainedOggWithDamagedLaterLinkPlaysItsFirstLinkOnly)
{
    for (const char* name : {"ogg-crash-after-seek-to-start.ogg", "ogg-leak-on-open.ogg"}) {
        SCOPED_TRACE(name);
        CTOggFile ogg;
        ASSERT_TRUE(ogg.Open(Hostile(name).c_str()));
        ASSERT_NE(nullptr, ogg.GetFormat());
        uint32_t once = PlayLooping(ogg, 1);
        EXPECT_EQ(3 * once, PlayLooping(ogg, 3)) << "every round from the start plays the same";
        EXPECT_LE(once, ogg.GetDataSize() + 4096);
        EXPECT_TRUE(ogg.Close());
    }
}

TEST(HostileSoundFiles, OpeningAFreshReaderTwiceLeavesNothingBehind)
{
    // The reader is reopened for every game start; a leak per open would add up (the sanitizer
    // build reports it).
    for (int i = 0; i < 20; ++i) {
        CTOggFile ogg;
        ogg.Open(Hostile("ogg-leak-on-open.ogg").c_str());
        uint32_t size = 4096;
        std::vector<uint8_t> buffer(size);
        ogg.Read(CTIAudioFile::kFromStart, buffer.data(), &size);
    }
}

// Output formats whose block size or byte rate wrap to 0 in their 16- and 32-bit fields would be
// divided by later (SIGFPE): such headers are refused when opening.
TEST(HostileSoundFiles, RiffFormatsThatWrapToZeroAreRefused)
{
    for (const char* name : {"wav-alaw-32768-channels.wav", "wav-alaw-rate-2p31.wav"}) {
        SCOPED_TRACE(name);
        CTRiffFile riff;
        EXPECT_FALSE(riff.Open(Hostile(name).c_str()));
        uint32_t size = 64;
        uint8_t buffer[64];
        EXPECT_FALSE(riff.Read(CTIAudioFile::kFromStart, buffer, &size));
        EXPECT_EQ(0u, size);
        riff.GetDataSize();
        riff.GetLength();
    }
}

}  // namespace
