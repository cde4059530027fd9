#include "SoundFixtures.h"
#include "fakes/ConstantSource.h"
#include "sound/CHJKMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A mono 16-bit buffer holding the given samples.
CHJKSoundBuffer* MonoBuffer(CHJKMixer& mixer, const std::vector<int16_t>& samples, uint32_t rate = 44100)
{
    CHJKSoundBuffer* buffer = mixer.CreateBuffer(HJKPcm16Format(1, rate), static_cast<uint32_t>(samples.size() * 2));
    if (!buffer)
        return nullptr;
    void* region = nullptr;
    uint32_t bytes = 0;
    if (buffer->Lock(0, buffer->GetSize(), &region, &bytes, nullptr, nullptr) != 0)
        return nullptr;
    memcpy(region, samples.data(), bytes);
    buffer->Unlock(region, bytes, nullptr, 0);
    return buffer;
}

std::vector<float> Render(CHJKMixer& mixer, int frames)
{
    std::vector<float> out(2 * frames, 123.0f);
    mixer.Render(out.data(), frames);
    return out;
}

TEST(Mixer, StaticBufferPlaysOnceThenStopsAtTheStart)
{
    CHJKMixer mixer;
    std::vector<int16_t> samples = NoiseSamples(100, 1);
    CHJKSoundBuffer* buffer = MonoBuffer(mixer, samples);
    ASSERT_NE(buffer, nullptr);
    buffer->Play(false);
    std::vector<float> out = Render(mixer, 150);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(ToPcm16(out[2 * i]), samples[i]) << i;
        ASSERT_EQ(ToPcm16(out[2 * i + 1]), samples[i]) << i;
    }
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ(out[2 * i], 0.0f);
    EXPECT_FALSE(buffer->IsPlaying());
    uint32_t play = 1, write = 1;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
}

TEST(Mixer, LoopingBufferWrapsAndStopKeepsThePosition)
{
    CHJKMixer mixer;
    std::vector<int16_t> samples = NoiseSamples(64, 2);
    CHJKSoundBuffer* buffer = MonoBuffer(mixer, samples);
    buffer->Play(true);
    std::vector<float> out = Render(mixer, 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ToPcm16(out[2 * i]), samples[i % 64]) << i;
    buffer->Stop();
    uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, (200 % 64) * 2u);
    out = Render(mixer, 10);
    EXPECT_EQ(out[0], 0.0f);
    buffer->Play(true);
    out = Render(mixer, 1);
    EXPECT_EQ(ToPcm16(out[0]), samples[200 % 64]);
}

TEST(Mixer, VolumeIsDecibelsAndPanAttenuatesTheOtherSide)
{
    struct Case {
        int32_t volume, pan;
        double left, right;
    };
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-1000, 0, 0.316228, 0.316228},  // -10 dB
        {-600, 0, 0.501187, 0.501187},
        {0, -600, 1.0, 0.501187},  // negative: right attenuated
        {0, 2000, 0.1, 1.0},       // positive: left attenuated
        {0, -10000, 1.0, 0.00001},
        {-10000, 0, 0.00001, 0.00001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        CHJKMixer mixer;
        CHJKSoundBuffer* buffer = MonoBuffer(mixer, std::vector<int16_t>(10, 16384));
        ASSERT_EQ(buffer->SetVolume(c.volume), 0);
        ASSERT_EQ(buffer->SetPan(c.pan), 0);
        EXPECT_EQ(buffer->GetVolume(), c.volume);
        EXPECT_EQ(buffer->GetPan(), c.pan);
        buffer->Play(false);
        std::vector<float> out = Render(mixer, 1);
        EXPECT_NEAR(out[0], 0.5 * c.left, 1e-5);
        EXPECT_NEAR(out[1], 0.5 * c.right, 1e-5);
    }
}

TEST(Mixer, OutOfRangeControlsAreRefused)
{
    CHJKMixer mixer;
    CHJKSoundBuffer* buffer = MonoBuffer(mixer, std::vector<int16_t>(10, 1), 22050);
    EXPECT_NE(buffer->SetVolume(1), 0);
    EXPECT_NE(buffer->SetVolume(-10001), 0);
    EXPECT_NE(buffer->SetPan(10001), 0);
    EXPECT_NE(buffer->SetFrequency(99), 0);
    EXPECT_NE(buffer->SetFrequency(200001), 0);
    EXPECT_EQ(buffer->GetFrequency(), 22050u);
    EXPECT_EQ(buffer->SetFrequency(44100), 0);
    EXPECT_EQ(buffer->GetFrequency(), 44100u);
    EXPECT_EQ(buffer->SetFrequency(0), 0);  // back to the format's rate
    EXPECT_EQ(buffer->GetFrequency(), 22050u);
    EXPECT_NE(buffer->SetCurrentPosition(20), 0);
}

