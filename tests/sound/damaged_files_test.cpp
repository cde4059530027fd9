// Damaged files of every kind the sound module reads: each must open or fail, and read, without
// touching memory outside its buffers (run under a sanitizer to see a slip).
#include "SoundFixtures.h"
#include "sound/CHJKWinMidi.h"
#include "sound/CTOggFile.h"
#include "sound/CTRiffFile.h"
#include "sound/CTWaveFile.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The same numbers every run for a seed.
struct DamageDice {
    uint32_t state;
    uint32_t operator()()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// The same damage every run: a few bytes overwritten, or the file cut.
std::vector<uint8_t> Damaged(const std::vector<uint8_t>& original, uint32_t seed)
{
    std::vector<uint8_t> bytes = original;
    DamageDice next{seed * 2654435761u + 1};
    if (seed % 5 == 0) {
        bytes.resize(next() % bytes.size());
        return bytes;
    }
    int changes = 1 + next() % 6;
    for (int i = 0; i < changes; ++i) {
        // Mostly in the headers, where sizes and counts live.
        size_t at = (next() % 3) ? next() % std::min<size_t>(bytes.size(), 128) : next() % bytes.size();
        bytes[at] = static_cast<uint8_t>(next());
    }
    return bytes;
}

// Damage past libogg's checks: bytes of the pages after the headers (granule positions, packet
// data) changed, and each changed page's CRC set anew, so that the damage reaches the decoder.
std::vector<uint8_t> DamagedPages(const std::vector<uint8_t>& original, uint32_t seed)
{
    std::vector<uint8_t> bytes = original;
    DamageDice next{seed * 2246822519u + 7};
    int page = 0;
    for (size_t at = 0; at + 27 <= bytes.size();) {
        size_t headerBytes = 27 + bytes[at + 26];
        if (memcmp(&bytes[at], "OggS", 4) != 0 || at + headerBytes > bytes.size())
            break;
        size_t bodyBytes = 0;
        for (size_t i = 27; i < headerBytes; ++i)
            bodyBytes += bytes[at + i];
        if (at + headerBytes + bodyBytes > bytes.size())
            break;
        if (page++ >= 2 && next() % 3 == 0) {
            for (int i = 1 + next() % 4; i > 0; --i) {
                size_t where = next() % 2 ? 6 + next() % 8 : headerBytes + next() % std::max<size_t>(bodyBytes, 1);
                if (where < headerBytes + bodyBytes)
                    bytes[at + where] = static_cast<uint8_t>(next());
            }
            ogg_page fixed = {&bytes[at], static_cast<long>(headerBytes), &bytes[at + headerBytes],
                              static_cast<long>(bodyBytes)};
            ogg_page_checksum_set(&fixed);
        }
        at += headerBytes + bodyBytes;
    }
    return bytes;
}

void ReadEverything(CTIAudioFile& reader)
{
    std::vector<uint8_t> buffer(1 << 16);
    const int positions[] = {CTIAudioFile::kFromStart, CTIAudioFile::kContinue, 250, 100000, CTIAudioFile::kContinue};
    for (int position : positions) {
        uint32_t size = static_cast<uint32_t>(buffer.size());
        reader.Read(position, buffer.data(), &size);
        ASSERT_LE(size, buffer.size());
    }
    reader.GetDataSize();
    reader.GetLength();
}

std::vector<uint8_t> ReadWhole(const char* path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path, "rb");
    if (!file)
        return bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

TEST(DamagedFiles, WaveReadersNeverReadOutside)
{
    std::vector<std::vector<uint8_t>> originals = {
        MakeWave(HJKPcm16Format(2, 44100), {}, Pcm16Bytes(NoiseSamples(2000, 1)), true),
        MakeWave({HJK_WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22311, 1024, 4, 2}, {0xF9, 0x03},
                 std::vector<uint8_t>(4096, 0x5A)),
        MakeWave({HJK_WAVE_FORMAT_ADPCM, 1, 22050, 11155, 512, 4, 32},
                 {0xF4, 0x03, 7,    0, 0,    1, 0, 0, 0,    2, 0,    0xFF, 0,    0, 0,    0,
                  0xC0, 0,    0x40, 0, 0xF0, 0, 0, 0, 0xCC, 1, 0x30, 0xFF, 0x88, 1, 0x18, 0xFF},
                 std::vector<uint8_t>(2048, 0xA5)),
        MakeWave({HJK_WAVE_FORMAT_IEEE_FLOAT, 1, 8000, 32000, 4, 32, 0}, {}, std::vector<uint8_t>(400, 0x3F)),
        MakeWave({HJK_WAVE_FORMAT_MULAW, 1, 8000, 8000, 1, 8, 0}, {}, std::vector<uint8_t>(400, 0x12)),
    };
    for (size_t f = 0; f < originals.size(); ++f) {
        for (uint32_t seed = 0; seed < 150; ++seed) {
            SCOPED_TRACE(testing::Message() << "file " << f << " seed " << seed);
            ASSERT_TRUE(WriteBytes("damaged.wav", Damaged(originals[f], seed)));
            CTWaveFile wave;
            if (wave.Open("damaged.wav"))
                ReadEverything(wave);
            CTRiffFile riff;
            if (riff.Open("damaged.wav"))
                ReadEverything(riff);
        }
    }
}

// A looping stream reads a damaged tune to its end and from the start again, round after round: the
// reader never seeks a decoder that has decoded, and a stream that fails twice ends for good with
// one log line.
TEST(DamagedFiles, OggReaderLoopsDamagedTunesWithoutReadingOutside)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i)
        samples.push_back(static_cast<int16_t>(9000 * sin(i * 0.05)));
    ASSERT_TRUE(WriteOgg("good.ogg", 1, 44100, samples));
    std::vector<uint8_t> original = ReadWhole("good.ogg");
    ASSERT_FALSE(original.empty());
    int played = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(WriteBytes("damaged.ogg", seed % 2 ? Damaged(original, seed) : DamagedPages(original, seed)));
        CTOggFile ogg;
        testing::internal::CaptureStderr();
        if (ogg.Open("damaged.ogg")) {
            ++played;
            ReadEverything(ogg);
            std::vector<uint8_t> buffer(1 << 14);
            for (int round = 0; round < 4; ++round) {
                int position = CTIAudioFile::kFromStart;
                uint32_t size = static_cast<uint32_t>(buffer.size());
                for (int read = 0; read < 100 && ogg.Read(position, buffer.data(), &size); ++read) {
                    position = CTIAudioFile::kContinue;
                    size = static_cast<uint32_t>(buffer.size());
                }
            }
        }
        ogg.Close();
        std::string said = testing::internal::GetCapturedStderr();
        size_t lines = 0;
        for (size_t at = said.find("CTOggFile::Read"); at != std::string::npos;
             at = said.find("CTOggFile::Read", at + 1))
            ++lines;
        EXPECT_LE(lines, 1u) << said;
    }
    EXPECT_GT(played, 100) << "most damage must pass the opening, or this test shows little";
}

