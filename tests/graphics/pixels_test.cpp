// Pixel checks on SDL's software renderer: what reaches the picture for each drawing operation.
#include "DrawModuleFixture.h"

#include <algorithm>
#include <cmath>

using graphics_test::DrawModuleTest;
using graphics_test::Picture;

namespace {

// Draws pictures with known texels through the module, takes a snapshot and compares it with
// values worked out from the coordinates. The environment writes the pictures once, before the
// first test; the Pixels fixture then loads the grid as texture 0 for each test and clears to
// blue, so a pixel that is no longer blue was drawn. ClippedStretch works below that level, on
// device textures, and compares two drawings with each other instead of with fixed values.
class PixelScratch : public testing::Environment {
public:
    void SetUp() override
    {
        graphics_test::EnterScratchDirectory("pixels");
        // Every texel a different colour: green = x, blue = y.
        graphics_test::WritePng("grid.png", 256, 256, [](int x, int y) -> uint32_t {
            return 0xFF000000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
        });
        graphics_test::WritePng("quadrants.png", 32, 32, [](int x, int y) -> uint32_t {
            if (y < 16)
                return x < 16 ? 0xFFFF0000 : 0xFF00FF00;
            return x < 16 ? 0xFF0000FF : 0xFFFFFFFF;
        });
        graphics_test::WritePng("white.png", 32, 32, [](int, int) -> uint32_t { return 0xFFFFFFFF; });
        // Alpha 101, 102 and 200 in three columns of red.
        graphics_test::WritePng("alpha.png", 3, 1, [](int x, int) -> uint32_t {
            const uint32_t alpha[3] = {101, 102, 200};
            return alpha[x] << 24 | 0xFF0000;
        });
        // The magenta corner occurs nowhere else, so it can serve as the colour key. Column
        // numbers wrap at 256: column 299 has green 43.
        graphics_test::WriteBmp24("odd.bmp", 300, 200, [](int x, int y) -> uint32_t {
            if (x == 0 && y == 0)
                return 0xFFFF00FF;
            return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 8 | static_cast<uint32_t>(y & 0xFF);
        });
    }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new PixelScratch);

// The colour as Picture::At gives it, without alpha. Both coordinates must stay within 0..255, or
// x spills into red and y into green.
uint32_t GridTexel(int x, int y)
{
    return static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
}

class Pixels : public DrawModuleTest {
protected:
    void SetUp() override
    {
        DrawModuleTest::SetUp();
        ASSERT_EQ(0, draw->CreateTexture(0, "grid.png", 0));
        // This blue is also GridTexel(0, 255), so tests that count blue pixels as undrawn must
        // keep off that texel.
        Background(0xFF0000FF);
    }
    void Background(uint32_t argb)
    {
        draw->SetClearColor(argb);
        draw->Clear();
    }
    // The game's own set-up: opaque drawing with the alpha test at 102.
    void GameStates()
    {
        // With blending off, a texel that passes the test is written whole and one that fails
        // leaves the background.
        draw->SetBlendMode(0);
        draw->GetDevice()->SetRenderState(HJK_RS_ALPHATESTENABLE, 1);
        draw->GetDevice()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
        draw->GetDevice()->SetRenderState(HJK_RS_ALPHAREF, 102);
    }
};

TEST_F(Pixels, HalfPixelRuleCoversExactlyTheCellWithTexelZeroAtItsCorner)
{
    // The texels read, 32..63 x 0..31, have green 32 or more, so none can be taken for the blue
    // background when undrawn pixels are counted.
    ASSERT_EQ(0, R().CopyRender(0, 10, 20, 32, 0, 32, 32, 0));
    Picture p = graphics_test::Snapshot(*draw);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            wrong += p.At(10 + x, 20 + y) != GridTexel(32 + x, y);
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(GridTexel(32, 0), p.At(10, 20));
    EXPECT_EQ(GridTexel(63, 31), p.At(41, 51));
    // Nothing outside pixels 10..41 x 20..51.
    EXPECT_EQ(32 * 32, 64 * 64 - p.Count(0x0000FF, 0, 0, 64, 64));
}

TEST_F(Pixels, FractionalPositionsCoverThePixelsWhoseCentresTheQuadHolds)
{
    // Left edge at 10.6 - 0.5 = 10.1: the first pixel centre inside is 11; top edge 19.8: row 20.
    R().CopyRender(0, 10.6, 20.3, 32, 0, 32, 32, 0);
    // Left edge 59.9: pixel 60.
    R().CopyRender(0, 60.4, 20.0, 32, 0, 32, 32, 0);
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_EQ(0x0000FFu, p.At(10, 20));
    EXPECT_EQ(GridTexel(32, 0), p.At(11, 20));
    // The right edge is 10.1 + 32 = 42.1 and the bottom one 51.8, so column 42 and row 51 are the
    // last: the quad is still 32 x 32 pixels.
    EXPECT_EQ(GridTexel(63, 31), p.At(42, 51));
    EXPECT_EQ(0x0000FFu, p.At(43, 51));
    EXPECT_EQ(0x0000FFu, p.At(11, 52));
    EXPECT_EQ(GridTexel(32, 0), p.At(60, 20));
    EXPECT_EQ(0x0000FFu, p.At(59, 20));
    EXPECT_EQ(0x0000FFu, p.At(92, 20));
}

TEST_F(Pixels, MirrorFlags)
{
    // Flag 1 mirrors left to right, 2 top to bottom, and 3 does both. The source columns are
    // 32..63, so mirrored pixel x reads 63 - x.
    R().CopyRender(0, 10, 20, 32, 0, 32, 32, 1);
    R().CopyRender(0, 50, 20, 32, 0, 32, 32, 2);
    R().CopyRender(0, 90, 20, 32, 0, 32, 32, 3);
    Picture p = graphics_test::Snapshot(*draw);
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            wrong += p.At(10 + x, 20 + y) != GridTexel(63 - x, y);
            wrong += p.At(50 + x, 20 + y) != GridTexel(32 + x, 31 - y);
            wrong += p.At(90 + x, 20 + y) != GridTexel(63 - x, 31 - y);
        }
    }
    EXPECT_EQ(0, wrong);
}

