// The same test picture on SDL's software renderer and on its accelerated (OpenGL) renderer.
// Needs an X server (run under xvfb-run with SDL_VIDEODRIVER=x11); skips where no accelerated
// renderer can be made.
#include "GraphicsTestSupport.h"
#include "graphics/CHJKDxDraw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using graphics_test::Picture;

namespace {

class BackendScratch : public testing::Environment {
public:
    void SetUp() override
    {
        // Held open for the whole run: a virtual X server resets when its last client leaves and
        // then refuses the next draw module's connection for a moment.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        graphics_test::EnterScratchDirectory("backends");
        graphics_test::WritePng("grid.png", 256, 256, [](int x, int y) -> uint32_t {
            return 0xFF000000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
        });
        graphics_test::WriteBmp24("odd.bmp", 300, 200, [](int x, int y) -> uint32_t {
            if ((x / 7 + y / 5) % 3 == 0)
                return 0xFFFF00FF;
            return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 8 | static_cast<uint32_t>(y & 0xFF);
        });
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new BackendScratch);

// Left half (x < 320): axis-aligned copies at 1:1 and whole scales above y = 310, which must match
// exactly, and below it the same blended or tinted, where colours may round differently by one.
// Right half: rotation, lines, triangles, gradients and text, which may differ at edges.
void DrawTestPicture(CHJKDxDraw& draw)
{
    IHJKDraw2d& r = *draw.Renderer2d;
    draw.SetClearColor(0xFF202040);
    draw.Clear();
    draw.CreateTexture(0, "grid.png", 0);
    draw.CreateTexture(1, "odd.bmp", 0xFFFFFF);
    draw.SetBlendMode(0);
    draw.GetDevice()->SetRenderState(HJK_RS_ALPHATESTENABLE, 1);
    draw.GetDevice()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
    draw.GetDevice()->SetRenderState(HJK_RS_ALPHAREF, 102);
    r.CopyRender(0, 10, 20, 32, 0, 32, 32, 0);
    r.CopyRender(0, 10.6, 60.3, 32, 0, 32, 32, 0);
    r.CopyRender(0, 50.4, 60.7, 32, 0, 32, 32, 0);
    r.CopyRender(0, 50, 20, 32, 0, 32, 32, 1);
    r.CopyRender(0, 90, 20, 32, 0, 32, 32, 3);
    r.CopyRenderC(0, 160, 36, 0, 64, 32, 32, 0);
    r.StretchRender(0, 190, 20, 64, 64, 100, 100, 32, 32, 0);
    r.CopyRender(1, 10, 100, 0, 0, 300, 200, 0);
    r.FillRect(10, 320, 100, 20, 0xFFFF8000);
    draw.SetBlendMode(1);
    r.FillRect(120, 320, 100, 20, 0x80FFFFFF);
    draw.SetTextureColor(0, 0xFFFF8080);
    r.CopyRender(0, 230, 320, 0, 0, 64, 64, 0);
    draw.SetTextureColor(0, 0xFFFFFFFF);

    r.RotateRenderC(0, 400, 80, 64, 64, 0, 0, 64, 64, 0.6, 0);
    r.DrawLine(340, 160, 620, 200, 3, 0xFF00FF00);
    r.DrawTriangle(340, 220, 460, 220, 400, 300, 0xFFFFFF00);
    r.FillRect(480, 220, 120, 80, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
    draw.Font->SetFontSize(0, 24, 0);
    draw.Font->ChangeFont(0);
    draw.Font->SetColor(0, 0xFFFFFFFF);
    draw.Font->Print(0, 340, 320, "Score %08d", 1234567);
}

// Draws the test picture on the renderer SDL picks for driver and reads it back.
Picture Render(const char* driver, bool* software)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    auto draw = std::make_unique<CHJKDxDraw>();
    Picture picture;
    if (!draw->Initialize(nullptr) || !draw->SecondInitialize())
        return picture;
    *software = static_cast<CHJKRenderDevice*>(draw->GetDevice())->IsSoftware();
    draw->BeginFrame();
    DrawTestPicture(*draw);
    picture = graphics_test::Snapshot(*draw);
    draw->SaveBackBuffer((std::string(driver) + ".bmp").c_str());
    draw->EndFrame();
    return picture;
}

int Differences(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint32_t p = a.At(x, y), q = b.At(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF)) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

TEST(Backends, AcceleratedRendererDrawsTheSamePicture)
{
    bool software = false;
    Picture reference = Render("software", &software);
    ASSERT_EQ(640, reference.width);
    ASSERT_TRUE(software);
    bool accelerated = false;
    Picture gpu = Render("opengl", &software);
    accelerated = gpu.width == 640 && !software;
    if (!accelerated)
        GTEST_SKIP() << "no accelerated renderer here (run under xvfb-run with SDL_VIDEODRIVER=x11)";

    // Axis-aligned copies at 1:1 and whole scales: no difference at all.
    EXPECT_EQ(0, Differences(reference, gpu, 0, 0, 320, 310, 0));
    EXPECT_EQ(0, Differences(reference, gpu, 0, 310, 320, 480, 2));
    // Everything else: the same picture up to edge pixels and rounding of blended colours.
    EXPECT_LT(Differences(reference, gpu, 320, 0, 640, 480, 8), 320 * 480 / 50);
    EXPECT_LT(Differences(reference, gpu, 320, 0, 640, 480, 64), 320 * 480 / 100);
}

// Exact pixel checks run on each back end: the software renderer always, OpenGL where it can be made.
class EachBackEnd : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, GetParam());
        draw = std::make_unique<CHJKDxDraw>();
        ASSERT_TRUE(draw->Initialize(nullptr));
        ASSERT_TRUE(draw->SecondInitialize());
        bool software = static_cast<CHJKRenderDevice*>(draw->GetDevice())->IsSoftware();
        if (software != (std::string(GetParam()) == "software"))
            GTEST_SKIP() << "no " << GetParam() << " renderer here (run under xvfb-run with SDL_VIDEODRIVER=x11)";
        ASSERT_TRUE(draw->BeginFrame());
        draw->SetClearColor(0xFF0000FF);
        draw->Clear();
    }
    void TearDown() override
    {
        if (draw)
            draw->EndFrame();
        draw.reset();
    }
    // Reads the back buffer, alpha included, for Pixel.
    void ReadBack()
    {
        pixels.clear();
        static_cast<CHJKRenderDevice*>(draw->GetDevice())->ReadBackBuffer(pixels, &width, &height);
        ASSERT_EQ(static_cast<size_t>(width) * height, pixels.size());
    }
    uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    IHJKDraw2d& R() { return *draw->Renderer2d; }

    std::unique_ptr<CHJKDxDraw> draw;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
};

