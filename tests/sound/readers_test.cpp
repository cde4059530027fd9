/*
 * Checks the audio file readers and the registry that creates them, using small files which the
 * tests write themselves into the working directory. Images are built in memory by MakeWave,
 * WriteOgg and the byte helpers below, sometimes damaged on purpose, written to disk, and opened
 * by name. After Open a reader reports format, size and length, and Read then delivers PCM from
 * the start, from a time in milliseconds, or from where the last Read ended. The size argument of
 * Read goes in as the room in the buffer and comes back as the bytes delivered, so the tests set
 * it again before each call.
 */
#include "SoundFixtures.h"
#include "sound/CHJKWinSoundAudioClassFactory.h"
#include "sound/CTOggFile.h"
#include "sound/CTRiffFile.h"
#include "sound/CTWaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// 16-bit stereo at 44100 Hz: 4 bytes per frame and 176400 bytes per second, the figures behind the
// byte offsets and times expected below.
const HJKWaveFormat kCdFormat = HJKPcm16Format(2, 44100);

// Fills a buffer with a repeatable pattern in which a misplaced read shows up. The i * 7 part
// alone would repeat every 256 bytes; i / 251 shifts it slowly, so byte 0 is 0 but byte 256 is
// 1793 mod 256 = 1.
std::vector<uint8_t> RampBytes(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

// An extra chunk between the format and the audio must be stepped over: neither the size nor the
// first bytes read may include it.
TEST(WaveReader, OpensPcmWithListChunkBeforeData)
{
    std::vector<uint8_t> data = RampBytes(4000);
    ASSERT_TRUE(WriteBytes("list.wav", MakeWave(kCdFormat, {}, data, true)));
    CTWaveFile reader;
    ASSERT_TRUE(reader.Open("list.wav"));
    EXPECT_STREQ(reader.GetFileName(), "list.wav");
    const HJKWaveFormat* format = reader.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 44100u);
    EXPECT_EQ(format->extraSize, 0);
    EXPECT_EQ(reader.GetDataSize(), 4000u);
    // Length is in whole milliseconds, rounded down: 4000000 / 176400 gives 22.
    EXPECT_EQ(reader.GetLength(), 4000u * 1000 / 176400);

    std::vector<uint8_t> got(5000);
    uint32_t size = 1000;
    EXPECT_TRUE(reader.Read(CTIAudioFile::kFromStart, got.data(), &size));
    EXPECT_EQ(size, 1000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1000, got.begin()));
    // GetDataSize is what is still unread, not the size of the chunk: 4000 before the first Read,
    // 3000 after 1000 bytes.
    EXPECT_EQ(reader.GetDataSize(), 3000u);
    size = 5000;  // more than remains: the remainder
    // A request for more than is left still returns true here and reports the shortfall through
    // size. CTOggFile returns false in the same situation, so callers cannot use the result alone
    // to detect the end.
    EXPECT_TRUE(reader.Read(CTIAudioFile::kContinue, got.data(), &size));
    EXPECT_EQ(size, 3000u);
    EXPECT_TRUE(std::equal(data.begin() + 1000, data.end(), got.begin()));
    EXPECT_TRUE(reader.Close());
    EXPECT_EQ(reader.GetFileName(), nullptr);
}

// A position is turned into a byte offset through the bytes per second and then rounded down to a
// whole frame. 1500 ms gives 264600, already a multiple of 4; 5 ms gives 882, which becomes 880.
// Without the rounding a read could begin in the middle of a sample pair and swap or garble the
// channels.
TEST(WaveReader, PositionInMillisecondsSkipsBytesPerSecondShare)
{
    std::vector<uint8_t> data = RampBytes(176400 * 2);
    ASSERT_TRUE(WriteBytes("two_seconds.wav", MakeWave(kCdFormat, {}, data)));
    CTWaveFile reader;
    ASSERT_TRUE(reader.Open("two_seconds.wav"));
    uint8_t got[16];
    uint32_t size = sizeof got;
    ASSERT_TRUE(reader.Read(1500, got, &size));
    EXPECT_EQ(size, sizeof got);
    EXPECT_TRUE(std::equal(got, got + 16, data.begin() + 264600));
    // The remaining size is counted from the new position, so a jump changes it too: 352800 -
    // 264600 - 16 = 88184.
    EXPECT_EQ(reader.GetDataSize(), 176400u * 2 - 264600 - 16);
    // A time that is not on a frame boundary starts at the frame it falls in.
    size = 4;
    ASSERT_TRUE(reader.Read(5, got, &size));  // 882 bytes: frame 220 and a half
    EXPECT_TRUE(std::equal(got, got + 4, data.begin() + 880));
    // Back to the start.
    size = 4;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got, &size));
    EXPECT_TRUE(std::equal(got, got + 4, data.begin()));
}