TEST_F(Pixels, WholeScaleStretchRepeatsTexels)
{
    // Twice as wide and three times as high. Pixel (5, 7) samples at 5.5 / 2 = 2.75 and 7.5 / 3 =
    // 2.5, texel (2, 2); these factors never put a sample on a texel edge.
    R().StretchRender(0, 0, 0, 64, 96, 0, 0, 32, 32, 0);
    Picture p = graphics_test::Snapshot(*draw);
    int wrong = 0;
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 64; ++x)
            wrong += p.At(x, y) != GridTexel(x / 2, y / 3);
    }
    EXPECT_EQ(0, wrong);
}

TEST_F(Pixels, QuarterTurnMovesTheTopLeftToTheTopRight)
{
    ASSERT_EQ(0, draw->CreateTexture(1, "quadrants.png", 0));
    // The sprite is centred on (100, 100), so the points checked, 8 pixels from there each way,
    // lie in the middle of a quadrant.
    R().RotateRenderC(1, 100, 100, 32, 32, 0, 0, 32, 32, M_PI / 2, 0);
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_EQ(0x0000FFu, p.At(92, 92));   // bottom-left went to the top-left
    EXPECT_EQ(0xFF0000u, p.At(108, 92));  // top-left went to the top-right
    EXPECT_EQ(0x00FF00u, p.At(108, 108));
    EXPECT_EQ(0xFFFFFFu, p.At(92, 108));
    // The turned sprite still covers 32 x 32 pixels about its centre.
    int covered = 64 * 64 - p.Count(0x0000FF, 68, 68, 132, 132) + p.Count(0x0000FF, 84, 84, 100, 100);
    // The blue quadrant cannot be told from the background, so its 256 pixels are counted again
    // where it landed and added: 4096 - 3328 + 256 = 1024. The tolerance of 64 leaves room for
    // rounding along the turned edges.
    EXPECT_NEAR(32 * 32, covered, 64);
}