INSTANTIATE_TEST_SUITE_P(, EachBackEnd, testing::Values("software", "opengl"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// With blending off the vertex colour lands as it is, whatever its alpha: the rectangle, the triangle
// and the four-colour paths alike, with the alpha test off and with the game's alpha test.
TEST_P(EachBackEnd, OpaqueBlendModesDrawTranslucentColoursAsTheyAre)
{
    for (uint32_t blendMode : {0u, 8u}) {
        for (int alphaTest = 0; alphaTest < 2; ++alphaTest) {
            SCOPED_TRACE(testing::Message() << "blend mode " << blendMode << " alpha test " << alphaTest);
            draw->SetBlendMode(1);
            draw->SetBlendMode(blendMode);
            draw->GetDevice()->SetRenderState(HJK_RS_ALPHATESTENABLE, alphaTest);
            draw->GetDevice()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
            draw->GetDevice()->SetRenderState(HJK_RS_ALPHAREF, 102);
            draw->Clear();
            R().FillRect(10, 10, 20, 20, 0x80FF0000);
            R().FillRectC(60, 20, 20, 20, 0xC000FF00);
            R().DrawTriangle(80, 10, 110, 10, 80, 40, 0x90FFFF00);
            R().FillRect(120, 10, 20, 20, 0x80FF0000, 0x80FF0000, 0x80FF0000, 0xFFFF0000);
            ReadBack();
            EXPECT_EQ(0x80FF0000u, Pixel(20, 20));
            EXPECT_EQ(0xC000FF00u, Pixel(60, 20));
            EXPECT_EQ(0x90FFFF00u, Pixel(84, 14));
            EXPECT_EQ(0x80FF0000u, Pixel(125, 15));
            EXPECT_EQ(0xFF0000FFu, Pixel(5, 5));
        }
    }
}

// A texture of w x h texels, each a colour of its own, drawn at 1:1 and at 8 pixels a texel and turned
// by quarter turns: every texel lands where the turn puts it.
TEST_P(EachBackEnd, QuarterTurnsMoveEveryTexelOfEveryTextureSize)
{
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {2, 1}, {1, 2}, {2, 4}, {4, 2}, {4, 4}, {16, 16}};
    auto texel = [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(40 + 50 * (x % 5)) << 16 |
               static_cast<uint32_t>(40 + 50 * (y % 5)) << 8 | static_cast<uint32_t>(x / 5 * 16 + y / 5);
    };
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        std::string name = "turn" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        graphics_test::WritePng(name.c_str(), w, h, texel);
        ASSERT_EQ(0, draw->CreateTexture(2, name.c_str(), 0));
        for (int scale : {1, 8}) {
            // At 1:1 an odd size puts the sprite's edges on pixel centres.
            if (scale == 1 && (w % 2 || h % 2))
                continue;
            for (int turn = 0; turn < 4; ++turn) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << " texels at " << scale << " pixels each, " << turn
                                                << " quarter turns");
                draw->Clear();
                const double angle = turn * M_PI / 2;
                ASSERT_EQ(0, R().RotateRenderC(2, 200, 200, w * scale, h * scale, 0, 0, w, h, angle, 0));
                ReadBack();
                int wrong = 0;
                for (int ty = 0; ty < h; ++ty) {
                    for (int tx = 0; tx < w; ++tx) {
                        // The centre of the texel's pixels, turned about the sprite's centre.
                        const double px = (tx + 0.5) * scale - w * scale / 2.0,
                                     py = (ty + 0.5) * scale - h * scale / 2.0;
                        const double x = px * std::cos(angle) - py * std::sin(angle) + 200 - 0.5;
                        const double y = px * std::sin(angle) + py * std::cos(angle) + 200 - 0.5;
                        const uint32_t got = Pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
                        if (got != texel(tx, ty) && ++wrong == 1)
                            ADD_FAILURE() << "texel " << tx << "," << ty << " is " << std::hex << texel(tx, ty)
                                          << ", drawn " << got;
                    }
                }
                EXPECT_EQ(0, wrong);
            }
        }
    }
}

}  // namespace