TEST(Mixer, FrequencyResamplesToTheOutputRate)
{
    CHJKMixer mixer;
    // 22050 Hz ramp: each source frame spans two output frames, the second halfway to the next.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 50; ++i)
        ramp.push_back(static_cast<int16_t>(i * 256));
    CHJKSoundBuffer* buffer = MonoBuffer(mixer, ramp, 22050);
    buffer->Play(false);
    std::vector<float> out = Render(mixer, 100);
    for (int i = 0; i < 98; ++i)
        ASSERT_NEAR(out[2 * i] * 32768.0f, i * 128.0f, 0.01f) << i;
    EXPECT_FALSE(buffer->IsPlaying());
    // Twice the rate plays every other frame.
    buffer->SetFrequency(88200);
    buffer->Play(false);
    out = Render(mixer, 30);
    for (int i = 0; i < 25; ++i)
        ASSERT_NEAR(out[2 * i] * 32768.0f, i * 512.0f, 0.01f) << i;
    EXPECT_EQ(out[2 * 25], 0.0f);
}

TEST(Mixer, EightBitAndStereoFormats)
{
    CHJKMixer mixer;
    HJKWaveFormat format = {HJK_WAVE_FORMAT_PCM, 2, 44100, 88200, 2, 8, 0};
    CHJKSoundBuffer* buffer = mixer.CreateBuffer(format, 4);
    ASSERT_NE(buffer, nullptr);
    void* region;
    uint32_t bytes;
    ASSERT_EQ(buffer->Lock(0, 4, &region, &bytes, nullptr, nullptr), 0);
    const uint8_t data[4] = {0x80, 0xC0, 0x00, 0xFF};
    memcpy(region, data, 4);
    buffer->Unlock(region, 4, nullptr, 0);
    buffer->Play(false);
    std::vector<float> out = Render(mixer, 2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.5f);
    // Full scale reaches the output as it is.
    EXPECT_EQ(out[2], -1.0f);
    EXPECT_EQ(out[3], 127 / 128.0f);
}

TEST(Mixer, UnsupportedFormatsAreRefused)
{
    CHJKMixer mixer;
    HJKWaveFormat formats[] = {
        {HJK_WAVE_FORMAT_PCM, 2, 44100, 264600, 6, 24, 0}, {HJK_WAVE_FORMAT_PCM, 6, 44100, 529200, 12, 16, 0},
        {HJK_WAVE_FORMAT_PCM, 0, 44100, 0, 0, 16, 0},      {HJK_WAVE_FORMAT_PCM, 1, 0, 0, 2, 16, 0},
        {HJK_WAVE_FORMAT_PCM, 2, 44100, 176400, 3, 16, 0}, {HJK_WAVE_FORMAT_IMA_ADPCM, 1, 44100, 22000, 512, 4, 2},
    };
    for (const HJKWaveFormat& format : formats)
        EXPECT_EQ(mixer.CreateBuffer(format, 1024), nullptr);
    EXPECT_EQ(mixer.CreateBuffer(HJKPcm16Format(2, 44100), 0), nullptr);
    EXPECT_EQ(mixer.CreateBuffer(HJKPcm16Format(2, 44100), 0x10000000u), nullptr);  // more than a buffer may hold
}

// Sizes come from files: each buffer and all of them together are bounded, and a released buffer
// gives its room back.
TEST(Mixer, BufferSizesAreBoundedEachAndAltogether)
{
    CHJKMixer mixer;
    const HJKWaveFormat format = HJKPcm16Format(2, 44100);
    const uint32_t most = CHJKMixer::kMaxBufferBytes;
    ASSERT_EQ(0u, CHJKMixer::kMaxTotalBytes % most);
    const int fit = static_cast<int>(CHJKMixer::kMaxTotalBytes / most);
    EXPECT_EQ(nullptr, mixer.CreateBuffer(format, most + 4));
    std::vector<CHJKSoundBuffer*> buffers;
    for (int i = 0; i < fit; ++i) {
        buffers.push_back(mixer.CreateBuffer(format, most));
        ASSERT_NE(nullptr, buffers.back()) << i;
    }
    EXPECT_EQ(nullptr, mixer.CreateBuffer(format, 4)) << "all the room is taken";
    mixer.ReleaseBuffer(buffers.back());
    EXPECT_EQ(nullptr, mixer.CreateBuffer(format, most + 4));
    EXPECT_NE(nullptr, mixer.CreateBuffer(format, most));
    EXPECT_EQ(nullptr, mixer.CreateBuffer(format, 4));
}

