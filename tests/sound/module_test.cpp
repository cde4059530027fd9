#include "SoundFixtures.h"
#include "sound/CHJKWinDirectSound7.h"
#include "sound/CTWaveFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

const int kFramesPerStep = 441;  // 10 ms at the output rate
const int kMsPerStep = 10;

// The module rendered by hand against a clock moved by hand: one step is an Update, 10 ms of output,
// and 10 ms on the clock.
class SoundModule : public testing::Test {
protected:
    void SetUp() override
    {
        HJKSoundOptions options;
        options.clock = &clock;
        options.deviceOutput = false;
        options.soundFont = "no_such_soundfont.sf2";
        sound = new CHJKWinDirectSound7(options);
        ASSERT_TRUE(sound->Initialize(&app));
    }
    void TearDown() override
    {
        EXPECT_TRUE(sound->Finalize());
        delete sound;
    }

    // Runs `steps` frames, appending the output (left channel as 16-bit values, both channels kept).
    void Run(int steps, std::vector<int16_t>* left = nullptr, std::vector<int16_t>* right = nullptr)
    {
        std::vector<float> out(2 * kFramesPerStep);
        for (int s = 0; s < steps; ++s) {
            sound->BeginFrame();
            sound->EndFrame();
            sound->GetMixer()->Render(out.data(), kFramesPerStep);
            clock.Advance(kMsPerStep);
            for (int i = 0; i < kFramesPerStep; ++i) {
                if (left)
                    left->push_back(ToPcm16(out[2 * i]));
                if (right)
                    right->push_back(ToPcm16(out[2 * i + 1]));
            }
        }
    }

    static std::vector<int16_t> Channel(const std::vector<int16_t>& interleaved, int channel)
    {
        std::vector<int16_t> samples;
        for (size_t i = channel; i < interleaved.size(); i += 2)
            samples.push_back(interleaved[i]);
        return samples;
    }

    // First index where the two differ over the length of `expected`, or -1.
    static long FirstDifference(const std::vector<int16_t>& got, const std::vector<int16_t>& expected,
                                size_t offset = 0)
    {
        for (size_t i = 0; i < expected.size(); ++i) {
            if (offset + i >= got.size() || got[offset + i] != expected[i])
                return static_cast<long>(i);
        }
        return -1;
    }

    FakeClock clock;
    FakeApp app;
    CHJKWinDirectSound7* sound = nullptr;
};

TEST_F(SoundModule, StaticSoundPlaysOnceAndStaysInStatePlaying)
{
    std::vector<int16_t> samples = NoiseSamples(2 * 4410, 3);  // 0.1 s stereo
    ASSERT_TRUE(WritePcm16Wave("effect.wav", 2, 44100, samples));
    ASSERT_TRUE(sound->Load(0, "effect.wav", false));
    EXPECT_STREQ(sound->GetFileName(0), "effect.wav");
    EXPECT_EQ(sound->GetState(0), 0);
    EXPECT_TRUE(sound->Play(0, false));
    std::vector<int16_t> left, right;
    Run(20, &left, &right);
    EXPECT_EQ(FirstDifference(left, Channel(samples, 0)), -1);
    EXPECT_EQ(FirstDifference(right, Channel(samples, 1)), -1);
    for (size_t i = 4410; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(sound->GetState(0), 2);  // the buffer stopped by itself
}

TEST_F(SoundModule, LoopingStaticSoundRepeats)
{
    std::vector<int16_t> samples = NoiseSamples(2 * 1000, 4);
    ASSERT_TRUE(WritePcm16Wave("loop.wav", 2, 44100, samples));
    ASSERT_TRUE(sound->Load(1, "loop.wav", false));
    sound->Play(1, true);
    std::vector<int16_t> left;
    Run(10, &left);
    std::vector<int16_t> expected = Channel(samples, 0);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], expected[i % 1000]) << i;
    EXPECT_EQ(sound->GetState(1), 2);
    EXPECT_TRUE(sound->Stop(1));
    EXPECT_EQ(sound->GetState(1), 0);
}