// One damaged file: the name labels a failure through SCOPED_TRACE, the image is the complete file
// content.
struct BadWaveCase {
    const char* name;
    std::vector<uint8_t> image;
};

// Returns a changed copy, as the image is passed by value and the caller's original stays usable
// for the next case. It overwrites in place and never grows the image, so offset plus the number
// of bytes must lie within it.
std::vector<uint8_t> Patched(std::vector<uint8_t> image, size_t offset, std::vector<uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
    return image;
}

// Keeps the first size bytes of a copy. The size must not exceed the image's, or resize would
// append zeros instead of cutting.
std::vector<uint8_t> Truncated(std::vector<uint8_t> image, size_t size)
{
    image.resize(size);
    return image;
}

// Each case breaks one thing in an otherwise valid image, so a failure points at a single check.
// The offsets follow the plain PCM header: 12 the fmt tag, 16 its size, 22 channels, 24 rate, 28
// bytes per second, 32 block align, 36 the data tag. They hold only while MakeWave writes a
// 16-byte fmt chunk for PCM.
TEST(WaveReader, RejectsMalformedFilesWithoutReadingOutside)
{
    const std::vector<uint8_t> good = MakeWave(HJKPcm16Format(1, 8000), {}, RampBytes(200));
    HJKWaveFormat adpcm = {HJK_WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4055, 256, 4, 2};
    // The compressed image carries two extra format bytes, 0x01F9 = 505 samples per block, which
    // is (256 - 4) * 2 + 1. Here offset 36 is the extra size field, not the data tag, and one case
    // below raises it to 65535 with just those two bytes present.
    const std::vector<uint8_t> compressed = MakeWave(adpcm, {0xF9, 0x01}, RampBytes(512));
    const BadWaveCase cases[] = {
        {"not RIFF", Patched(good, 0, {'R', 'I', 'F', 'X'})},
        {"not WAVE", Patched(good, 8, {'A', 'V', 'I', ' '})},
        {"no fmt chunk", Patched(good, 12, {'f', 'm', 'x', ' '})},
        {"fmt under 16 bytes", Patched(good, 16, {12, 0, 0, 0})},
        {"no data chunk", Patched(good, 36, {'d', 'a', 't', 'x'})},
        {"zero channels", Patched(good, 22, {0, 0})},
        {"zero rate", Patched(good, 24, {0, 0, 0, 0})},
        {"zero bytes per second", Patched(good, 28, {0, 0, 0, 0})},
        {"zero block align", Patched(good, 32, {0, 0})},
        {"header only", Truncated(good, 10)},
        {"cut inside fmt", Truncated(good, 30)},
        {"empty", {}},
        {"extra size past the fmt chunk", Patched(compressed, 36, {0xFF, 0xFF})},
        {"fmt chunk size past the file", Patched(good, 16, {0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const BadWaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes("bad.wav", c.image));
        // The plain and the converting reader both get the image, since each has to refuse it on
        // its own. Both are new for each case, so no state from an earlier file can decide the
        // result.
        CTWaveFile wave;
        EXPECT_FALSE(wave.Open("bad.wav"));
        CTRiffFile riff;
        EXPECT_FALSE(riff.Open("bad.wav"));
    }
    CTWaveFile missing;
    EXPECT_FALSE(missing.Open("no_such_file.wav"));
}

TEST(WaveReader, DataChunkLongerThanTheFileIsCutToTheFile)
{
    std::vector<uint8_t> image = MakeWave(kCdFormat, {}, RampBytes(1000));
    // The size field is little-endian and its top byte stays 0, so the chunk now claims 0x00FFFFFF
    // = 16777215 bytes where 1000 exist.
    image[40] = 0xFF;  // data size far beyond the file
    image[41] = 0xFF;
    image[42] = 0xFF;
    ASSERT_TRUE(WriteBytes("long_data.wav", image));
    CTWaveFile reader;
    ASSERT_TRUE(reader.Open("long_data.wav"));
    EXPECT_EQ(reader.GetDataSize(), 1000u);
    std::vector<uint8_t> got(4000);
    uint32_t size = 4000;
    EXPECT_TRUE(reader.Read(CTIAudioFile::kFromStart, got.data(), &size));
    EXPECT_EQ(size, 1000u);
}

// 1003 bytes are 250 frames of 4 bytes and 3 left over. The reader leaves those out of the size,
// so that whatever plays the data gets whole frames.
TEST(WaveReader, PartialFrameAtTheEndIsDropped)
{
    std::vector<uint8_t> image = MakeWave(kCdFormat, {}, RampBytes(1003));
    ASSERT_TRUE(WriteBytes("odd.wav", image));
    CTWaveFile reader;
    ASSERT_TRUE(reader.Open("odd.wav"));
    EXPECT_EQ(reader.GetDataSize(), 1000u);
}

// Old tools wrote the RIFF size before the audio was known (often 36, the header alone) or a few
// bytes short; the data chunk's own size, cut only at the end of the file, decides what plays.
TEST(WaveReader, RiffSizeFieldThatDisagreesWithTheFileNeitherRefusesNorCuts)
{
    const std::vector<uint8_t> data = Pcm16Bytes(NoiseSamples(2 * 3000, 21));
    for (bool withList : {false, true}) {
        const std::vector<uint8_t> image = MakeWave(kCdFormat, {}, data, withList);
        // The RIFF size does not count its own tag and size field, hence the 8 bytes less than the
        // file.
        const uint32_t exact = static_cast<uint32_t>(image.size() - 8);
        // The values cover a header-only size, one 4 bytes short, the right one, one far past the
        // file, and zero.
        for (uint32_t riffSize : {36u, exact - 4, exact, 0xFFFFFFFFu, 0u}) {
            SCOPED_TRACE(testing::Message() << "RIFF size " << riffSize << (withList ? " with a LIST chunk" : ""));
            // Offset 4 holds the RIFF size, written lowest byte first.
            ASSERT_TRUE(
                WriteBytes("riff_size.wav",
                           Patched(image, 4,
                                   {static_cast<uint8_t>(riffSize), static_cast<uint8_t>(riffSize >> 8),
                                    static_cast<uint8_t>(riffSize >> 16), static_cast<uint8_t>(riffSize >> 24)})));
            CTWaveFile wave;
            CTRiffFile riff;
            // The casts give both list elements the same type, which the braced list needs, and
            // let one body test both readers through the interface.
            for (CTIAudioFile* reader : {static_cast<CTIAudioFile*>(&wave), static_cast<CTIAudioFile*>(&riff)}) {
                ASSERT_TRUE(reader->Open("riff_size.wav"));
                EXPECT_EQ(reader->GetDataSize(), data.size());
                // The 100 spare bytes let a reader that ran on past the data chunk show it in
                // size; a buffer of the exact length would hide that.
                std::vector<uint8_t> got(data.size() + 100);
                uint32_t size = static_cast<uint32_t>(got.size());
                EXPECT_TRUE(reader->Read(CTIAudioFile::kFromStart, got.data(), &size));
                ASSERT_EQ(size, data.size());
                EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
                EXPECT_TRUE(reader->Close());
            }
        }
    }
}

// ---- converting reader ----

TEST(RiffReader, PcmFilesPassThrough)
{
    // 2000 values are 1000 stereo frames, or 4000 bytes. The rate stays 22050: the reader converts
    // sample formats here, not sample rates.
    std::vector<int16_t> samples = NoiseSamples(2000, 5);
    ASSERT_TRUE(WritePcm16Wave("pcm.wav", 2, 22050, samples));
    CTRiffFile reader;
    ASSERT_TRUE(reader.Open("pcm.wav"));
    EXPECT_EQ(reader.GetFormat()->samplesPerSec, 22050u);
    EXPECT_EQ(reader.GetDataSize(), 4000u);
    std::vector<int16_t> got(2000);
    uint32_t size = 4000;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got.data(), &size));
    EXPECT_EQ(size, 4000u);
    EXPECT_EQ(got, samples);
}