// Written in place while the buffer is stopped, through a copy of the locked range alone while it
// plays: either way nothing is heard before Unlock publishes it, and the range wraps at the end.
TEST(Mixer, LockHandsOutTwoRegionsWhenTheRangeWraps)
{
    for (bool playingAtLock : {false, true}) {
        SCOPED_TRACE(playingAtLock ? "playing" : "stopped");
        CHJKMixer mixer;
        CHJKSoundBuffer* buffer = MonoBuffer(mixer, std::vector<int16_t>(8, 0));
        ASSERT_NE(buffer, nullptr);
        if (playingAtLock) {
            buffer->Play(true);
            Render(mixer, 8);
        }
        void *first, *second;
        uint32_t firstBytes, secondBytes;
        ASSERT_EQ(buffer->Lock(12, 8, &first, &firstBytes, &second, &secondBytes), 0);
        EXPECT_EQ(firstBytes, 4u);
        EXPECT_EQ(secondBytes, 4u);
        const int16_t values[4] = {1, 2, 3, 4};
        memcpy(first, values, 4);
        memcpy(second, values + 2, 4);
        buffer->Play(true);
        std::vector<float> out = Render(mixer, 8);
        for (float v : out)
            EXPECT_EQ(v, 0.0f);
        buffer->Unlock(first, firstBytes, second, secondBytes);
        out = Render(mixer, 8);
        const int16_t expected[8] = {3, 4, 0, 0, 0, 0, 1, 2};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(ToPcm16(out[2 * i]), expected[i]) << i;
        EXPECT_NE(buffer->Lock(16, 2, &first, &firstBytes, &second, &secondBytes), 0);
        EXPECT_NE(buffer->Lock(0, 17, &first, &firstBytes, &second, &secondBytes), 0);
    }
}

TEST(Mixer, SourcesAddToTheBuffersAndTheSumIsLimited)
{
    CHJKMixer mixer;
    ConstantSource source;
    EXPECT_EQ(mixer.AttachSource(&source), 0);
    EXPECT_EQ(mixer.AttachSource(&source), 0);  // once only
    CHJKSoundBuffer* buffer = MonoBuffer(mixer, std::vector<int16_t>(4, 16384));
    buffer->Play(false);
    std::vector<float> out = Render(mixer, 4);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_EQ(source.calls, 1);
    source.value = 2.0f;
    out = Render(mixer, 1);
    EXPECT_EQ(out[0], 1.0f);  // 2.5 turned down to full scale
    EXPECT_EQ(mixer.DetachSource(&source), 0);
    EXPECT_NE(mixer.DetachSource(&source), 0);
    Render(mixer, 1);
    EXPECT_EQ(source.calls, 2);
}

TEST(Mixer, ReleasedBuffersAreNoLongerMixed)
{
    CHJKMixer mixer;
    CHJKSoundBuffer* buffer = MonoBuffer(mixer, std::vector<int16_t>(100, 1000));
    buffer->Play(true);
    mixer.ReleaseBuffer(buffer);
    std::vector<float> out = Render(mixer, 10);
    EXPECT_EQ(out[0], 0.0f);
}

}  // namespace