TEST_F(SoundModule, VolumeIsPercentOfAHundredDecibels)
{
    ASSERT_TRUE(WritePcm16Wave("level.wav", 1, 44100, std::vector<int16_t>(441, 20000)));
    ASSERT_TRUE(sound->Load(2, "level.wav", false));
    EXPECT_EQ(sound->GetVolume(2), 100);
    EXPECT_TRUE(sound->SetVolume(2, 90));
    EXPECT_EQ(sound->GetVolume(2), 90);
    sound->Play(2, false);
    std::vector<float> out(2);
    sound->GetMixer()->Render(out.data(), 1);
    EXPECT_NEAR(out[0] / (20000 / 32768.0f), 0.316228, 1e-4);  // -10 dB
    EXPECT_NEAR(out[1] / (20000 / 32768.0f), 0.316228, 1e-4);

    struct Case {
        int percent, volume;
    };
    for (Case c : {Case{150, 100}, Case{-5, 0}, Case{0, 0}, Case{55, 55}}) {
        EXPECT_TRUE(sound->SetVolume(2, c.percent));
        EXPECT_EQ(sound->GetVolume(2), c.volume) << c.percent;
    }
    // Empty slots: neutral values.
    EXPECT_TRUE(sound->SetVolume(9, 10));
    EXPECT_EQ(sound->GetVolume(9), 100);
    EXPECT_EQ(sound->GetPan(9), 0);
    EXPECT_EQ(sound->GetFrequency(9), 0);
    EXPECT_EQ(sound->GetFileName(9), nullptr);
    EXPECT_EQ(sound->GetPosition(9), 0);
    EXPECT_FALSE(sound->SetPosition(9, 100));
}

TEST_F(SoundModule, PanAndFrequencyReachTheBuffer)
{
    ASSERT_TRUE(WritePcm16Wave("pan.wav", 1, 22050, std::vector<int16_t>(441, 16384)));
    ASSERT_TRUE(sound->Load(2, "pan.wav", false));
    EXPECT_EQ(sound->GetFrequency(2), 22050);
    EXPECT_TRUE(sound->SetPan(2, -20000));  // clamped
    EXPECT_EQ(sound->GetPan(2), -10000);
    EXPECT_TRUE(sound->SetPan(2, 600));
    EXPECT_EQ(sound->GetPan(2), 600);
    sound->SetFrequency(2, 44100);
    EXPECT_EQ(sound->GetFrequency(2), 44100);
    sound->Play(2, false);
    std::vector<float> out(2);
    sound->GetMixer()->Render(out.data(), 1);
    EXPECT_NEAR(out[0], 0.5 * 0.501187, 1e-4);  // left -6 dB
    EXPECT_NEAR(out[1], 0.5, 1e-4);
}

TEST_F(SoundModule, SetPositionOnStaticSoundSeeksToWholeSeconds)
{
    std::vector<int16_t> samples = NoiseSamples(2 * 44100 * 3, 6);
    ASSERT_TRUE(WritePcm16Wave("three.wav", 2, 44100, samples));
    ASSERT_TRUE(sound->Load(3, "three.wav", false));
    sound->Play(3, false);
    EXPECT_TRUE(sound->SetPosition(3, 1999));
    // Bytes per millisecond truncated: 176400 / 176.
    EXPECT_EQ(sound->GetPosition(3), 176400 / 176);
    std::vector<int16_t> left;
    Run(1, &left);
    std::vector<int16_t> expected = Channel(samples, 0);
    EXPECT_EQ(FirstDifference(left, std::vector<int16_t>(expected.begin() + 44100, expected.begin() + 44100 + 441)),
              -1);
}