// The converting reader describes its output, not the file: format, data size and Read all refer
// to 16-bit samples. Six 4-byte floats, 24 bytes, are therefore reported as 12. One reader object
// is closed and opened again for the three encodings, so nothing of the previous format may
// linger.
TEST(RiffReader, FloatALawAndMuLawBecome16BitPcm)
{
    std::vector<uint8_t> floats;
    // 2.0 lies beyond full scale and must be limited to 32767 rather than wrap round to a negative
    // value.
    const float values[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f};
    for (float v : values) {
        uint8_t bytes[4];
        memcpy(bytes, &v, 4);
        floats.insert(floats.end(), bytes, bytes + 4);
    }
    HJKWaveFormat floatFormat = {HJK_WAVE_FORMAT_IEEE_FLOAT, 1, 8000, 32000, 4, 32, 0};
    ASSERT_TRUE(WriteBytes("float.wav", MakeWave(floatFormat, {}, floats)));
    CTRiffFile reader;
    ASSERT_TRUE(reader.Open("float.wav"));
    EXPECT_EQ(reader.GetFormat()->bitsPerSample, 16);
    EXPECT_EQ(reader.GetFormat()->avgBytesPerSec, 16000u);
    EXPECT_EQ(reader.GetDataSize(), 12u);
    int16_t got[6];
    uint32_t size = sizeof got;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got, &size));
    ASSERT_EQ(size, 12u);
    const int16_t expected[] = {0, 16384, -16384, 32767, -32767, 32767};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], expected[i], 1) << i;
    reader.Close();

    // G.711 reference points: A-law 0xD5 and mu-law 0xFF are the smallest positive steps, 0x80 the largest.
    HJKWaveFormat alaw = {HJK_WAVE_FORMAT_ALAW, 1, 8000, 8000, 1, 8, 0};
    // Each one-byte sample becomes two bytes, so 4 bytes of file fill the 8 bytes asked for. The
    // pairs differ in the top bit alone, which is the sign: set means positive.
    ASSERT_TRUE(WriteBytes("alaw.wav", MakeWave(alaw, {}, {0xD5, 0x55, 0xAA, 0x2A})));
    ASSERT_TRUE(reader.Open("alaw.wav"));
    size = 8;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got, &size));
    ASSERT_EQ(size, 8u);
    EXPECT_EQ(got[0], 8);
    EXPECT_EQ(got[1], -8);
    EXPECT_EQ(got[2], 32256);
    EXPECT_EQ(got[3], -32256);
    reader.Close();

    HJKWaveFormat mulaw = {HJK_WAVE_FORMAT_MULAW, 1, 8000, 8000, 1, 8, 0};
    ASSERT_TRUE(WriteBytes("mulaw.wav", MakeWave(mulaw, {}, {0xFF, 0x7F, 0x80, 0x00})));
    ASSERT_TRUE(reader.Open("mulaw.wav"));
    size = 8;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got, &size));
    // Mu-law has two codes for zero, 0xFF and 0x7F, and both decode to 0. For 0x80 the inverted
    // bits give exponent 7 and mantissa 15: (15 * 8 + 132) * 128 - 132 = 32124.
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 32124);
    EXPECT_EQ(got[3], -32124);
}