namespace {

// A mix within full scale passes bit for bit, whatever the blocks it is rendered in: the loudest
// samples of both signs alone, and two buffers whose sum stays within full scale.
TEST(Limiter, MixWithinFullScalePassesBitForBit)
{
    std::vector<int16_t> loud = NoiseSamples(3000, 21);
    loud[100] = 32767;
    loud[101] = -32768;
    std::vector<int16_t> half = NoiseSamples(3000, 22), otherHalf = NoiseSamples(3000, 23);
    for (size_t i = 0; i < half.size(); ++i) {
        half[i] /= 2;
        otherHalf[i] = static_cast<int16_t>(otherHalf[i] / 2 - (i == 7 ? 1 : 0));
    }
    half[7] = 16384;  // the pair reaches 32767 there
    otherHalf[7] = 16383;
    struct Case {
        const char* mix;
        std::vector<std::vector<int16_t>> buffers;
    };
    const Case cases[] = {{"one sound at full range", {loud}}, {"two sounds summed", {half, otherHalf}}};
    for (const Case& c : cases) {
        for (int block : {1, 7, 441, 1024}) {
            SCOPED_TRACE(testing::Message() << c.mix << ", blocks of " << block);
            CHJKMixer mixer;
            for (const std::vector<int16_t>& samples : c.buffers)
                MonoBuffer(mixer, samples)->Play(false);
            std::vector<float> out;
            while (out.size() < 2 * 3000) {
                std::vector<float> part = Render(mixer, block);
                out.insert(out.end(), part.begin(), part.end());
            }
            for (size_t i = 0; i < 3000; ++i) {
                float expected = 0.0f;
                for (const std::vector<int16_t>& samples : c.buffers)
                    expected += samples[i] / 32768.0f;
                ASSERT_EQ(out[2 * i], expected) << i;
                ASSERT_EQ(out[2 * i + 1], expected) << i;
            }
        }
    }
}

// A burst above full scale well inside a block (blocks of 1000 frames), or just after the limiter's
// own parts of a long block (one block of all): the output never leaves full scale, the gain comes
// down ahead of the burst and goes back up at bounded rates (no click), rests at exactly 1 away from
// it, brings the burst to full scale and no lower, and the mix after it is exact again.
TEST(Limiter, LoudMixStaysWithinFullScaleAndTheGainMovesSmoothly)
{
    const int burstStart = 4126, burstEnd = 6000, total = 16000;
    std::vector<float> in(2 * total);
    for (int n = 0; n < total; ++n) {
        float level = n >= burstStart && n < burstEnd ? 3.0f : 0.5f;
        in[2 * n] = n % 2 ? level : -level;
        in[2 * n + 1] = -in[2 * n];
    }
    for (int block : {1000, total}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        HJKLimiter limiter;
        std::vector<float> out;
        for (int first = 0; first < total; first += block) {
            int frames = std::min(block, total - first);
            std::vector<float> part(in.begin() + 2 * first, in.begin() + 2 * (first + frames));
            limiter.Process(part.data(), frames);
            out.insert(out.end(), part.begin(), part.end());
        }
        float last = 1.0f;
        int restored = -1;
        for (int n = 0; n < total; ++n) {
            ASSERT_LE(std::fabs(out[2 * n]), 1.0f) << n;
            ASSERT_EQ(out[2 * n + 1], -out[2 * n]) << n;  // one gain for both channels
            float gain = out[2 * n] / in[2 * n];
            ASSERT_GE(gain, last - HJKLimiter::kAttackStep * 1.001f) << n;
            ASSERT_LE(gain, last + HJKLimiter::kReleaseStep * 1.001f) << n;
            if (n < burstStart - HJKLimiter::kAttackFrames) {
                ASSERT_EQ(out[2 * n], in[2 * n]) << n;
            }
            if (n >= burstStart && n < burstEnd) {
                ASSERT_NEAR(std::fabs(out[2 * n]), 1.0f, 1e-6f) << n;
            }
            if (n >= burstEnd && restored < 0 && gain == 1.0f)
                restored = n;
            last = gain;
        }
        ASSERT_GT(restored, burstEnd);
        EXPECT_LE(restored, burstEnd + HJKLimiter::kReleaseFrames);
        for (int n = restored; n < total; ++n)
            ASSERT_EQ(out[2 * n], in[2 * n]) << n;
        EXPECT_EQ(limiter.GetGain(), 1.0f);
    }
}

// Twenty loud effects starting together, rendered in the audio thread's blocks and in single frames
// (no look-ahead at all): never beyond full scale. Samples that are not finite are silence.
TEST(Limiter, PileUpOfEffectsNeverPassesFullScale)
{
    for (int block : {1024, 1}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        CHJKMixer mixer;
        for (int i = 0; i < 20; ++i) {
            CHJKSoundBuffer* buffer = MonoBuffer(mixer, NoiseSamples(4410, 30 + i));
            buffer->SetVolume(-1000);  // the game's effects: 90 %, -10 dB
            buffer->Play(false);
        }
        float peak = 0.0f;
        for (int done = 0; done < 4410; done += block) {
            for (float v : Render(mixer, block))
                peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.99f);  // turned down to full scale, not below it
    }
    HJKLimiter limiter;
    float odd[4] = {std::nanf(""), INFINITY, -INFINITY, 0.25f};
    limiter.Process(odd, 2);
    EXPECT_EQ(odd[0], 0.0f);
    EXPECT_EQ(odd[1], 0.0f);
    EXPECT_EQ(odd[2], 0.0f);
    EXPECT_EQ(odd[3], 0.25f);
}

}  // namespace