TEST_F(SoundModule, PlayTwiceInOneFrameIsRefusedUntilTheNextFrame)
{
    std::vector<int16_t> samples = NoiseSamples(44100, 7);
    ASSERT_TRUE(WritePcm16Wave("twice.wav", 1, 44100, samples));
    ASSERT_TRUE(sound->Load(4, "twice.wav", false));
    sound->BeginFrame();
    EXPECT_TRUE(sound->Play(4, false));
    EXPECT_FALSE(sound->Play(4, false));
    EXPECT_TRUE(sound->Play(5, false));  // an empty slot: true
    std::vector<int16_t> left;
    Run(3, &left);  // Run's frames begin with BeginFrame
    sound->BeginFrame();
    EXPECT_TRUE(sound->Play(4, false));  // restarts from the beginning
    std::vector<float> out(2);
    sound->GetMixer()->Render(out.data(), 1);
    EXPECT_EQ(ToPcm16(out[0]), samples[0]);
    EXPECT_FALSE(sound->Play(-1, false));
    EXPECT_FALSE(sound->Play(256, false));
}

TEST_F(SoundModule, PauseAndResumeStaticSound)
{
    std::vector<int16_t> samples = NoiseSamples(44100, 8);
    ASSERT_TRUE(WritePcm16Wave("pause.wav", 1, 44100, samples));
    ASSERT_TRUE(sound->Load(6, "pause.wav", false));
    EXPECT_FALSE(sound->Pause(6));  // not playing
    sound->Play(6, false);
    std::vector<int16_t> before, during, after;
    Run(30, &before);
    EXPECT_TRUE(sound->Pause(6));
    EXPECT_EQ(sound->GetState(6), 1);
    EXPECT_EQ(sound->GetPosition(6), 30 * 441 * 2 / 88);
    Run(20, &during);
    for (int16_t v : during)
        ASSERT_EQ(v, 0);
    EXPECT_FALSE(sound->Pause(6));
    EXPECT_TRUE(sound->Resume(6));
    EXPECT_FALSE(sound->Resume(6));
    EXPECT_EQ(sound->GetState(6), 2);
    Run(10, &after);
    before.insert(before.end(), after.begin(), after.end());
    EXPECT_EQ(FirstDifference(before, std::vector<int16_t>(samples.begin(), samples.begin() + 40 * 441)), -1);
}

TEST_F(SoundModule, AllSlotOperations)
{
    ASSERT_TRUE(WritePcm16Wave("a.wav", 1, 44100, NoiseSamples(4410, 21)));
    ASSERT_TRUE(sound->Load(0, "a.wav", false));
    ASSERT_TRUE(sound->Load(255, "a.wav", false));
    sound->Play(0, true);
    sound->Play(255, true);
    Run(2);
    EXPECT_TRUE(sound->PauseAll());
    EXPECT_EQ(sound->GetState(0), 1);
    EXPECT_EQ(sound->GetState(255), 1);
    EXPECT_TRUE(sound->ResumeAll());
    EXPECT_EQ(sound->GetState(0), 2);
    EXPECT_EQ(sound->GetState(255), 2);
    EXPECT_TRUE(sound->StopAll());
    EXPECT_EQ(sound->GetState(0), 0);
    std::vector<int16_t> left;
    Run(1, &left);
    for (int16_t v : left)
        ASSERT_EQ(v, 0);
    EXPECT_TRUE(sound->ReleaseAll());
    EXPECT_EQ(sound->GetFileName(0), nullptr);
    EXPECT_EQ(sound->GetFileName(255), nullptr);
    // Slot numbers out of range are refused, not followed.
    EXPECT_TRUE(sound->Stop(-1));
    EXPECT_FALSE(sound->Pause(256));
    EXPECT_FALSE(sound->Resume(1000));
    EXPECT_FALSE(sound->Release(-5));
    EXPECT_EQ(sound->GetVolume(300), 100);
    EXPECT_EQ(sound->GetPosition(-1), 0);
}