TEST_F(Pixels, CornerColoursModulateTheTexture)
{
    // White times a colour is that colour, so the picture shows the corner colours themselves.
    ASSERT_EQ(0, draw->CreateTexture(2, "white.png", 0));
    draw->SetTextureColor(2, 0xFFFF0000);
    R().CopyRender(2, 0, 0, 0, 0, 32, 32, 0);
    draw->SetBlendMode(1);
    draw->SetTextureColor(2, 0x80FFFFFF);
    R().CopyRender(2, 40, 0, 0, 0, 32, 32, 0);
    // Four colours go to the corners in the order top-left, top-right, bottom-left, bottom-right;
    // a single one goes to them all.
    draw->SetTextureColor(2, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
    Background(0xFF000000);
    R().CopyRender(2, 0, 0, 0, 0, 32, 32, 0);
    draw->SetTextureColor(2, 0xFFFF0000);
    R().CopyRender(2, 40, 0, 0, 0, 32, 32, 0);
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_EQ(0xFF0000u, p.At(50, 10));
    auto channel = [&p](int x, int y, int shift) { return static_cast<int>(p.At(x, y) >> shift & 0xFF); };
    // A corner pixel's centre is 1/64 of the width inside the quad, so a little of the
    // neighbouring colours is mixed in: red comes to about 247, not 255.
    EXPECT_GT(channel(0, 0, 16), 230);  // top-left red
    EXPECT_LT(channel(0, 0, 8), 25);
    EXPECT_GT(channel(31, 0, 8), 230);  // top-right green
    EXPECT_LT(channel(31, 0, 16), 25);
    EXPECT_GT(channel(0, 31, 0), 230);  // bottom-left blue
    EXPECT_LT(channel(0, 31, 16), 25);
    EXPECT_GT(channel(31, 31, 8), 200);  // bottom-right white
    EXPECT_GT(channel(31, 31, 16), 200);

    // Half transparent white over blue.
    Background(0xFF0000FF);
    draw->SetTextureColor(2, 0x80FFFFFF);
    R().CopyRender(2, 0, 0, 0, 0, 32, 32, 0);
    Picture half = graphics_test::Snapshot(*draw);
    // Blend mode 1 is still in force from above: red is 255 * 128 / 255 = 128, and blue stays full
    // because white and background both have it.
    EXPECT_NEAR(0x80, static_cast<int>(half.At(5, 5) >> 16), 2);
    EXPECT_EQ(0xFFu, half.At(5, 5) & 0xFF);
}

TEST_F(Pixels, TopLeftKeyAndAlphaTestAsTheGameDrawsItsAtlas)
{
    // No pixel of odd.bmp is white, yet (0, 0) shows the background below: key 0xFFFFFF takes the
    // colour of the top-left pixel as the key.
    ASSERT_EQ(0, draw->CreateTexture(3, "odd.bmp", 0xFFFFFF));
    GameStates();
    R().CopyRender(3, 0, 0, 0, 0, 300, 200, 0);
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_EQ(0x0000FFu, p.At(0, 0));
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (x || y)
                wrong += p.At(x, y) != (static_cast<uint32_t>(x & 0xFF) << 8 | static_cast<uint32_t>(y & 0xFF));
        }
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0x0000FFu, p.At(300, 10));
}

TEST_F(Pixels, AlphaTestAtReference102)
{
    ASSERT_EQ(0, draw->CreateTexture(4, "alpha.png", 0));
    GameStates();
    // Three texels over 30 pixels give ten columns each, so x = 5, 15 and 25 sit in the middle of
    // alpha 101, 102 and 200.
    R().StretchRender(4, 0, 0, 30, 10, 0, 0, 3, 1, 0);
    // With blending on, passing texels blend by their alpha.
    draw->SetBlendMode(1);
    R().StretchRender(4, 0, 20, 30, 10, 0, 0, 3, 1, 0);
    // Untextured: a colour below the reference is not drawn.
    R().FillRect(0, 40, 10, 10, 0x50FFFFFF);
    draw->SetBlendMode(0);
    R().FillRect(20, 40, 10, 10, 0xFFFFFFFF);
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_EQ(0x0000FFu, p.At(5, 5));
    EXPECT_EQ(0xFF0000u, p.At(15, 5));
    EXPECT_EQ(0xFF0000u, p.At(25, 5));
    EXPECT_EQ(0x0000FFu, p.At(5, 25));
    // Red at alpha 200 over blue leaves 200 red and 255 - 200 = 55 blue.
    uint32_t blended = p.At(25, 25);
    EXPECT_NEAR(200, static_cast<int>(blended >> 16), 2);
    EXPECT_NEAR(55, static_cast<int>(blended & 0xFF), 2);
    EXPECT_EQ(0x0000FFu, p.At(5, 45));
    EXPECT_EQ(0xFFFFFFu, p.At(25, 45));
}

