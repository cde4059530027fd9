// The sound module loads every effect the game uses and every tune it can choose, the way the
// game loads them (effects whole, music streamed), and the tunes start playing.
#include "ContentPaths.h"
#include "sound/CHJKWinDirectSound7.h"
#include "sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(GameSounds, EveryEffectAndTuneLoadsInTheSoundModule)
{
    FakeApp app;
    CHJKWinDirectSound7 sound;
    ASSERT_TRUE(sound.Initialize(&app));
    InGameFolder inGame;
    const char* effects[] = {"shot", "fire", "guard", nullptr, "bomb", "power", "cursor", "beep", "fun"};
    for (int slot = 0; slot < 9; ++slot) {
        if (!effects[slot])
            continue;
        std::string file = std::string("data\\sound\\") + effects[slot] + ".wav";
        EXPECT_TRUE(sound.Load(slot, file.c_str(), false)) << file;
    }
    std::vector<std::string> tunes = {"bgm.ogg", "bossbgm.ogg"};
    char name[64];
    for (int n = 0; n < 4; ++n) {
        std::snprintf(name, sizeof name, "data\\bgm\\bgm%02d.ogg", n);
        tunes.push_back(name);
    }
    for (int n = 0; n < 2; ++n) {
        std::snprintf(name, sizeof name, "data\\bossbgm\\bossbgm%02d.ogg", n);
        tunes.push_back(name);
    }
    for (const std::string& tune : tunes) {
        ASSERT_TRUE(sound.Load(3, tune.c_str(), true)) << tune;
        EXPECT_TRUE(sound.Play(3, true)) << tune;
        sound.EndFrame();
        EXPECT_TRUE(sound.Stop(3)) << tune;
    }
    sound.Finalize();
}

}  // namespace