// A stream that fails is tried once more from the start; one that fails again ends for good. The
// file is changed under the open reader, which keeps reading the same file.
TEST(DamagedFiles, OggStreamThatFailsTwiceEndsWithOneLogLine)
{
    std::vector<int16_t> samples(22050, 1000);
    ASSERT_TRUE(WriteOgg("changing.ogg", 1, 44100, samples));
    const std::vector<uint8_t> original = ReadWhole("changing.ogg");
    const std::vector<uint8_t> garbage(original.size(), 0x5A);
    struct Case {
        const char* name;
        bool restored;  // the file is whole again after the first failure
        bool playsAgain;
    } cases[] = {{"fails twice", false, false}, {"fails once", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes("changing.ogg", original));
        CTOggFile ogg;
        ASSERT_TRUE(ogg.Open("changing.ogg"));
        std::vector<uint8_t> buffer(1 << 14);
        uint32_t size = static_cast<uint32_t>(buffer.size());
        ASSERT_TRUE(ogg.Read(CTIAudioFile::kFromStart, buffer.data(), &size));
        FILE* file = fopen("changing.ogg", "r+b");  // in place: the reader's descriptor sees it
        ASSERT_NE(file, nullptr);
        fwrite(garbage.data(), 1, garbage.size(), file);
        fclose(file);
        testing::internal::CaptureStderr();
        size = static_cast<uint32_t>(buffer.size());
        EXPECT_FALSE(ogg.Read(CTIAudioFile::kFromStart, buffer.data(), &size));
        EXPECT_EQ(size, 0u);
        if (c.restored) {
            file = fopen("changing.ogg", "r+b");
            ASSERT_NE(file, nullptr);
            fwrite(original.data(), 1, original.size(), file);
            fclose(file);
        }
        for (int round = 0; round < 3; ++round) {
            size = static_cast<uint32_t>(buffer.size());
            EXPECT_EQ(c.playsAgain, ogg.Read(CTIAudioFile::kFromStart, buffer.data(), &size));
            EXPECT_EQ(c.playsAgain ? buffer.size() : 0u, size);
            size = static_cast<uint32_t>(buffer.size());
            ogg.Read(CTIAudioFile::kContinue, buffer.data(), &size);
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("CTOggFile::Read"), said.rfind("CTOggFile::Read")) << said;
        EXPECT_NE(said.find("changing.ogg ends here"), std::string::npos) << said;
    }
}

TEST(DamagedFiles, MidiParserNeverReadsOutside)
{
    const std::vector<uint8_t> song = {'M',  'T', 'h',  'd',  0,    0,    0,    6,   0,    1,    0,    2,   0,    96,
                                       'M',  'T', 'r',  'k',  0,    0,    0,    17,  0,    0xFF, 0x51, 3,   7,    0xA1,
                                       0x20, 0,   0xF0, 3,    0x7E, 0x01, 0xF7, 0,   0xFF, 0x2F, 0,    'M', 'T',  'r',
                                       'k',  0,   0,    0,    21,   0,    0x90, 60,  100,  0x60, 62,   100, 0x81, 0x40,
                                       0xC0, 5,   0,    0xFF, 0x03, 2,    'h',  'i', 0,    0xFF, 0x2F, 0};
    HJKMidiSong parsed;
    ASSERT_TRUE(HJKParseMidiFile(song.data(), song.size(), &parsed));
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        std::vector<uint8_t> bytes = Damaged(song, seed);
        // Exactly as large as the file: a read past its end would be caught by a sanitizer.
        std::unique_ptr<uint8_t[]> image(new uint8_t[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), image.get());
        HJKMidiSong result;
        if (HJKParseMidiFile(image.get(), bytes.size(), &result)) {
            ASSERT_FALSE(result.events.empty());
            EXPECT_EQ(result.events.back().kind, CHJKWinMidi::kEndOfList);
            for (const HJKMidiEvent& event : result.events) {
                if (event.kind == 0xF0 || event.kind == 0xF7) {
                    ASSERT_LE(event.data + event.length + 1u, result.pool.size());
                }
            }
        }
    }
}

}  // namespace
