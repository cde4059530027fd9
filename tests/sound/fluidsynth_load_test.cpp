#include "SoundFixtures.h"
#include "sound/CHJKFluidSynthOutput.h"
#include "sound/CHJKMixer.h"
#include "sound/CHJKWinMidi.h"
#include "sound/HJKFluidSynth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The functions the MIDI output calls all come from the build's own library, and the table every
// output of the process shares is that one.
TEST(FluidSynthLoad, TheBuildsLibraryHasEveryFunction)
{
    HJKFluidSynth table;
    std::string error;
    ASSERT_TRUE(HJKLoadLibraryTable(&kHJKFluidSynthLibrary, &table, &error)) << error;
    const HJKFluidSynth* shared = HJKFluidSynthOnce(&error);
    ASSERT_NE(shared, nullptr) << error;
    EXPECT_EQ(shared->fluid_synth_write_float, table.fluid_synth_write_float);
    EXPECT_EQ(shared->fluid_is_soundfont, table.fluid_is_soundfont);
}

// A missing library, or another library under the name that lacks the functions: the load fails
// naming what is missing and leaves no function half-resolved; an output on it does not open, says
// why once (however often the player retries), and its player refuses songs without crashing.
TEST(FluidSynthLoad, WithoutTheLibraryTheOutputFailsAndSaysSoOnce)
{
    struct Case {
        const char* library;
        const char* reason;
    } cases[] = {
        {"libveltorix-absent.so.3", "libveltorix-absent.so.3: cannot open shared object file"},
        {"libm.so.6", "libm.so.6 has no fluid_is_soundfont"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        HJKFluidSynth table;
        std::string error;
        ASSERT_TRUE(HJKLoadLibraryTable(&kHJKFluidSynthLibrary, &table, &error)) << error;  // a table that was full
        EXPECT_FALSE(HJKLoadLibraryTable(&c.library, &table, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(table.fluid_is_soundfont, nullptr);
        EXPECT_EQ(table.fluid_synth_write_float, nullptr);

        CHJKMixer mixer;
        CHJKFluidSynthOutput output(&mixer, nullptr, c.library);
        FakeClock clock;
        CHJKWinMidi player(&output, &clock);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(output.Open());
        EXPECT_FALSE(player.Load(0, "song.mid"));
        EXPECT_FALSE(player.Load(1, "song.mid"));
        std::string lines = testing::internal::GetCapturedStderr();
        const std::string said = std::string("CHJKFluidSynthOutput::Open | : FluidSynth not loaded: ");
        size_t at = lines.find(said);
        ASSERT_NE(at, std::string::npos) << lines;
        EXPECT_EQ(lines.find(said, at + 1), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.reason, at), std::string::npos) << lines;
        EXPECT_FALSE(output.IsOpen());
        EXPECT_FALSE(output.ShortMessage(0x90 | 60 << 8 | 100 << 16));
        EXPECT_FALSE(player.Play(0, false));
        std::vector<float> out(2 * 64, 0.0f);
        mixer.Render(out.data(), 64);  // nothing attached: silence
        for (float v : out)
            ASSERT_EQ(v, 0.0f);
    }
}

}  // namespace