TEST_F(Pixels, FillRectLineAndTriangle)
{
    R().FillRect(5, 6, 10, 4, 0xFFFF0000);
    R().DrawLine(20, 30, 40, 30, 4, 0xFF00FF00);
    R().DrawLine(60, 10, 60, 30, 2, 0xFFFFFFFF);
    R().DrawTriangle(100, 100, 130, 100, 100, 130, 0xFFFFFF00);
    R().FillRectC(200, 200, 10, 6, 0xFF00FFFF);
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_EQ(40, p.Count(0xFF0000, 0, 0, 64, 64));
    // Equal counts in the large area and in the exact box show that the box is filled and nothing
    // lies outside it. Count leaves out its right and bottom limits: 5..14 x 6..9 is 40 pixels.
    EXPECT_EQ(40, p.Count(0xFF0000, 5, 6, 15, 10));
    // The thickness is centred on the line: 4 about y = 30 gives rows 28..31, each 20 pixels long.
    EXPECT_EQ(80, p.Count(0x00FF00, 20, 28, 40, 32));
    EXPECT_EQ(80, p.Count(0x00FF00, 0, 0, 64, 64));
    EXPECT_EQ(40, p.Count(0xFFFFFF, 59, 10, 61, 30));
    EXPECT_EQ(40, p.Count(0xFFFFFF, 0, 0, 90, 64));
    EXPECT_EQ(0xFFFF00u, p.At(102, 102));
    // The long side runs where x + y = 230, so (128, 128) with 256 is outside.
    EXPECT_EQ(0x0000FFu, p.At(128, 128));
    EXPECT_NEAR(30 * 30 / 2, p.Count(0xFFFF00, 90, 90, 140, 140), 40);
    EXPECT_EQ(60, p.Count(0x00FFFF, 195, 197, 205, 203));
    EXPECT_EQ(60, p.Count(0x00FFFF, 180, 180, 220, 220));
}

TEST_F(Pixels, AdditiveAndInverseColourBlending)
{
    Background(0xFF404040);
    draw->SetBlendMode(2);
    R().FillRect(0, 0, 10, 10, 0xFF202020);
    draw->SetBlendMode(4);
    R().FillRect(20, 0, 10, 10, 0xFF404040);
    ASSERT_EQ(0, draw->CreateTexture(2, "white.png", 0));
    draw->SetTextureColor(2, 0xFFFFFFFF);
    R().CopyRender(2, 40, 0, 0, 0, 10, 10, 0);
    draw->SetBlendMode(2);
    draw->SetTextureColor(2, 0xFF202020);
    R().CopyRender(2, 60, 0, 0, 0, 10, 10, 0);
    Picture p = graphics_test::Snapshot(*draw);
    // 0x40 + 0x20 = 0x60 in each channel. The textured cell here and the plain rectangle below
    // must add alike.
    EXPECT_EQ(0x606060u, p.At(65, 5));
    // The software back end has no custom blend modes: said once, however often it is drawn.
    std::vector<std::string> log = graphics_test::ReadLog();
    EXPECT_EQ(
        1,
        std::count(
            log.begin(), log.end(),
            "CHJKRenderDevice::DrawStrip|: inverse colour blending not supported by software, multiplying by the inverted colour"));
    EXPECT_EQ(0x606060u, p.At(5, 5));
    // Target times (1 - source): 0x40 * (1 - 0x40 / 255).
    EXPECT_NEAR(0x30, static_cast<int>(p.At(25, 5) & 0xFF), 1);
    EXPECT_EQ(0x000000u, p.At(45, 5));
}

TEST_F(Pixels, TextInTheFontColourAtItsPlace)
{
    IHJKFont& font = *draw->Font;
    ASSERT_EQ(0, font.SetFontSize(0, 24, 0));
    ASSERT_EQ(0, font.ChangeFont(0));
    font.SetColor(0, 0xFFFF0000);
    Background(0xFF000000);
    font.BeginText(0);
    EXPECT_EQ(24, font.Print(0, 10, 10, "%d", 42));
    EXPECT_EQ(0, font.DrawText(0, 10, 100, "42", 0xFF00FF00));
    font.EndText(0);
    Picture p = graphics_test::Snapshot(*draw);
    int red = p.Count(0xFF0000, 10, 10, 40, 34);
    EXPECT_GT(red, 40);
    // Anything drawn lies within the text's place.
    int lit = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (p.At(x, y) != 0)
                ++lit;
            if (p.At(x, y) != 0) {
                EXPECT_GE(x, 10);
                EXPECT_GE(y, 10);
                EXPECT_LT(x, 40);
                EXPECT_LT(y, 34);
                // Only shades of red: coverage times the colour.
                EXPECT_EQ(0u, p.At(x, y) & 0x00FFFF);
            }
        }
    }
    // Count takes the exact colour only, so red holds the fully covered pixels. More lit pixels
    // than that means the glyph edges are smoothed.
    EXPECT_GT(lit, red);
    EXPECT_GT(p.Count(0x00FF00, 10, 100, 40, 124), 40);
    EXPECT_EQ(0, p.Count(0x00FF00, 0, 0, 640, 99));
}