// Point sampling of a turned cell of an atlas: every pixel the sprite covers shows a texel of its own
// cell, never one of the neighbouring cells, at any angle and scale (the software back end maps
// whole-texel points and must not reach past the cell's far edges).
TEST_P(EachBackEnd, TurnedAtlasCellsShowOnlyTheirOwnTexels)
{
    // OpenGL interpolates in floats: a pixel centre within rounding of a cell's edge may take either
    // side (llvmpipe: one pixel at 0.3 rad and 32 pixels). The device corrects the software back end.
    if (std::string(GetParam()) != "software")
        GTEST_SKIP() << "exact at cell edges on the software back end only";
    // 4 x 4 cells of 16 x 16 texels: red and green name the cell, blue the texel within it.
    const int cell = 16;
    auto texel = [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(64 + 32 * (x / 16)) << 16 |
               static_cast<uint32_t>(64 + 32 * (y / 16)) << 8 | static_cast<uint32_t>((x % 16) * 16 + y % 16);
    };
    graphics_test::WritePng("atlas.png", 4 * cell, 4 * cell, texel);
    ASSERT_EQ(0, draw->CreateTexture(2, "atlas.png", 0));
    const int cells[][2] = {{1, 1}, {2, 1}, {0, 0}, {3, 3}, {1, 2}};
    const double angles[] = {0.1,          0.3, M_PI / 6,   M_PI / 4, 1.0,          1.2, M_PI / 3, 2.0,
                             3 * M_PI / 4, 2.5, M_PI + 0.2, 4.0,      5 * M_PI / 4, 5.5, 6.0};
    const int sizes[] = {16, 17, 32, 45};
    for (int alphaTest : {0, 1}) {
        // The alpha test draws from a derived copy of the texels.
        draw->GetDevice()->SetRenderState(HJK_RS_ALPHATESTENABLE, alphaTest);
        draw->GetDevice()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
        draw->GetDevice()->SetRenderState(HJK_RS_ALPHAREF, 102);
        for (const auto& c : cells) {
            for (double angle : angles) {
                for (int size : sizes) {
                    SCOPED_TRACE(testing::Message() << "cell " << c[0] << "," << c[1] << " at " << angle << " rad, "
                                                    << size << " pixels, alpha test " << alphaTest);
                    draw->Clear();
                    ASSERT_EQ(
                        0, R().RotateRenderC(2, 100, 100, size, size, c[0] * cell, c[1] * cell, cell, cell, angle, 0));
                    ReadBack();
                    const uint32_t own = texel(c[0] * cell, c[1] * cell);  // blue 0: alpha, red and green name the cell
                    int covered = 0, foreign = 0;
                    for (int y = 50; y < 150; ++y) {
                        for (int x = 50; x < 150; ++x) {
                            const uint32_t got = Pixel(x, y);
                            if (got == 0xFF0000FFu)
                                continue;
                            ++covered;
                            if ((got & 0xFFFFFF00u) != own && ++foreign == 1)
                                ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << got;
                        }
                    }
                    EXPECT_EQ(0, foreign);
                    EXPECT_NEAR(size * size, covered, 4 * size);
                }
            }
        }
    }
}

// Left to itself the device takes OpenGL only where it is not drawn on the processor (without a GPU
// it does not even ask); the log line names the renderer and why.
TEST(RendererChoice, OpenGLOnASoftwareRasteriserGivesWayToTheSoftwareRenderer)
{
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    CHJKDxDraw draw;
    ASSERT_TRUE(draw.Initialize(nullptr));
    ASSERT_TRUE(draw.SecondInitialize());
    auto* device = static_cast<CHJKRenderDevice*>(draw.GetDevice());
    const std::string choice = device->RendererChoice();
    if (!HJKGpuDevicePresent("/dev")) {
        // No GPU: the software renderer at once, without an OpenGL driver loaded to ask.
        EXPECT_TRUE(device->IsSoftware()) << choice;
        EXPECT_NE(std::string::npos, choice.find("no GPU device")) << choice;
    } else {
        const bool rasteriser = choice.find("llvmpipe") != std::string::npos ||
                                choice.find("softpipe") != std::string::npos ||
                                choice.find("swrast") != std::string::npos;
        EXPECT_EQ(rasteriser, device->IsSoftware() && choice.find("rasteriser") != std::string::npos) << choice;
    }
    EXPECT_EQ(0u, choice.rfind("renderer ", 0)) << choice;
    std::vector<std::string> log = graphics_test::ReadLog();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "CHJKDxDrawGraphics::InitializeAfterUser|: " + choice));
}