TEST_F(SoundModule, LoadFailuresAndUnknownExtensions)
{
    ASSERT_TRUE(WritePcm16Wave("ok.wav", 1, 44100, std::vector<int16_t>(100, 1)));
    ASSERT_TRUE(WriteBytes("empty.wav", MakeWave(HJKPcm16Format(1, 44100), {}, {})));
    ASSERT_TRUE(WriteBytes("broken.wav", {'R', 'I', 'F', 'F'}));
    ASSERT_TRUE(WriteBytes("song.Mid", {1, 2, 3}));

    EXPECT_FALSE(sound->Load(-1, "ok.wav", false));
    EXPECT_FALSE(sound->Load(256, "ok.wav", false));
    EXPECT_FALSE(sound->Load(10, "missing.wav", false));
    EXPECT_FALSE(sound->Load(10, "broken.wav", false));
    EXPECT_FALSE(sound->Load(10, "empty.wav", false));  // nothing to play
    EXPECT_FALSE(sound->Release(10));
    // Unknown formats are not errors: the slot stays empty.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(sound->Load(11, "music.mp3", false));
    EXPECT_TRUE(sound->Load(12, "song.Mid", false));             // only "mid" and "MID" go to the MIDI player
    EXPECT_TRUE(sound->Load(13, "dir.wav/noextension", false));  // no '.' in the last nine: "extension"
    EXPECT_TRUE(sound->Load(14, "a.wavfile_wav", false));        // last nine have no '.'
    std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, "SOUND:Unknown format.\nSOUND:Unknown format.\nSOUND:Unknown format.\nSOUND:Unknown format.\n");
    for (int slot = 11; slot <= 14; ++slot) {
        EXPECT_FALSE(sound->Release(slot)) << slot;
        EXPECT_EQ(sound->GetFileName(slot), nullptr);
    }
    // Extensions are found case-insensitively; a reload replaces the slot.
    ASSERT_TRUE(WritePcm16Wave("UPPER.WAV", 1, 44100, std::vector<int16_t>(100, 1)));
    EXPECT_TRUE(sound->Load(15, "ok.wav", false));
    EXPECT_TRUE(sound->Load(15, "UPPER.WAV", false));
    EXPECT_STREQ(sound->GetFileName(15), "UPPER.WAV");
    EXPECT_TRUE(sound->Release(15));
    EXPECT_FALSE(sound->Release(15));
}

// Effects whose size comes from a header: a sparse file holding a valid header and the claimed data.
// Above the file limit of WAV files it is refused unread; below it, above what one sampled sound may
// take, it fails as a damaged file does, and the room it would take stays free.
TEST_F(SoundModule, EffectsLargerThanASoundMayBeAreRefused)
{
    struct Case {
        const char* name;
        uint32_t dataBytes;
        bool loads;
    } cases[] = {{"huge.wav", 255u << 20, false},
                 {"long.wav", 17u << 20, false},
                 {"most.wav", CHJKMixer::kMaxBufferBytes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> header = MakeWave(HJKPcm16Format(2, 44100), {}, {});
        header[40] = c.dataBytes & 0xFF;
        header[41] = c.dataBytes >> 8 & 0xFF;
        header[42] = c.dataBytes >> 16 & 0xFF;
        header[43] = c.dataBytes >> 24 & 0xFF;
        ASSERT_TRUE(WriteBytes(c.name, header));
        ASSERT_EQ(0, truncate(c.name, static_cast<off_t>(header.size()) + c.dataBytes));
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.loads, sound->Load(20, c.name, false));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.loads, said.find("cannot be loaded") == std::string::npos) << said;
        sound->Release(20);
    }
    // Every slot of effects at the most one may take: the total runs out, the first ones stay.
    ASSERT_TRUE(sound->Load(21, "most.wav", false));
    testing::internal::CaptureStderr();
    int loaded = 1;
    for (int slot = 22; slot < 40; ++slot)
        loaded += sound->Load(slot, "most.wav", false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<int>(CHJKMixer::kMaxTotalBytes / CHJKMixer::kMaxBufferBytes), loaded);
    EXPECT_STREQ("most.wav", sound->GetFileName(21));
}

