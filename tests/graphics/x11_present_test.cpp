// The software renderer's present in an X11 window: the window's pixels, read back from the X server,
// against what SDL's own present shows for the same frame, through a shared segment and through
// XPutImage, before and after a resize; and the draw module's frames as they reach the window.
// Needs an X server (run under xvfb-run with SDL_VIDEODRIVER=x11); skips without one. Loads no GL.
#include "GraphicsTestSupport.h"
#include "graphics/CHJKDxDraw.h"
#include "graphics/HJKRenderDevice.h"
#include "graphics/HJKX11Present.h"

#include <gtest/gtest.h>
// After the test framework, whose names Xlib's macros (None, Bool) would otherwise replace.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <vector>

namespace {

class X11Scratch : public testing::Environment {
public:
    // Held open for the whole run: a virtual X server resets when its last client leaves.
    void SetUp() override
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        graphics_test::EnterScratchDirectory("x11_present");
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new X11Scratch);

bool OnX11()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && SDL_strcmp(driver, "x11") == 0;
}

SDL_SysWMinfo WindowInfo(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_GetWindowWMInfo(window, &info);
    return info;
}

// The window's pixels as the X server has them, 0xRRGGBB.
std::vector<uint32_t> WindowPixels(SDL_Window* window)
{
    const SDL_SysWMinfo info = WindowInfo(window);
    Display* display = info.info.x11.display;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, w, h, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image)
        return pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
}

// Paints the window grey behind SDL's back, so that a present that puts nothing shows.
void Scribble(SDL_Window* window)
{
    const SDL_SysWMinfo info = WindowInfo(window);
    Display* display = info.info.x11.display;
    GC gc = XCreateGC(display, info.info.x11.window, 0, nullptr);
    XSetForeground(display, gc, 0x808080);
    XFillRectangle(display, info.info.x11.window, gc, 0, 0, 4096, 4096);
    XFreeGC(display, gc);
    XSync(display, False);
}

// A window with SDL's software renderer in its own framebuffer, as the device makes it.
class SoftwareWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!OnX11())
            GTEST_SKIP() << "no X server (run under xvfb-run with SDL_VIDEODRIVER=x11)";
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window = SDL_CreateWindow("", 0, 0, 320, 240, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(nullptr, window);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(nullptr, renderer);
    }
    void TearDown() override
    {
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
    // Every pixel a colour of its own, so that a shifted row or a wrong pitch shows.
    void DrawPicture()
    {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        std::vector<uint32_t> texels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                texels[static_cast<size_t>(y) * w + x] = 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 |
                                                         static_cast<uint32_t>(y & 0xFF) << 8 |
                                                         static_cast<uint32_t>(x >> 8 | (y >> 8) << 4);
        }
        SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        ASSERT_NE(nullptr, texture);
        SDL_UpdateTexture(texture, nullptr, texels.data(), w * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderFlush(renderer);
        SDL_DestroyTexture(texture);
    }
    // The frame as SDL's own present shows it, then as the presenter does after the window was
    // painted over.
    void ExpectSamePicture(IHJKSurfacePresenter& presenter)
    {
        DrawPicture();
        SDL_RenderPresent(renderer);
        const std::vector<uint32_t> shown = WindowPixels(window);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        ASSERT_EQ(static_cast<size_t>(w) * h, shown.size());
        ASSERT_EQ(0x0A0B00u, shown[static_cast<size_t>(11) * w + 10]);
        Scribble(window);
        ASSERT_NE(shown, WindowPixels(window));
        ASSERT_TRUE(presenter.Present(SDL_GetWindowSurface(window)));
        EXPECT_EQ(shown, WindowPixels(window));
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(SoftwareWindow, PresenterShowsWhatSdlShowsBeforeAndAfterAResize)
{
    for (bool sharedMemory : {true, false}) {
        SCOPED_TRACE(sharedMemory ? "shared segment" : "XPutImage");
        SDL_SetWindowSize(window, 320, 240);
        std::unique_ptr<IHJKSurfacePresenter> presenter = HJKCreateX11Presenter(window, sharedMemory);
        ASSERT_NE(nullptr, presenter);
        // A local virtual X server has MIT-SHM.
        EXPECT_EQ(sharedMemory, presenter->SharesMemory());
        ExpectSamePicture(*presenter);
        // Again at the same size: the image made for the first frame serves.
        ExpectSamePicture(*presenter);
        SDL_SetWindowSize(window, 403, 301);
        SDL_PumpEvents();
        ASSERT_EQ(403, SDL_GetWindowSurface(window)->w);
        ExpectSamePicture(*presenter);
        EXPECT_EQ(sharedMemory, presenter->SharesMemory());
    }
}

// What it cannot put as it is, it leaves to the caller.
TEST_F(SoftwareWindow, PresenterRefusesSurfacesItCannotPut)
{
    std::unique_ptr<IHJKSurfacePresenter> presenter = HJKCreateX11Presenter(window, true);
    ASSERT_NE(nullptr, presenter);
    EXPECT_FALSE(presenter->Present(nullptr));
    for (uint32_t format : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ABGR8888}) {
        SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 32, format);
        ASSERT_NE(nullptr, other);
        EXPECT_FALSE(presenter->Present(other)) << SDL_GetPixelFormatName(format);
        SDL_FreeSurface(other);
    }
    // And takes the window's own surface again afterwards.
    ExpectSamePicture(*presenter);
}