// IMA ADPCM: a block starts with the first sample and step index; nibble 0 adds step/8.
TEST(RiffReader, ImaAdpcmBlocksDecode)
{
    // Mono, 36-byte blocks: 4-byte header, 32 bytes = 64 samples, 65 per block.
    // Two such blocks: first sample 100, step index 0 (step 7); the first nibble 7 adds
    // 7/8 + 7/4 + 7/2 + 7 = 0 + 1 + 3 + 7 = 11, giving 111.
    std::vector<uint8_t> data(72, 0);
    for (size_t block = 0; block < 72; block += 36) {
        data[block] = 100;
        // The low nibble of a byte is decoded first. Were the high nibble taken first, the second
        // sample would stay at 100 instead of reaching 111.
        data[block + 4] = 0x07;
    }
    HJKWaveFormat ima = {HJK_WAVE_FORMAT_IMA_ADPCM, 1, 8000, 4055, 36, 4, 2};
    data.push_back(0x11);  // part of a block: not decodable, dropped
    ASSERT_TRUE(WriteBytes("ima.wav", MakeWave(ima, {65, 0}, data)));
    CTRiffFile reader;
    ASSERT_TRUE(reader.Open("ima.wav"));
    // Two blocks of 65 samples of 2 bytes, 260 in all; the single trailing byte adds nothing.
    EXPECT_EQ(reader.GetDataSize(), 2u * 65 * 2);
    std::vector<int16_t> got(130);
    uint32_t size = 100;  // less than a block: nothing fits
    // Decoding goes by whole blocks, and one block needs 130 bytes of output. Too small a buffer
    // is no error: Read returns true with size 0, so a caller that loops until it has enough must
    // allow for that.
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got.data(), &size));
    EXPECT_EQ(size, 0u);
    size = 260;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got.data(), &size));
    ASSERT_EQ(size, 260u);
    EXPECT_EQ(got[0], 100);
    EXPECT_EQ(got[1], 111);
    // The second block begins again from the sample in its own header, whatever value the first
    // one ended on.
    EXPECT_EQ(got[65], 100);
}