TEST_F(SoundModule, EffectsLoadFromBackslashDataPaths)
{
    mkdir("data", 0755);
    mkdir("data/sound", 0755);
    ASSERT_TRUE(WritePcm16Wave("data/sound/fire.wav", 1, 44100, std::vector<int16_t>(100, 7)));
    EXPECT_TRUE(sound->Load(1, "data\\sound\\fire.wav", false));
    EXPECT_STREQ(sound->GetFileName(1), "data\\sound\\fire.wav");
}

TEST_F(SoundModule, MidiFilesFailCleanlyWithoutASynthesizer)
{
    // Track with one note; the module was started without a SoundFont.
    const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0, 0,    1,    0,
                                       96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    ASSERT_TRUE(WriteBytes("tune.mid", midi));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sound->Load(20, "tune.mid", false));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sound->Release(20));
    EXPECT_TRUE(sound->Play(20, false));  // empty slot
    EXPECT_EQ(sound->GetState(20), 0);
    // Sampled sounds are unaffected.
    ASSERT_TRUE(WritePcm16Wave("still.wav", 1, 44100, std::vector<int16_t>(100, 1)));
    EXPECT_TRUE(sound->Load(21, "still.wav", false));
}

// With the system's SoundFont: slots whose names end in "mid" or "MID" belong to the MIDI player.
TEST(SoundModuleMidi, MidiSlotsPlayThroughTheSynthesizer)
{
    FakeClock clock;
    FakeApp app;
    HJKSoundOptions options;
    options.clock = &clock;
    options.deviceOutput = false;
    CHJKWinDirectSound7 sound(options);
    ASSERT_TRUE(sound.Initialize(&app));
    // Program 0, a long note at tick 0; end of track after four quarter notes.
    const std::vector<uint8_t> midi = {'M',  'T', 'h', 'd',  0,    0,    0,  6, 0,  0,    0,    1, 0,
                                       96,   'M', 'T', 'r',  'k',  0,    0,  0, 16, 0,    0xC0, 0, 0,
                                       0x90, 60,  110, 0x83, 0x00, 0x80, 60, 0, 0,  0xFF, 0x2F, 0};
    ASSERT_TRUE(WriteBytes("tune.MID", midi));
    EXPECT_TRUE(sound.Load(40, "tune.MID", false));
    EXPECT_EQ(sound.GetFileName(40), nullptr);
    EXPECT_EQ(sound.GetVolume(40), 100);
    EXPECT_FALSE(sound.SetPosition(40, 100));
    EXPECT_TRUE(sound.Play(40, false));
    EXPECT_EQ(sound.GetState(40), 2);
    clock.Advance(20);
    // The player's timer thread sends the note within a few periods.
    std::vector<float> out(2 * 441);
    float peak = 0.0f;
    for (int i = 0; i < 200 && peak < 0.01f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sound.GetMixer()->Render(out.data(), 441);
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_TRUE(sound.Pause(40));
    EXPECT_EQ(sound.GetState(40), 1);
    EXPECT_TRUE(sound.Resume(40));
    EXPECT_TRUE(sound.Stop(40));
    EXPECT_EQ(sound.GetState(40), 0);
    EXPECT_TRUE(sound.Release(40));
    EXPECT_FALSE(sound.Release(40));
    EXPECT_TRUE(sound.Finalize());
}

TEST_F(SoundModule, RegisteredFormatsAndDirectory)
{
    CTWaveFile prototype;
    EXPECT_TRUE(sound->RegisterAudioFormat("snd", &prototype));  // the caller keeps its prototype
    ASSERT_TRUE(WritePcm16Wave("custom.snd", 1, 44100, std::vector<int16_t>(100, 1)));
    EXPECT_TRUE(sound->Load(30, "custom.snd", false));
    EXPECT_STREQ(sound->GetFileName(30), "custom.snd");
    EXPECT_FALSE(sound->RegisterAudioFormat("x", nullptr));
    EXPECT_EQ(sound->SetDirectory(std::string(400, 'd').c_str()), 0);
}

TEST_F(SoundModule, InitializeTwiceFailsAndNeedsAnApplication)
{
    EXPECT_FALSE(sound->Initialize(&app));
    CHJKWinDirectSound7 other(HJKSoundOptions{&clock, false, "no_such_soundfont.sf2"});
    EXPECT_FALSE(other.Initialize(nullptr));
    EXPECT_TRUE(other.SecondInitialize());
    EXPECT_FALSE(other.OnIdle());
}

// ---- streams ----

// Sound effects whose RIFF size field was written before the audio was known play whole, loaded
// whole and streamed.
TEST_F(SoundModule, WavesWithAShortRiffSizePlayWhole)
{
    const std::vector<int16_t> samples = NoiseSamples(2 * 4410, 22);  // 0.1 s stereo
    std::vector<uint8_t> image = MakeWave(HJKPcm16Format(2, 44100), {}, Pcm16Bytes(samples));
    const uint32_t exact = static_cast<uint32_t>(image.size() - 8);
    for (uint32_t riffSize : {36u, exact - 4}) {
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "RIFF size " << riffSize << (streamed ? " streamed" : " whole"));
            for (int i = 0; i < 4; ++i)
                image[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
            ASSERT_TRUE(WriteBytes("short_riff.wav", image));
            ASSERT_TRUE(sound->Load(5, "short_riff.wav", streamed));
            ASSERT_TRUE(sound->Play(5, false));
            std::vector<int16_t> left, right;
            Run(15, &left, &right);
            EXPECT_EQ(FirstDifference(left, Channel(samples, 0)), -1);
            EXPECT_EQ(FirstDifference(right, Channel(samples, 1)), -1);
            sound->Release(5);
            Run(1);
        }
    }
}