TEST(X11Present, NoPresenterForAWindowOfAnotherKind)
{
    EXPECT_EQ(nullptr, HJKCreateX11Presenter(nullptr, true));
}

// The draw module on the software renderer in an X11 window; without an X server the tests skip.
class SoftwareDrawModule : public testing::Test {
protected:
    void SetUp() override
    {
        if (!OnX11())
            GTEST_SKIP() << "no X server (run under xvfb-run with SDL_VIDEODRIVER=x11)";
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        draw = std::make_unique<CHJKDxDraw>();
        ASSERT_TRUE(draw->Initialize(nullptr));
        ASSERT_TRUE(draw->SecondInitialize());
        device = static_cast<CHJKRenderDevice*>(draw->GetDevice());
        ASSERT_TRUE(device->IsSoftware());
        window = SDL_RenderGetWindow(device->GetRenderer());
    }

    std::unique_ptr<CHJKDxDraw> draw;
    CHJKRenderDevice* device = nullptr;
    SDL_Window* window = nullptr;
};

// Each frame reaches the window as the back buffer has it, also when the next frame changes it.
TEST_F(SoftwareDrawModule, FramesReachTheWindow)
{
    for (uint32_t background : {0xFF203040u, 0xFF405060u}) {
        ASSERT_TRUE(draw->BeginFrame());
        draw->SetClearColor(background);
        draw->Clear();
        draw->Renderer2d->FillRect(10, 20, 100, 50, 0xFFFF8000);
        draw->Renderer2d->DrawTriangle(340, 220, 460, 220, 400, 300, 0xFFFFFF00);
        draw->Renderer2d->FillRect(480, 220, 120, 80, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
        const graphics_test::Picture frame = graphics_test::Snapshot(*draw);
        ASSERT_TRUE(draw->EndFrame());
        const std::vector<uint32_t> shown = WindowPixels(window);
        ASSERT_EQ(static_cast<size_t>(frame.width) * frame.height, shown.size());
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x)
                wrong += frame.At(x, y) != shown[static_cast<size_t>(y) * frame.width + x];
        }
        EXPECT_EQ(0, wrong);
        EXPECT_EQ(background & 0xFFFFFF, shown[0]);
    }
}

