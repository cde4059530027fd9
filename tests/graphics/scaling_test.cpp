#include "DrawModuleFixture.h"

#include <SDL.h>

#include <cstring>
#include <vector>

// How the 640 x 480 picture fills a window: read back from the window after the present, on a
// picture of one-pixel black and white stripes (the hardest case for uneven pixels).

namespace graphics_test {
namespace {

class ScalingTest : public DrawModuleTest {
protected:
    void SetUp() override
    {
        DrawModuleTest::SetUp();
        if (!Device()->IsSoftware())
            GTEST_SKIP() << "reads the window surface of the software renderer";
    }

    // Presents the stripes in a window of w x h with the scaling mode and reads the window back.
    std::vector<uint32_t> Present(int mode, int w, int h)
    {
        EXPECT_EQ(0, draw->SetScaling(mode));
        SDL_SetWindowSize(SDL_RenderGetWindow(Device()->GetRenderer()), w, h);
        draw->BeginFrame();
        draw->SetClearColor(0xFF000000);
        draw->Clear();
        for (int x = 0; x < 640; x += 2)
            R().FillRect(x, 0, 1, 480, 0xFFFFFFFF);
        draw->EndFrame();
        return Shown(w, h);
    }
    // The software renderer presents into the window's surface: that is what the window shows.
    std::vector<uint32_t> Shown(int w, int h)
    {
        SDL_Renderer* renderer = Device()->GetRenderer();
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        SDL_Surface* shown = SDL_GetWindowSurface(SDL_RenderGetWindow(renderer));
        SDL_Surface* argb = shown ? SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        EXPECT_TRUE(argb && argb->w == w && argb->h == h);
        if (argb && argb->w == w && argb->h == h) {
            for (int y = 0; y < h; ++y)
                memcpy(&pixels[static_cast<size_t>(y) * w], static_cast<uint8_t*>(argb->pixels) + y * argb->pitch,
                       w * 4);
        }
        SDL_FreeSurface(argb);
        return pixels;
    }
    static int Grey(uint32_t argb) { return argb & 0xFF; }
    static int Stripe(int x) { return x % 2 == 0 ? 255 : 0; }
};

TEST_F(ScalingTest, WholeMultiplesArePixelExactInEveryMode)
{
    for (int mode = 0; mode < HJK_SCALING_COUNT; ++mode) {
        std::vector<uint32_t> pixels = Present(mode, 1280, 960);
        int wrong = 0;
        for (int y = 0; y < 960; y += 7)
            for (int x = 0; x < 1280; ++x)
                wrong += Grey(pixels[y * 1280 + x]) != Stripe(x / 2);
        EXPECT_EQ(wrong, 0) << "mode " << mode;
    }
}

TEST_F(ScalingTest, OneAndAHalfTimes)
{
    // Nearest: every window pixel is one picture pixel, but the stripes are 1 or 2 pixels wide.
    std::vector<uint32_t> nearest = Present(HJK_SCALING_NEAREST, 960, 720);
    int pure = 0, widths[3] = {};
    int run = 0;
    for (int x = 0; x < 960; ++x) {
        int g = Grey(nearest[360 * 960 + x]);
        pure += g == 0 || g == 255;
        run++;
        if (x == 959 || Grey(nearest[360 * 960 + x + 1]) != g) {
            widths[run < 3 ? run : 0]++;
            run = 0;
        }
    }
    EXPECT_EQ(pure, 960);
    EXPECT_GT(widths[1], 100);
    EXPECT_GT(widths[2], 100);

    // Sharp: every picture pixel keeps the same share: in each three window pixels two are pure
    // (one per picture pixel) and the one between is an even blend of the two.
    std::vector<uint32_t> sharp = Present(HJK_SCALING_SHARP, 960, 720);
    int uneven = 0;
    for (int x = 0; x + 2 < 960; x += 3) {
        int a = Grey(sharp[360 * 960 + x]), mid = Grey(sharp[360 * 960 + x + 1]), b = Grey(sharp[360 * 960 + x + 2]);
        uneven += a != Stripe(2 * (x / 3)) || b != Stripe(2 * (x / 3) + 1) || mid < 96 || mid > 160;
    }
    EXPECT_EQ(uneven, 0);

    // Whole factors only: the picture at 1x in the middle, black around it.
    std::vector<uint32_t> whole = Present(HJK_SCALING_WHOLE, 960, 720);
    int wrong = 0;
    for (int x = 0; x < 960; ++x) {
        int inside = x >= 160 && x < 800;
        wrong += Grey(whole[360 * 960 + x]) != (inside ? Stripe(x - 160) : 0);
        wrong += Grey(whole[60 * 960 + x]) != 0;
    }

    EXPECT_EQ(wrong, 0);
}

// Filtered scaling shows exactly what SDL's own filter makes of the picture, enlarged first by the
// whole factor sharp scaling takes (2 for a 1024 x 768 window, 3 for 1600 x 1200; none below 1x),
// whatever pixel format the window has. The picture is noise, alpha included, so that every
// channel and texel counts.
// The second and third cases change the back buffer's size at the same enlargement: the enlarged copy
// made for the old size must not be shown.
TEST_F(ScalingTest, FilteredScalingIsSdlsFilterOfThePicture)
{
    const struct {
        int bw, bh, w, h, factor;
    } cases[] = {{640, 480, 1024, 768, 2},
                 {320, 240, 512, 384, 2},
                 {640, 480, 1024, 768, 2},
                 {640, 480, 1600, 1200, 3},
                 {640, 480, 512, 384, 1}};
    int backBufferWidth = 640;
    for (const auto& c : cases) {
        if (c.bw != backBufferWidth) {
            ASSERT_EQ(0, Device()->SetPresentation(c.bw, c.bh, false, c.bw, c.bh));
            backBufferWidth = c.bw;
        }
        std::vector<uint32_t> noise(static_cast<size_t>(c.bw) * c.bh);
        uint32_t seed = 12345;
        for (uint32_t& texel : noise) {
            seed = seed * 1664525u + 1013904223u;
            texel = seed;
        }
        HJKDeviceTexture* texture = Device()->CreateTexture(c.bw, c.bh, false, nullptr);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(0, Device()->UpdateTexture(texture, noise.data()));
        SDL_SetWindowSize(SDL_RenderGetWindow(Device()->GetRenderer()), c.w, c.h);
        ASSERT_EQ(0, draw->SetScaling(HJK_SCALING_SHARP));
        draw->BeginFrame();
        Device()->SetRenderState(HJK_RS_ALPHABLENDENABLE, 0);
        Device()->SetRenderState(HJK_RS_ALPHATESTENABLE, 0);
        const float bw = float(c.bw), bh = float(c.bh);
        const HJKVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {bw, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                   {0, bh, 0, 1, 0xFFFFFFFF, 0, 1},
                                   {bw, bh, 0, 1, 0xFFFFFFFF, 1, 1}};
        ASSERT_EQ(0, Device()->DrawQuads(quad, 1, texture));
        std::vector<uint32_t> picture;
        int pw = 0, ph = 0;
        ASSERT_EQ(0, Device()->ReadBackBuffer(picture, &pw, &ph));
        ASSERT_EQ(picture, noise);
        draw->EndFrame();
        Device()->ReleaseTexture(texture);
        std::vector<uint32_t> shown = Shown(c.w, c.h);

        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), c.bw, c.bh, 32, c.bw * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* enlarged =
            SDL_CreateRGBSurfaceWithFormat(0, c.bw * c.factor, c.bh * c.factor, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(source && enlarged && expected);
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        ASSERT_EQ(0, SDL_BlitScaled(source, nullptr, enlarged, nullptr));
        ASSERT_EQ(0, SDL_SoftStretchLinear(enlarged, nullptr, expected, nullptr));
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(expected->pixels) + y * expected->pitch);
            for (int x = 0; x < c.w; ++x)
                wrong += (shown[static_cast<size_t>(y) * c.w + x] & 0xFFFFFF) != (row[x] & 0xFFFFFF);
        }
        EXPECT_EQ(wrong, 0) << c.bw << " x " << c.bh << " shown at " << c.w << " x " << c.h;
        SDL_FreeSurface(expected);
        SDL_FreeSurface(enlarged);
        SDL_FreeSurface(source);
    }
}

TEST_F(ScalingTest, UnknownModeIsRefused)
{
    EXPECT_EQ(-1, draw->SetScaling(HJK_SCALING_COUNT));
    EXPECT_EQ(-1, draw->SetScaling(-1));
}

// Full screen on and off at once, after the device exists, on the window the picture is shown in.
TEST_F(DrawModuleTest, SwitchFullScreenAfterTheDeviceExists)
{
    SDL_Window* window = SDL_RenderGetWindow(Device()->GetRenderer());
    EXPECT_EQ(0, draw->SwitchFullScreen(true));
    EXPECT_NE(0u, SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(0, draw->SwitchFullScreen(false));
    EXPECT_EQ(0u, SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
}

}  // namespace
}  // namespace graphics_test