class StreamModule : public SoundModule {
protected:
    static void SetUpTestSuite()
    {
        // 25 s and 12 s of distinct stereo samples: both longer than the ten-second ring.
        ASSERT_TRUE(WritePcm16Wave("long.wav", 2, 44100, NoiseSamples(2 * 44100 * 25, 11)));
        ASSERT_TRUE(WritePcm16Wave("twelve.wav", 2, 44100, NoiseSamples(2 * 44100 * 12, 12)));
    }
};

TEST_F(StreamModule, LongStreamPlaysInOrderAndEndsByTheClock)
{
    std::vector<int16_t> file = DecodeAll("wav", "long.wav");
    ASSERT_TRUE(sound->Load(3, "long.wav", true));
    sound->Play(3, false);
    std::vector<int16_t> left, right;
    Run(2500, &left, &right);  // 25 s
    EXPECT_EQ(FirstDifference(left, Channel(file, 0)), -1);
    EXPECT_EQ(FirstDifference(right, Channel(file, 1)), -1);
    EXPECT_EQ(sound->GetState(3), 2);
    EXPECT_EQ(sound->GetPosition(3), 25000);
    Run(1);
    EXPECT_EQ(sound->GetState(3), 0);  // the first Update at or after its duration
    std::vector<int16_t> silence;
    Run(5, &silence);
    for (int16_t v : silence)
        ASSERT_EQ(v, 0);
}

TEST_F(StreamModule, LoopingStreamStartsOverSeamlessly)
{
    std::vector<int16_t> file = Channel(DecodeAll("wav", "twelve.wav"), 0);
    ASSERT_TRUE(sound->Load(16, "twelve.wav", true));
    sound->Play(16, true);
    std::vector<int16_t> left;
    Run(3000, &left);  // 30 s: two and a half times round
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], file[i % file.size()]) << i;
    EXPECT_EQ(sound->GetState(16), 2);
}

