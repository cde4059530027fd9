// The movie module with the real draw and sound modules: the picture reaches the presented frame
// through the draw module's overlay, the sound reaches the mixer's output.
#include "fakes/FakeWinApp.h"
#include "fakes/LogFile.h"
#include "graphics/CHJKDxDraw.h"
#include "graphics/HJKRenderDevice.h"
#include "movie/CHJKDxMovie.h"
#include "movie/MovieFixture.h"
#include "movie/MovieFrames.h"
#include "sound/CHJKWinDirectSound7.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Joins the real draw, movie and sound modules through a fake application and drives them by hand:
// Frame runs one pass of their hooks, PresentedAt reads the result back, and FramesUntil repeats
// passes on the manual clock.
class MovieIntegrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        CHJKDebugOut().CreateLog();
        folder = MakeTempFolder();
        ASSERT_EQ(0, app.Start());
        // The slots are filled before the first Initialize, so a module can find the others
        // through the application whatever the order.
        app.modules[HJK_MODULE_DRAW] = &draw;
        app.modules[HJK_MODULE_MOVIE] = &movie;
        app.modules[HJK_MODULE_SOUND] = &sound;
        for (IHJKModule* module : std::initializer_list<IHJKModule*>{&draw, &movie, &sound}) {
            ASSERT_TRUE(module->Initialize(&app));
        }
        // The second stage starts only after all three modules have finished the first.
        for (IHJKModule* module : std::initializer_list<IHJKModule*>{&draw, &movie, &sound}) {
            ASSERT_TRUE(module->SecondInitialize());
        }
    }

    void TearDown() override
    {
        for (IHJKModule* module : std::initializer_list<IHJKModule*>{&draw, &movie, &sound})
            module->Finalize();
        // The modules are destroyed before app, which is declared earlier, so its slots are
        // cleared to leave no dangling pointers.
        for (IHJKModule*& module : app.modules)
            module = nullptr;
        std::filesystem::remove_all(folder);
    }

    // One pass of the frame loop's module hooks, with the game's frame cleared to its colour.
    void Frame()
    {
        for (IHJKModule* module : std::initializer_list<IHJKModule*>{&draw, &movie, &sound})
            module->BeginFrame();
        draw.Clear();
        for (IHJKModule* module : std::initializer_list<IHJKModule*>{&draw, &movie, &sound})
            module->EndFrame();
    }

    uint32_t PresentedAt(int x, int y)
    {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        // Copies the whole back buffer for a single pixel. The alpha byte is dropped so results
        // compare with plain 0xRRGGBB values.
        static_cast<CHJKRenderDevice*>(draw.GetDevice())->ReadBackBuffer(pixels, &width, &height);
        return pixels.at(static_cast<size_t>(y) * width + x) & 0xFFFFFF;
    }

    bool FramesUntil(const std::function<bool()>& done)
    {
        // The leading colons reach the shared helper, which this method's own name would otherwise
        // hide.
        return ::FramesUntil(
            clock, movie, [&] { Frame(); }, done);
    }

    // Declared before movie, which is constructed with it and must be destroyed first.
    ManualClock clock;
    FakeWinApp app;
    CHJKDxDraw draw;
    CHJKDxMovie movie{clock};
    CHJKWinDirectSound7 sound{[] {
        HJKSoundOptions options;
        options.deviceOutput = false;  // the test renders the mixer itself
        return options;
    }()};
    std::string folder;
};

TEST_F(MovieIntegrationTest, PictureAndSoundReachTheGamesOutput)
{
    TestMovie spec;
    spec.path = folder + "/both.mkv";
    spec.frameCount = 20;
    // Red on the left half and blue on the right, so the checks can tell position as well as
    // presence.
    spec.colour = [](int, int x, int) { return x < 32 ? 0xFF0000u : 0x0000FFu; };
    spec.audioCodec = "pcm_s16le";
    spec.audioSeconds = 2.0;
    spec.sound = [](int64_t) { return static_cast<int16_t>(8192); };
    ASSERT_EQ(0, WriteTestMovie(spec));

    draw.SetClearColor(0xFF203040);
    ASSERT_EQ(0, movie.Load(spec.path.c_str(), nullptr, nullptr));
    std::string log = ReadWholeFile("report.html");
    // With a window and a draw module registered, the hook succeeds and the window and owner
    // errors must be absent.
    EXPECT_NE(std::string::npos, log.find(": SetWindowsHookEx Done"));
    EXPECT_EQ(std::string::npos, log.find("SetProp Error"));
    EXPECT_EQ(std::string::npos, log.find("put_Owner Failed"));

    // The 64 x 48 picture is enlarged four times and covers x 200 to 455 and y 100 to 291. Pixel
    // 210 comes from source column 2 (red) and 440 from column 60 (blue); 199, 456, 99 and 292 are
    // the first pixels outside.
    ASSERT_EQ(0, movie.Play(200, 100, 256, 192, 0, 0, 64, 48));
    ASSERT_TRUE(FramesUntil([&] { return PresentedAt(210, 200) == 0xFF0000u; }));
    EXPECT_EQ(0x0000FFu, PresentedAt(440, 200));
    EXPECT_EQ(0x203040u, PresentedAt(199, 200));
    EXPECT_EQ(0x203040u, PresentedAt(456, 200));
    EXPECT_EQ(0x203040u, PresentedAt(300, 99));
    EXPECT_EQ(0x203040u, PresentedAt(300, 292));

    std::vector<float> out(2 * 512);
    // Each pass also renders 512 stereo frames. Index 800 is the left sample of frame 400 and 801
    // its right one; the constant 8192 of 32768 comes out as 0.25.
    ASSERT_TRUE(FramesUntil([&] {
        sound.GetMixer()->Render(out.data(), 512);
        return out[800] != 0.0f;
    }));
    EXPECT_NEAR(0.25, out[800], 0.01);
    EXPECT_NEAR(0.25, out[801], 0.01);

    ASSERT_TRUE(FramesUntil([&] { return movie.GetState() == 1; }));
    // One more pass presents a frame after the movie has ended, so the clear colour must be back
    // where the picture was.
    Frame();
    EXPECT_EQ(0x203040u, PresentedAt(210, 200));
    sound.GetMixer()->Render(out.data(), 512);
    EXPECT_NEAR(0.0, out[800], 1e-4);  // the synthesizer may add a trace
}

}  // namespace
