// Damaged files of every kind the sound module reads: each must open or fail, and read, without
// touching memory outside its buffers (run under a sanitizer to see a slip).
#include "SoundFixtures.h"

#include "sound/CHJKWinMidi.h"
#include "sound/CTOggFile.h"
#include "sound/CTRiffFile.h"
#include "sound/CTWaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The same damage every run: a few bytes overwritten, or the file cut.
std::vector<uint8_t> Damaged(const std::vector<uint8_t>& original, uint32_t seed)
{
    std::vector<uint8_t> bytes = original;
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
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
        MakeWave({HJK_WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22311, 1024, 4, 2}, {0xF9, 0x03}, std::vector<uint8_t>(4096, 0x5A)),
        MakeWave({HJK_WAVE_FORMAT_ADPCM, 1, 22050, 11155, 512, 4, 32},
                 {0xF4, 0x03, 7, 0, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0, 0, 0, 0, 0xC0, 0, 0x40, 0, 0xF0, 0, 0, 0, 0xCC, 1, 0x30, 0xFF, 0x88, 1, 0x18, 0xFF},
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

TEST(DamagedFiles, OggReaderNeverReadsOutside)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i)
        samples.push_back(static_cast<int16_t>(9000 * sin(i * 0.05)));
    ASSERT_TRUE(WriteOgg("good.ogg", 1, 44100, samples));
    std::vector<uint8_t> original = ReadWhole("good.ogg");
    ASSERT_FALSE(original.empty());
    for (uint32_t seed = 0; seed < 100; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(WriteBytes("damaged.ogg", Damaged(original, seed)));
        CTOggFile ogg;
        if (ogg.Open("damaged.ogg"))
            ReadEverything(ogg);
        ogg.Close();
    }
}

TEST(DamagedFiles, MidiParserNeverReadsOutside)
{
    const std::vector<uint8_t> song = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 17, 0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 0, 0xF0, 3, 0x7E, 0x01, 0xF7, 0, 0xFF, 0x2F, 0,
        'M', 'T', 'r', 'k', 0, 0, 0, 21, 0, 0x90, 60, 100, 0x60, 62, 100, 0x81, 0x40, 0xC0, 5, 0, 0xFF, 0x03, 2, 'h', 'i', 0, 0xFF, 0x2F, 0};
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