TEST(RiffReader, MicrosoftAdpcmBlocksDecode)
{
    // Mono, 7-byte header + 2 bytes (4 samples): 6 samples per block. Coefficient pair 0 is (256, 0).
    std::vector<uint8_t> extra = {6, 0, 1, 0, 0, 1, 0, 0};
    // Header: predictor 0, delta 16, newer sample 10, older sample 20. The data byte 0x10 is read
    // high nibble first, unlike IMA, so nibble 1 comes before nibble 0.
    std::vector<uint8_t> block = {0, 16, 0, 10, 0, 20, 0, 0x10, 0x00};
    HJKWaveFormat ms = {HJK_WAVE_FORMAT_ADPCM, 1, 8000, 6000, 9, 4, 8};
    ASSERT_TRUE(WriteBytes("msadpcm.wav", MakeWave(ms, extra, block)));
    CTRiffFile reader;
    ASSERT_TRUE(reader.Open("msadpcm.wav"));
    EXPECT_EQ(reader.GetDataSize(), 12u);
    int16_t got[6];
    uint32_t size = sizeof got;
    ASSERT_TRUE(reader.Read(CTIAudioFile::kFromStart, got, &size));
    ASSERT_EQ(size, 12u);
    EXPECT_EQ(got[0], 20);  // sample 2 first, then sample 1
    EXPECT_EQ(got[1], 10);
    // The prediction is (10 * 256 + 20 * 0) / 256 = 10, to which nibble 1 adds one delta of 16.
    // The next nibble is 0, so it repeats the new prediction, 26.
    EXPECT_EQ(got[2], 10 + 16);  // nibble 1 with delta 16; predicted = sample1
    EXPECT_EQ(got[3], 26);       // nibble 0
}

// Files that cannot be decoded must be refused by Open, so that a caller learns of it before it
// asks for a size or allocates a buffer.
TEST(RiffReader, UnknownCompressionFailsToOpen)
{
    HJKWaveFormat mp3 = {0x55, 2, 44100, 16000, 1, 0, 0};
    ASSERT_TRUE(WriteBytes("mp3.wav", MakeWave(mp3, {}, RampBytes(100))));
    CTRiffFile reader;
    EXPECT_FALSE(reader.Open("mp3.wav"));
    // Microsoft ADPCM with a coefficient table shorter than it says.
    HJKWaveFormat ms = {HJK_WAVE_FORMAT_ADPCM, 1, 8000, 6000, 9, 4, 4};
    // The extra bytes claim 7 coefficient pairs, which would take 28 bytes, yet end right after
    // the count.
    ASSERT_TRUE(WriteBytes("msbad.wav", MakeWave(ms, {6, 0, 7, 0}, RampBytes(9))));
    EXPECT_FALSE(reader.Open("msbad.wav"));
}

// ---- Ogg Vorbis ----

class OggReader : public testing::Test {
protected:
    // Runs once for the whole suite, as encoding is slow compared with the tests; they just read
    // tone.ogg and must leave it unchanged.
    static void SetUpTestSuite()
    {
        // One second and a little of a 440 Hz tone, stereo.
        std::vector<int16_t> samples;
        // The 1234 frames past the full second are what remains after a jump to 1000 ms, which the
        // tests below count on.
        for (int i = 0; i < 44100 + 1234; ++i) {
            int16_t v = static_cast<int16_t>(8000 * sin(i * 2 * M_PI * 440 / 44100));
            samples.push_back(v);
            samples.push_back(static_cast<int16_t>(-v));
        }
        ASSERT_TRUE(WriteOgg("tone.ogg", 2, 44100, samples));
    }
};