// A scaled quad crossing the edges of a 64 x 48 target, against the same quad drawn wholly inside a
// larger target: every pixel of the small target must match its counterpart.
class ClippedStretch : public DrawModuleTest {
protected:
    // The margin must be at least as large as the farthest a visible quad reaches beyond the small
    // target. The quad at (-300, -250) of 700 x 561 lands at (100, 150) in the large one, of 864 x
    // 848, and ends at (800, 711), so it is not cut there.
    static const int kWidth = 64, kHeight = 48, kMargin = 400;
    void SetUp() override
    {
        DrawModuleTest::SetUp();
        source = Device()->CreateTexture(256, 256, false, nullptr);
        ASSERT_NE(nullptr, source);
        // Texel (x, y): green x, blue y, red x mod 3; opaque except transparent diagonal bands for
        // blending and the alpha test. (SDL's scaled and 1:1 blenders round partly transparent texels
        // differently, with or without clipping; vertex alpha below covers blending in between.)
        std::vector<uint32_t> texels(256 * 256);
        // Integer division makes blocks of 7 x 5 texels, and every fourth along a row or column is
        // transparent: (0, 0) is, (7, 0) is not. Such texels keep their colour bits under alpha 0.
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x)
                texels[y * 256 + x] =
                    ((x / 7 + y / 5) % 4 == 0 ? 0u : 0xFF000000u) | GridTexel(x, y) | 0x100000u * (x % 3);
        }
        ASSERT_EQ(0, Device()->UpdateTexture(source, texels.data()));
        small = Device()->CreateTexture(kWidth, kHeight, true, nullptr);
        large = Device()->CreateTexture(kWidth + 2 * kMargin, kHeight + 2 * kMargin, true, nullptr);
        ASSERT_NE(nullptr, small);
        ASSERT_NE(nullptr, large);
    }
    void TearDown() override
    {
        Device()->ReleaseTexture(source);
        Device()->ReleaseTexture(small);
        Device()->ReleaseTexture(large);
        DrawModuleTest::TearDown();
    }
    // The texels sx..sx+sw x sy..sy+sh stretched over the pixels x..x+w x y..y+h of target, mirrored as asked.
    void Draw(HJKDeviceTexture* target, int x, int y, int w, int h, int sx, int sy, int sw, int sh, bool mirrorX,
              bool mirrorY)
    {
        float uL = sx / 256.0f, uR = (sx + sw) / 256.0f, vT = sy / 256.0f, vB = (sy + sh) / 256.0f;
        // Only the texture coordinates are swapped, so a mirrored quad covers the same pixels.
        if (mirrorX)
            std::swap(uL, uR);
        if (mirrorY)
            std::swap(vT, vB);
        // Pixel centres are at whole coordinates, so the half-pixel shift makes the quad hold
        // whole pixels: x = 20 and w = 203 give 19.5..222.5, pixels 20..222.
        const float left = x - 0.5f, right = x + w - 0.5f, top = y - 0.5f, bottom = y + h - 0.5f;
        const HJKVertex quad[4] = {
            {left, top, 0.5f, 1.0f, colour, uL, vT},
            {right, top, 0.5f, 1.0f, colour, uR, vT},
            {left, bottom, 0.5f, 1.0f, colour, uL, vB},
            {right, bottom, 0.5f, 1.0f, colour, uR, vB},
        };
        ASSERT_EQ(0, Device()->SetRenderTarget(target));
        ASSERT_TRUE(Device()->Clear(0xFF0000FF));
        ASSERT_EQ(0, Device()->DrawStrip(quad, 4, source));
    }
    // Pixels of the small target that differ from the reference; drawn counts the pixels the quad changed.
    int Mismatches(int x, int y, int w, int h, int sx, int sy, int sw, int sh, bool mirrorX, bool mirrorY, int* drawn)
    {
        Draw(small, x, y, w, h, sx, sy, sw, sh, mirrorX, mirrorY);
        Draw(large, x + kMargin, y + kMargin, w, h, sx, sy, sw, sh, mirrorX, mirrorY);
        Device()->SetRenderTarget(nullptr);
        // This one is a copy, so that the second ReadTexture cannot change it, even if both calls
        // return the same buffer.
        const std::vector<uint32_t> clipped = *Device()->ReadTexture(small);
        const std::vector<uint32_t>& reference = *Device()->ReadTexture(large);
        int wrong = 0;
        *drawn = 0;
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                uint32_t expected =
                    reference[static_cast<size_t>(py + kMargin) * (kWidth + 2 * kMargin) + px + kMargin];
                wrong += clipped[static_cast<size_t>(py) * kWidth + px] != expected;
                *drawn += expected != 0xFF0000FFu;
            }
        }
        return wrong;
    }
    void ExpectSameAsUnclipped()
    {
        struct Case {
            int x, y, w, h, sx, sy, sw, sh;
        };
        // Scale factors of 7/3, 2.9, 1.5 and below 1; each crosses the edges named.
        const Case cases[] = {
            {-37, 5, 140, 30, 10, 20, 60, 29},       // left
            {20, 7, 203, 35, 3, 0, 70, 20},          // right
            {3, -41, 50, 90, 30, 40, 33, 60},        // top
            {9, 30, 45, 77, 0, 100, 45, 51},         // bottom
            {-300, -250, 700, 561, 0, 0, 256, 256},  // all four, as the title's growing picture
            {-5, -3, 60, 40, 17, 9, 100, 90},        // left and top, shrunk
        };
        for (const Case& c : cases) {
            for (int mirror = 0; mirror < 4; ++mirror) {
                int drawn = 0;
                EXPECT_EQ(0, Mismatches(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, mirror & 1, mirror & 2, &drawn))
                    << "quad at " << c.x << "," << c.y << " size " << c.w << "x" << c.h << " mirror " << mirror;
                // Two untouched pictures would match as well, so more than an eighth of the
                // target, 384 of 3072 pixels, must have changed.
                EXPECT_GT(drawn, kWidth * kHeight / 8) << c.x << "," << c.y;
            }
        }
        // Wholly outside: nothing changes.
        int drawn = 0;
        // The last column of the quad is x = -201. In the large target it starts at -100 and is
        // cut there, but the window compared begins at 400.
        EXPECT_EQ(0, Mismatches(-500, 10, 300, 30, 0, 0, 100, 10, false, false, &drawn));
        EXPECT_EQ(0, drawn);
    }

    HJKDeviceTexture* source = nullptr;
    HJKDeviceTexture* small = nullptr;
    HJKDeviceTexture* large = nullptr;
    // Colour of all four corners; white leaves the texels as they are. A test that wants another
    // sets it before calling ExpectSameAsUnclipped.
    uint32_t colour = 0xFFFFFFFF;
};