TEST_F(StreamModule, TwoStreamsAreBothRefilled)
{
    std::vector<int16_t> first = Channel(DecodeAll("wav", "long.wav"), 0);
    std::vector<int16_t> second = Channel(DecodeAll("wav", "twelve.wav"), 1);
    ASSERT_TRUE(sound->Load(3, "long.wav", true));
    ASSERT_TRUE(sound->Load(16, "twelve.wav", true));
    sound->SetPan(3, -10000);  // long.wav left only
    sound->SetPan(16, 10000);  // twelve.wav right only
    sound->Play(3, true);
    sound->Play(16, true);
    std::vector<int16_t> left, right;
    Run(2000, &left, &right);  // 20 s: both beyond their first ring
    // Each side holds one stream plus the other attenuated by 100 dB (below one step).
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_NEAR(left[i], first[i], 1) << i;
        ASSERT_NEAR(right[i], second[i % second.size()], 1) << i;
    }
}

// Two streams in the same channels, each of half the range, for longer than their rings: their sum
// stays within full scale, so the output is exactly the sum of both files, sample for sample.
TEST_F(StreamModule, TwoStreamsMixedPassBitForBitWithinFullScale)
{
    std::vector<int16_t> first = NoiseSamples(44100 * 12, 15), second = NoiseSamples(44100 * 11, 16);
    for (int16_t& v : first)
        v /= 2;
    for (int16_t& v : second)
        v /= 2;
    ASSERT_TRUE(WritePcm16Wave("half_a.wav", 1, 44100, first));
    ASSERT_TRUE(WritePcm16Wave("half_b.wav", 1, 44100, second));
    ASSERT_TRUE(sound->Load(3, "half_a.wav", true));
    ASSERT_TRUE(sound->Load(16, "half_b.wav", true));
    sound->Play(3, true);
    sound->Play(16, true);
    std::vector<float> out(2 * kFramesPerStep);
    size_t frame = 0;
    for (int s = 0; s < 2000; ++s) {  // 20 s
        sound->BeginFrame();
        sound->EndFrame();
        sound->GetMixer()->Render(out.data(), kFramesPerStep);
        clock.Advance(kMsPerStep);
        for (int i = 0; i < kFramesPerStep; ++i, ++frame) {
            float expected = first[frame % first.size()] / 32768.0f + second[frame % second.size()] / 32768.0f;
            ASSERT_EQ(out[2 * i], expected) << frame;
            ASSERT_EQ(out[2 * i + 1], expected) << frame;
        }
    }
}

TEST_F(StreamModule, PauseAndResumeContinueWhereTheyStopped)
{
    std::vector<int16_t> file = Channel(DecodeAll("wav", "long.wav"), 0);
    ASSERT_TRUE(sound->Load(3, "long.wav", true));
    sound->Play(3, false);
    std::vector<int16_t> played, paused;
    Run(1234, &played);
    EXPECT_TRUE(sound->Pause(3));
    EXPECT_EQ(sound->GetPosition(3), 12340);
    Run(300, &paused);
    EXPECT_EQ(sound->GetPosition(3), 12340);
    for (int16_t v : paused)
        ASSERT_EQ(v, 0);
    EXPECT_TRUE(sound->Resume(3));
    Run(1266, &played);  // to the end
    EXPECT_EQ(FirstDifference(played, file), -1);
    Run(1);
    EXPECT_EQ(sound->GetState(3), 0);
}

TEST_F(StreamModule, SetPositionJumpsAndTheStreamGoesOnFromThere)
{
    std::vector<int16_t> file = Channel(DecodeAll("wav", "long.wav"), 0);
    ASSERT_TRUE(sound->Load(3, "long.wav", true));
    sound->Play(3, false);
    Run(100);
    EXPECT_TRUE(sound->SetPosition(3, 20000));
    EXPECT_EQ(sound->GetPosition(3), 20000);
    std::vector<int16_t> left;
    Run(500, &left);  // the last five seconds
    std::vector<int16_t> tail(file.begin() + 20 * 44100, file.end());
    EXPECT_EQ(FirstDifference(left, tail), -1);
    Run(1);
    EXPECT_EQ(sound->GetState(3), 0);
}