TEST_F(OggReader, FormatSizeAndLength)
{
    CTOggFile reader;
    ASSERT_TRUE(reader.Open("tone.ogg"));
    const HJKWaveFormat* format = reader.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->formatTag, HJK_WAVE_FORMAT_PCM);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 44100u);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->blockAlign, 4);
    EXPECT_EQ(format->avgBytesPerSec, 176400u);
    // 45334 frames = 1.02798... s: the size follows the total time, truncated to whole bytes.
    EXPECT_EQ(reader.GetDataSize(), static_cast<uint32_t>(45334.0 / 44100 * 176400));
    // The size is computed through floating point seconds, so truncation may lose one byte of the
    // exact 181336.
    EXPECT_GE(reader.GetDataSize(), 45334u * 4 - 1);
    // 1027.98 ms, rounded down.
    EXPECT_EQ(reader.GetLength(), 1027u);
    EXPECT_EQ(DecodeAll("ogg", "tone.ogg").size(), 45334u * 2);
}

// A Read that cannot fill the request returns false while still delivering data, so size has to be
// looked at even on false. After the first 100000 bytes, 81336 of 181336 remain.
TEST_F(OggReader, ReadPastTheEndReturnsTheRemainderAndFalse)
{
    CTOggFile reader;
    ASSERT_TRUE(reader.Open("tone.ogg"));
    std::vector<uint8_t> buffer(400000);
    uint32_t size = 100000;
    EXPECT_TRUE(reader.Read(CTIAudioFile::kFromStart, buffer.data(), &size));
    EXPECT_EQ(size, 100000u);
    size = 400000;
    EXPECT_FALSE(reader.Read(CTIAudioFile::kContinue, buffer.data(), &size));
    EXPECT_EQ(size, 45334u * 4 - 100000);
    // From 1000 ms: the last 1234 frames.
    size = 400000;
    EXPECT_FALSE(reader.Read(1000, buffer.data(), &size));
    EXPECT_EQ(size, 1234u * 4);
    EXPECT_TRUE(reader.Close());
}

// Every return to the start and every later position is read by a new decoder from the start of the
// file, which must deliver the very bytes one read through the whole stream delivers from there.
TEST_F(OggReader, EveryPositionDeliversWhatOneReadThroughDelivers)
{
    CTOggFile reader;
    ASSERT_TRUE(reader.Open("tone.ogg"));
    std::vector<uint8_t> whole(400000);
    uint32_t wholeSize = static_cast<uint32_t>(whole.size());
    // The result is ignored because the request exceeds the stream and so returns false; the size
    // check after it tells whether everything arrived.
    reader.Read(CTIAudioFile::kFromStart, whole.data(), &wholeSize);
    ASSERT_EQ(wholeSize, 45334u * 4);
    // One reader serves the cases in turn, so the order matters: it goes back from the end,
    // forward, and back again. An offset is the time in bytes rounded down to a frame: 250 ms
    // gives 44100, and 1 ms gives 176.4, hence 176, or 44 frames.
    struct Case {
        int position;
        uint32_t offset;
    } cases[] = {{CTIAudioFile::kFromStart, 0}, {250, 44100}, {0, 0}, {1000, 176400},
                 {CTIAudioFile::kFromStart, 0}, {1, 176}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::vector<uint8_t> buffer(300000);
        uint32_t size = static_cast<uint32_t>(buffer.size());
        reader.Read(c.position, buffer.data(), &size);
        ASSERT_EQ(size, wholeSize - c.offset);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + size, whole.begin() + c.offset));
    }
    uint32_t size = 1000;
    // Running past the end must not spoil the reader, which the read from the start after it
    // confirms.
    EXPECT_FALSE(reader.Read(5000, whole.data(), &size)) << "beyond the end the stream simply ends";
    EXPECT_EQ(size, 0u);
    size = 1000;
    EXPECT_TRUE(reader.Read(CTIAudioFile::kFromStart, whole.data(), &size)) << "and plays again from the start";
    EXPECT_EQ(size, 1000u);
}