TEST_F(ClippedStretch, OpaqueCopyMatchesTheUnclippedPicture)
{
    Device()->SetRenderState(HJK_RS_ALPHABLENDENABLE, 0);
    ExpectSameAsUnclipped();
}

TEST_F(ClippedStretch, AlphaBlendingAndVertexColourMatchTheUnclippedPicture)
{
    Device()->SetRenderState(HJK_RS_ALPHABLENDENABLE, 1);
    Device()->SetRenderState(HJK_RS_SRCBLEND, HJK_BLEND_SRCALPHA);
    Device()->SetRenderState(HJK_RS_DESTBLEND, HJK_BLEND_INVSRCALPHA);
    // Alpha 0xC0 is about three quarters, so opaque texels blend with the blue background, and the
    // channels are scaled unequally: red to half, blue to a quarter, green not at all.
    colour = 0xC080FF40;
    ExpectSameAsUnclipped();
}

TEST_F(ClippedStretch, TheGamesAlphaTestMatchesTheUnclippedPicture)
{
    // The vertex colour stays white, so alpha is 0 or 255 here: the transparent bands fail the
    // test against 102 and the rest pass.
    Device()->SetRenderState(HJK_RS_ALPHATESTENABLE, 1);
    Device()->SetRenderState(HJK_RS_ALPHAFUNC, HJK_CMP_GREATEREQUAL);
    Device()->SetRenderState(HJK_RS_ALPHAREF, 102);
    ExpectSameAsUnclipped();
}

}  // namespace