TEST_F(StreamModule, ShortStreamEndsByItsDuration)
{
    ASSERT_TRUE(WritePcm16Wave("short.wav", 2, 44100, NoiseSamples(2 * 44100 * 25 / 10, 13)));  // 2.5 s
    ASSERT_TRUE(sound->Load(3, "short.wav", true));
    sound->Play(3, false);
    Run(250);
    EXPECT_EQ(sound->GetState(3), 2);
    Run(1);
    EXPECT_EQ(sound->GetState(3), 0);
    EXPECT_TRUE(sound->Play(3, false));  // next frame: plays again from the start
    EXPECT_EQ(sound->GetPosition(3), 0);
}

TEST_F(StreamModule, LoopingStreamShorterThanTheRingRepeatsWithoutSilence)
{
    std::vector<int16_t> samples = NoiseSamples(2 * 44100 * 25 / 10, 14);  // 2.5 s
    ASSERT_TRUE(WritePcm16Wave("short_loop.wav", 2, 44100, samples));
    std::vector<int16_t> file = Channel(samples, 0);
    ASSERT_TRUE(sound->Load(3, "short_loop.wav", true));
    sound->Play(3, true);
    std::vector<int16_t> left;
    Run(1500, &left);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], file[i % file.size()]) << i;
    // A jump goes round the same way.
    EXPECT_TRUE(sound->SetPosition(3, 2000));
    left.clear();
    Run(1500, &left);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], file[(i + 2 * 44100) % file.size()]) << i;
}

// A reader of a tune one frame long that counts its returns to the start.
class BlipReader : public CTWaveFile {
public:
    bool Read(int position, void* buffer, uint32_t* size) override
    {
        if (position == kFromStart)
            ++(*starts);
        return CTWaveFile::Read(position, buffer, size);
    }
    CTIAudioFile* Create() override
    {
        BlipReader* reader = new BlipReader;
        reader->starts = starts;
        return reader;
    }
    int* starts = nullptr;
};

// Every return to the start of a tune may be a new decoder: a looping tune of one frame fills the
// ring with a bounded number of them, not one per frame of the ring.
TEST_F(StreamModule, AFillReturnsToTheStartOfAShortLoopABoundedNumberOfTimes)
{
    int starts = 0;
    BlipReader prototype;
    prototype.starts = &starts;
    ASSERT_TRUE(sound->RegisterAudioFormat("blip", &prototype));
    ASSERT_TRUE(WritePcm16Wave("one.blip", 2, 44100, {1000, -1000}));
    ASSERT_TRUE(sound->Load(3, "one.blip", true));
    starts = 0;
    sound->Play(3, true);
    EXPECT_GE(starts, 2);
    EXPECT_LE(starts, 17);
    std::vector<int16_t> left;
    Run(5, &left);
    EXPECT_EQ(1000, left[0]);
    EXPECT_EQ(1000, left[16]) << "the ring holds the tune over and over where it was filled";
}

TEST_F(StreamModule, OggStreamMatchesTheDecodedFile)
{
    std::vector<int16_t> tone;
    for (int i = 0; i < 44100 * 12; ++i) {
        int16_t v = static_cast<int16_t>(6000 * sin(i * 2 * M_PI * 330 / 44100) + 3000 * sin(i * 0.0001));
        tone.push_back(v);
        tone.push_back(static_cast<int16_t>(v / 2));
    }
    ASSERT_TRUE(WriteOgg("music.ogg", 2, 44100, tone));
    std::vector<int16_t> decoded = Channel(DecodeAll("ogg", "music.ogg"), 0);
    ASSERT_EQ(decoded.size(), 44100u * 12);
    ASSERT_TRUE(sound->Load(3, "music.ogg", true));
    sound->Play(3, true);
    std::vector<int16_t> left;
    Run(1500, &left);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], decoded[i % decoded.size()]) << i;
}

}  // namespace