// Scaled frames: the back buffer goes into the window in one pass with the picture of the two passes
// it replaces (enlarged by the whole factor with nearest pixels, then SDL's linear filter), each
// channel within one step; whole factors pixel for pixel; black where the picture does not reach.
// The 1:1 frames after the first are drawn straight into the shared segment, and the resize after
// them goes back to the back buffer.
TEST_F(SoftwareDrawModule, ScaledFramesAreTheTwoPassPicture)
{
    std::vector<uint32_t> noise(640 * 480);
    uint32_t seed = 99;
    for (uint32_t& texel : noise) {
        seed = seed * 1664525u + 1013904223u;
        texel = seed | 0xFF000000u;
    }
    HJKDeviceTexture* texture = device->CreateTexture(640, 480, false, nullptr);
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ(0, device->UpdateTexture(texture, noise.data()));
    // Window size, where the picture goes in it, and the whole factor of the first pass.
    const struct {
        int w, h;
        SDL_Rect view;
        int factor;
        int tolerance;
    } cases[] = {{1024, 768, {0, 0, 1024, 768}, 2, 1}, {1280, 960, {0, 0, 1280, 960}, 2, 0},
                 {800, 600, {0, 0, 800, 600}, 2, 1},   {1000, 600, {100, 0, 800, 600}, 2, 1},
                 {640, 480, {0, 0, 640, 480}, 1, 0},   {640, 480, {0, 0, 640, 480}, 1, 0},
                 {640, 480, {0, 0, 640, 480}, 1, 0},   {1200, 900, {0, 0, 1200, 900}, 2, 1},
                 {500, 400, {0, 12, 500, 375}, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // Within the virtual screen (1280 x 1024), which XGetImage needs.
        SDL_SetWindowPosition(window, 0, 0);
        SDL_SetWindowSize(window, c.w, c.h);
        SDL_PumpEvents();
        ASSERT_TRUE(draw->BeginFrame());
        device->SetRenderState(HJK_RS_ALPHABLENDENABLE, 0);
        device->SetRenderState(HJK_RS_ALPHATESTENABLE, 0);
        const HJKVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {640, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                   {0, 480, 0, 1, 0xFFFFFFFF, 0, 1},
                                   {640, 480, 0, 1, 0xFFFFFFFF, 1, 1}};
        ASSERT_EQ(0, device->DrawQuads(quad, 1, texture));
        ASSERT_TRUE(draw->EndFrame());
        const std::vector<uint32_t> shown = WindowPixels(window);
        ASSERT_EQ(static_cast<size_t>(c.w) * c.h, shown.size());

        SDL_Surface* source =
            SDL_CreateRGBSurfaceWithFormatFrom(noise.data(), 640, 480, 32, 640 * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* enlarged =
            SDL_CreateRGBSurfaceWithFormat(0, 640 * c.factor, 480 * c.factor, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, c.view.w, c.view.h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(source && enlarged && expected);
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetSurfaceBlendMode(enlarged, SDL_BLENDMODE_NONE);
        ASSERT_EQ(0, SDL_BlitScaled(source, nullptr, enlarged, nullptr));
        if (enlarged->w == c.view.w)
            ASSERT_EQ(0, SDL_BlitSurface(enlarged, nullptr, expected, nullptr));
        else
            ASSERT_EQ(0, SDL_SoftStretchLinear(enlarged, nullptr, expected, nullptr));
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const bool inside =
                    x >= c.view.x && x < c.view.x + c.view.w && y >= c.view.y && y < c.view.y + c.view.h;
                const uint32_t want =
                    inside ? reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(expected->pixels) +
                                                               (y - c.view.y) * expected->pitch)[x - c.view.x]
                           : 0;
                const uint32_t got = shown[static_cast<size_t>(y) * c.w + x];
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF);
                    if ((d > c.tolerance || d < -c.tolerance) && ++wrong == 1)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
                }
            }
        }
        EXPECT_EQ(0, wrong);
        SDL_FreeSurface(expected);
        SDL_FreeSurface(enlarged);
        SDL_FreeSurface(source);
    }
    device->ReleaseTexture(texture);
}

}  // namespace
