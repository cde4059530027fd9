/*
 * Runs the sound module against real SDL audio drivers, in real time. Each test picks its driver
 * through SDL_AUDIODRIVER before Initialize, since SDL reads it when audio starts. The environment
 * belongs to the whole process, so the tests that choose another driver set it back to dummy at
 * their end. The tests also write their sound files under the working directory.
 */
#include "SoundFixtures.h"
#include "sound/CHJKWinDirectSound7.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

void WaitMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A loud 880 Hz beep of 0.3 s where the game keeps its effects.
void WriteShotEffect()
{
    // The results are ignored because the folders may remain from an earlier test; a real failure
    // shows when the file is written.
    mkdir("data", 0755);
    mkdir("data/sound", 0755);
    std::vector<int16_t> beep;
    for (int i = 0; i < 13230; ++i)
        beep.push_back(static_cast<int16_t>(20000 * sin(i * 2 * M_PI * 880 / 44100)));
    ASSERT_TRUE(WritePcm16Wave("data/sound/shot.wav", 1, 44100, beep));
}

TEST(SoundDevice, DummyDriverPlaysHeadless)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WriteShotEffect();
    ASSERT_TRUE(WritePcm16Wave("music.wav", 2, 44100, NoiseSamples(2 * 44100 * 12, 1)));
    FakeApp app;
    CHJKWinDirectSound7 sound;
    ASSERT_TRUE(sound.Initialize(&app));
    EXPECT_TRUE(sound.GetMixer()->HasDevice());
    // Backslashes on purpose: the file was written with forward slashes, so the module has to
    // translate the game's paths.
    ASSERT_TRUE(sound.Load(0, "data\\sound\\shot.wav", false));
    ASSERT_TRUE(sound.Load(3, "music.wav", true));
    EXPECT_TRUE(sound.SetVolume(0, 90));
    EXPECT_TRUE(sound.Play(0, false));
    EXPECT_TRUE(sound.Play(3, true));
    for (int frame = 0; frame < 30; ++frame) {
        sound.BeginFrame();
        sound.EndFrame();
        WaitMs(16);
    }
    // Thirty waits of at least 16 ms make 480 ms or more, which leaves some slack for the stream
    // and outlasts the 0.3 s effect checked next.
    EXPECT_GE(sound.GetPosition(3), 400);
    EXPECT_EQ(sound.GetState(0), 2);
    EXPECT_TRUE(sound.Finalize());
    EXPECT_FALSE(sound.GetMixer()->HasDevice());
    // Initialize may run again after Finalize.
    ASSERT_TRUE(sound.Initialize(&app));
    EXPECT_TRUE(sound.Finalize());
}

TEST(SoundDevice, DiskDriverWritesTheEffectAudibly)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "disk_output.raw", 1);
    // Output left by an earlier run must not satisfy the checks below.
    remove("disk_output.raw");
    WriteShotEffect();
    FakeApp app;
    HJKSoundOptions options;
    options.soundFont = "no_such_soundfont.sf2";
    CHJKWinDirectSound7 sound(options);
    ASSERT_TRUE(sound.Initialize(&app));
    ASSERT_TRUE(sound.GetMixer()->HasDevice());
    ASSERT_TRUE(sound.Load(0, "data\\sound\\shot.wav", false));
    WaitMs(100);
    EXPECT_TRUE(sound.Play(0, false));
    // Twice the beep's length, so that it is written out before Finalize closes the device.
    WaitMs(600);
    EXPECT_TRUE(sound.Finalize());
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    // Our output format: 32-bit float stereo.
    FILE* file = fopen("disk_output.raw", "rb");
    ASSERT_NE(file, nullptr);
    // Room for two seconds of stereo, then cut to what was read.
    std::vector<float> samples(44100 * 2 * 2);
    samples.resize(fread(samples.data(), sizeof(float), samples.size(), file));
    fclose(file);
    ASSERT_GT(samples.size(), 44100u);
    float peak = 0.0f;
    size_t loud = 0;
    for (float v : samples) {
        peak = std::max(peak, std::fabs(v));
        loud += std::fabs(v) > 0.3f;
    }
    EXPECT_NEAR(peak, 20000 / 32768.0f, 0.01f);
    // A sine with a peak of 0.61 is above 0.3 about two thirds of the time, so a whole beep gives
    // roughly 8900 such samples per channel.
    EXPECT_GT(loud, 2000u);  // a good part of the 0.3 s beep, not a click
}

// A driver name SDL does not know leaves the mixer without a device, yet Initialize and the stream
// calls still succeed.
TEST(SoundDevice, NoDeviceKeepsTheModuleUsable)
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    ASSERT_TRUE(WritePcm16Wave("music.wav", 2, 44100, NoiseSamples(2 * 44100 * 12, 1)));
    FakeApp app;
    HJKSoundOptions options;
    options.soundFont = "no_such_soundfont.sf2";
    CHJKWinDirectSound7 sound(options);
    EXPECT_TRUE(sound.Initialize(&app));
    EXPECT_FALSE(sound.GetMixer()->HasDevice());
    ASSERT_TRUE(sound.Load(3, "music.wav", true));
    EXPECT_TRUE(sound.Play(3, false));
    WaitMs(50);
    sound.EndFrame();
    EXPECT_GE(sound.GetPosition(3), 40);  // streams go by the clock
    EXPECT_TRUE(sound.Pause(3));
    EXPECT_TRUE(sound.Resume(3));
    EXPECT_TRUE(sound.Finalize());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