TEST(OggReaderFiles, NonVorbisAndBrokenFilesFail)
{
    // An Ogg page that carries something else, a WAV named .ogg, garbage, nothing.
    std::vector<uint8_t> notVorbis = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0,   0,   0,   0,   1,   0,   0,   0,
                                      0,   0,   0,   0,   0, 0, 0, 0, 1, 8, 'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
    ASSERT_TRUE(WriteBytes("opus.ogg", notVorbis));
    ASSERT_TRUE(WriteBytes("wave.ogg", MakeWave(kCdFormat, {}, RampBytes(64))));
    ASSERT_TRUE(WriteBytes("garbage.ogg", RampBytes(10000)));
    ASSERT_TRUE(WriteBytes("empty.ogg", {}));
    // missing.ogg is never written, so it stands for a file that does not exist.
    for (const char* name : {"opus.ogg", "wave.ogg", "garbage.ogg", "empty.ogg", "missing.ogg"}) {
        SCOPED_TRACE(name);
        CTOggFile reader;
        EXPECT_FALSE(reader.Open(name));
        // After a failed Open the reader has to remain usable: it reports no data, and Close
        // succeeds with nothing open.
        EXPECT_EQ(reader.GetDataSize(), 0u);
        EXPECT_TRUE(reader.Close());
    }
}

TEST(OggReaderFiles, TruncatedFileDeliversWhatItHas)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100 * 6; ++i)
        samples.push_back(static_cast<int16_t>(8000 * sin(i * 2 * M_PI * 440 / 44100)));
    ASSERT_TRUE(WriteOgg("six.ogg", 1, 44100, samples));
    FILE* file = fopen("six.ogg", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(1 << 22);
    // The buffer is made larger than the file is expected to be and then shrunk to the number of
    // bytes fread returned.
    bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
    fclose(file);
    // The cut falls at two thirds of the bytes, most likely inside a page. Compressed size does
    // not map exactly to time, so the bounds below are loose: more than 2 s and less than 6 s at
    // 88200 bytes per second.
    bytes.resize(bytes.size() * 2 / 3);
    ASSERT_TRUE(WriteBytes("cut.ogg", bytes));
    CTOggFile reader;
    ASSERT_TRUE(reader.Open("cut.ogg"));
    uint32_t total = reader.GetDataSize();
    EXPECT_GT(total, 88200u * 2);
    EXPECT_LT(total, 88200u * 6);
    // Room for seven seconds, more than the uncut tone, so the read has to meet the end and return
    // false.
    std::vector<uint8_t> buffer(88200 * 7);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    EXPECT_FALSE(reader.Read(CTIAudioFile::kFromStart, buffer.data(), &size));
    EXPECT_GE(size, total - 2);  // what the pages hold, the end cut off
    EXPECT_LT(size, 88200u * 6);
    // Even a damaged end must leave whole 16-bit samples.
    EXPECT_EQ(size % 2, 0u);
}

// ---- registry ----

TEST(AudioClassFactory, RegistersReplacesAndFills)
{
    // The registry maps extensions to prototypes, and Create returns nullptr for an extension it
    // does not know. What Create returns belongs to the caller, here to a unique_ptr.
    CHJKWinSoundAudioClassFactory registry;
    EXPECT_EQ(registry.Create("wav"), nullptr);
    EXPECT_TRUE(registry.Register("wav", new CTRiffFile));
    EXPECT_TRUE(registry.Register("WAV", new CTWaveFile));  // same extension, any case: replaced
    std::unique_ptr<CTIAudioFile> reader(registry.Create("Wav"));
    EXPECT_NE(dynamic_cast<CTWaveFile*>(reader.get()), nullptr);
    // Starts at 1 because the wav entry holds one place; had its replacement taken a second one,
    // the last Register of this loop would fail. The name is a temporary string gone after the
    // call, so finding x49 later depends on the registry holding its own copy.
    for (int i = 1; i < CHJKWinSoundAudioClassFactory::kMaxEntries; ++i)
        EXPECT_TRUE(registry.Register(("x" + std::to_string(i)).c_str(), new CTOggFile));
    EXPECT_FALSE(registry.Register("one_too_many", new CTOggFile));
    EXPECT_TRUE(registry.Register("x7", new CTWaveFile));  // replacing still works when full
    // Needs kMaxEntries to be at least 50, as the loop above stops at kMaxEntries - 1.
    std::unique_ptr<CTIAudioFile> last(registry.Create("x49"));
    EXPECT_NE(dynamic_cast<CTOggFile*>(last.get()), nullptr);
    EXPECT_EQ(registry.Create("mp3"), nullptr);
    EXPECT_FALSE(registry.Register(nullptr, new CTWaveFile));
}

}  // namespace
