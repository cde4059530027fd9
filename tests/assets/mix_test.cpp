// The levels of the game's mix: the shipped effects and a stage tune, loaded and played as the game
// plays them (effects at slot volume 90, the tune at 100, each in its player's volume group), over a
// stretch of busy play: a volley every 10 frames, hits, explosions, an item and a bomb. The module is
// rendered by hand, so the figures are exact and the same on every run; they are printed.
#include "ContentPaths.h"
#include "sound/CHJKWinDirectSound7.h"
#include "sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

enum { EFFECTS = 0, MUSIC = 1 };
const int kFramesPerGameFrame = 735;  // 1/60 s at 44100 Hz
const int kGameFrames = 60 * 12;

struct Cue {
    int slot, every, offset;  // plays at every frame f with f % every == offset
};
// shot, hit, explosion, power-up and bomb, as often as in a busy part of a stage.
const Cue kCues[] = {{0, 10, 0}, {2, 10, 5}, {1, 20, 3}, {5, 150, 90}, {4, 720, 300}};

struct Levels {
    double peak = 0.0, sumSquares = 0.0;
    long samples = 0;
    double PeakDb() const { return 20.0 * std::log10(peak); }
    double RmsDb() const { return 10.0 * std::log10(sumSquares / samples); }
    void Add(float v)
    {
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
        sumSquares += static_cast<double>(v) * v;
        ++samples;
    }
};

// One run of the stretch with the two groups' gains; the output samples, interleaved.
std::vector<float> Render(float effectsGain, float musicGain)
{
    FakeApp app;
    FakeClock clock;
    HJKSoundOptions options;
    options.clock = &clock;
    options.deviceOutput = false;
    options.soundFont = "no_such_soundfont.sf2";
    CHJKWinDirectSound7 sound(options);
    EXPECT_TRUE(sound.Initialize(&app));
    InGameFolder inGame;
    const char* effects[] = {"shot", "fire", "guard", nullptr, "bomb", "power", "cursor", "beep", "fun"};
    for (int slot = 0; slot < 9; ++slot) {
        if (effects[slot]) {
            EXPECT_TRUE(sound.Load(slot, (std::string("data\\sound\\") + effects[slot] + ".wav").c_str(), false));
        }
        sound.SetVolume(slot, 90);
    }
    EXPECT_TRUE(sound.Load(3, "data\\bgm\\bgm00.ogg", true));
    sound.SetVolume(3, 100);
    sound.SetSlotGroup(3, MUSIC);
    sound.SetGroupGain(EFFECTS, static_cast<int>(effectsGain * 100));
    sound.SetGroupGain(MUSIC, static_cast<int>(musicGain * 100));
    sound.Play(3, true);

    std::vector<float> out(2 * kGameFrames * kFramesPerGameFrame);
    for (int f = 0; f < kGameFrames; ++f) {
        for (const Cue& cue : kCues) {
            if (f % cue.every == cue.offset)
                sound.Play(cue.slot, false);
        }
        sound.BeginFrame();
        sound.EndFrame();
        sound.GetMixer()->Render(&out[2 * f * kFramesPerGameFrame], kFramesPerGameFrame);
        clock.Advance(1000 * (f + 1) / 60 - 1000 * f / 60);
    }
    sound.Finalize();
    return out;
}

TEST(GameMix, EffectsSitWithTheMusicAndTheMixStaysBelowFullScale)
{
    std::vector<float> effects = Render(1.0f, 0.0f);
    std::vector<float> music = Render(0.0f, 1.0f);
    std::vector<float> mix = Render(1.0f, 1.0f);
    Levels e, m, all, sum;
    for (size_t i = 0; i < mix.size(); ++i) {
        e.Add(effects[i]);
        m.Add(music[i]);
        all.Add(mix[i]);
        sum.Add(effects[i] + music[i]);  // the mix before the limiter
    }
    std::printf("effects: peak %.1f dBFS, RMS %.1f dBFS\n", e.PeakDb(), e.RmsDb());
    std::printf("music:   peak %.1f dBFS, RMS %.1f dBFS\n", m.PeakDb(), m.RmsDb());
    std::printf("mix:     peak %.1f dBFS, RMS %.1f dBFS (before the limiter: peak %.1f dBFS)\n", all.PeakDb(),
                all.RmsDb(), sum.PeakDb());
    EXPECT_GT(e.PeakDb(), -9.0);
    EXPECT_LT(e.PeakDb(), -3.0);
    EXPECT_LT(std::fabs(e.RmsDb() - m.RmsDb()), 6.0) << "effects about as present as the music";
    EXPECT_GT(all.RmsDb(), -19.0);
    EXPECT_LT(all.RmsDb(), -13.0);
    EXPECT_LT(sum.peak, 1.0) << "the mix never reaches full scale, so the limiter never acts";
}

}  // namespace
