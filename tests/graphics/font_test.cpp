// The text object: font slots, creation and fallback, styles, layout and clipping. Face names and
// strings here are Shift-JIS, as the program passes them.
#include "DrawModuleFixture.h"

#include <string>

using graphics_test::DrawModuleTest;
using graphics_test::Picture;

namespace {

// Runs once, before the first test, and not again for each font test.
class FontScratch : public testing::Environment {
public:
    void SetUp() override { graphics_test::EnterScratchDirectory("font"); }
};
// Registered during static initialisation; GoogleTest takes ownership of the object.
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new FontScratch);

// The edges are inclusive, so right - left is the width minus one. They start inside out so that
// the first lit pixel sets all four. If lit stays 0 they mean nothing, which is why several tests
// assert lit > 0 before comparing edges.
struct Extent {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int lit = 0;
};

// Lit (non-black) pixels inside [x0, x1) x [y0, y1).
Extent LitExtent(const Picture& p, int x0, int y0, int x1, int y1)
{
    Extent e;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Any colour other than pure black counts, including the dim pixels of a smoothed
            // edge, so the background has to be cleared to black first.
            if (p.At(x, y) == 0)
                continue;
            ++e.lit;
            e.left = std::min(e.left, x);
            e.top = std::min(e.top, y);
            e.right = std::max(e.right, x);
            e.bottom = std::max(e.bottom, y);
        }
    }
    return e;
}

// Each test starts on a black picture, draws with slots it sets up through Make, and measures the
// lit pixels of a snapshot. The font object is borrowed from the draw module and must not be
// deleted here.
class Fonts : public DrawModuleTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because it provides the draw object used below.
        DrawModuleTest::SetUp();
        font = draw->Font;
        draw->SetClearColor(0xFF000000);
        draw->Clear();
    }
    // The setters only store the settings; ChangeFont builds the font from them. It returns 0 when
    // the font was made, 1 when creation failed and -1 for a bad number. Width 0 leaves the face
    // its own character width.
    int Make(int n, int height, uint32_t style)
    {
        font->SetFontName(n, "ＭＳ ゴシック");
        font->SetFontSize(n, height, 0);
        font->SetFontStyle(n, style);
        font->SetColor(n, 0xFFFFFFFF);
        return font->ChangeFont(n);
    }
    IHJKFont* font = nullptr;
};

// DrawText returns the height of the text it drew, here one line of 10 pixels.
TEST_F(Fonts, StartUpFontZeroIsTheTenPixelGothic)
{
    EXPECT_STREQ("ＭＳ ゴシック", font->GetFontName(0));
    EXPECT_EQ(1, font->EnableFont(0));
    EXPECT_EQ(10, font->DrawText(0, 0, 0, "A"));
}

// A failed creation returns 1, logs one line and puts the last good name back. The font made
// earlier stays in use, so the text height is still 14 and not the 30 just requested.
TEST_F(Fonts, FailedCreationFallsBackToTheLastGoodFace)
{
    ASSERT_EQ(0, Make(1, 14, 0x10010));
    graphics_test::ClearLog();
    font->SetFontName(1, "");
    font->SetFontSize(1, 30, 0);
    EXPECT_EQ(1, font->ChangeFont(1));
    EXPECT_EQ(std::vector<std::string>{"CHJKDxFont::ChangeFont|: CreateFont Failed"}, graphics_test::ReadLog());
    EXPECT_STREQ("ＭＳ ゴシック", font->GetFontName(1));
    // Still the 14-pixel font.
    EXPECT_EQ(14, font->DrawText(1, 0, 0, "x"));
    EXPECT_EQ(1, font->EnableFont(1));
}

// A valid slot without a font gives 0 from BeginText and EndText but -1 from DrawText. Numbers
// outside the range must be harmless too: GetFontName still returns a string rather than null, and
// for SetColor it is enough that the call comes back.
TEST_F(Fonts, FontNeverCreatedStaysDisabledAndDrawsNothing)
{
    EXPECT_EQ(0, font->EnableFont(5));
    EXPECT_EQ(1, font->DisableFont(5));
    EXPECT_EQ(-1, font->DrawText(5, 0, 0, "x"));
    EXPECT_EQ(0, font->BeginText(5));
    EXPECT_EQ(0, font->EndText(5));
    // Numbers outside 0..31.
    EXPECT_EQ(-1, font->DrawText(32, 0, 0, "x"));
    EXPECT_EQ(-1, font->ChangeFont(-1));
    EXPECT_EQ(-1, font->SetFontSize(40, 10, 0));
    EXPECT_STREQ("", font->GetFontName(99));
    font->SetColor(77, 0);
}

// ResetFont changes the settings, and the following ChangeFont makes the font, bringing 64 pixels
// down to 10. The two expected names differ in one character: the first has an ASCII space, the
// second a full-width one. Keep both as they are when editing.
TEST_F(Fonts, ResetFontGivesTheInitialFace)
{
    ASSERT_EQ(0, Make(2, 64, 0x10));
    EXPECT_EQ(0, font->ResetFont(2));
    EXPECT_STREQ("ＭＳ ゴシック", font->GetFontName(2));
    EXPECT_EQ(0, font->ChangeFont(2));
    EXPECT_STREQ("ＭＳ　ゴシック", font->GetFontName(2));
    EXPECT_EQ(10, font->DrawText(2, 0, 0, "x"));
}

TEST_F(Fonts, ObsoleteChangeFontLogsOnce)
{
    EXPECT_EQ(0, font->ChangeFont(1u, 2u, 3u, 4u));
    EXPECT_EQ(0, font->ChangeFont(1u, 2u, 3u, 4u));
    EXPECT_EQ(std::vector<std::string>{"CHJKDxFont::ChangeFont|: LEGACY function"}, graphics_test::ReadLog());
}

// Bit 0 of the style means italic. The two letters are drawn in separate bands, rows 0 to 44 and
// 50 to 94, so that one snapshot measures both.
TEST_F(Fonts, ItalicSlantsTheLetters)
{
    ASSERT_EQ(0, Make(3, 40, 0));
    font->DrawText(3, 100, 0, "I");
    ASSERT_EQ(0, Make(4, 40, 1));
    font->DrawText(4, 100, 50, "I");
    Picture p = graphics_test::Snapshot(*draw);
    Extent upright = LitExtent(p, 0, 0, 640, 45);
    Extent slanted = LitExtent(p, 0, 50, 640, 95);
    ASSERT_GT(upright.lit, 0);
    // An upright I is one narrow stroke; slanted, its top leans right of its foot.
    EXPECT_GT(slanted.right - slanted.left, upright.right - upright.left + 4);
}

TEST_F(Fonts, WidthNarrowsTheCharacters)
{
    ASSERT_EQ(0, Make(10, 24, 0));
    font->DrawText(10, 0, 0, "MMMMMMMM");
    font->SetFontSize(10, 24, 6);
    ASSERT_EQ(0, font->ChangeFont(10));
    EXPECT_EQ(24, font->DrawText(10, 0, 40, "MMMMMMMM"));
    Picture p = graphics_test::Snapshot(*draw);
    Extent natural = LitExtent(p, 0, 0, 640, 30);
    Extent narrow = LitExtent(p, 0, 40, 640, 70);
    // Eight characters of an average width of 6 pixels instead of the face's own 12.
    EXPECT_NEAR(48, narrow.right + 1, 6);
    EXPECT_GT(natural.right, narrow.right * 3 / 2);
}

// Bit 0x10 of the style means bold. The same text must light over a tenth more pixels, a margin
// that keeps small differences in smoothing from passing as bold.
TEST_F(Fonts, BoldDrawsHeavierStrokes)
{
    ASSERT_EQ(0, Make(5, 24, 0));
    font->DrawText(5, 0, 0, "HHHH");
    ASSERT_EQ(0, Make(6, 24, 0x10));
    font->DrawText(6, 0, 40, "HHHH");
    Picture p = graphics_test::Snapshot(*draw);
    EXPECT_GT(LitExtent(p, 0, 40, 640, 70).lit, LitExtent(p, 0, 0, 640, 30).lit * 11 / 10);
}

TEST_F(Fonts, LineFeedsTabsAndClipping)
{
    ASSERT_EQ(0, Make(7, 20, 0));
    // Two lines of 20 pixels give 40. A line feed returns to the x where the text began, 30, and
    // not to the picture's edge.
    EXPECT_EQ(40, font->DrawText(7, 30, 0, "I\nI"));
    Picture p = graphics_test::Snapshot(*draw);
    Extent first = LitExtent(p, 0, 0, 640, 20);
    Extent second = LitExtent(p, 0, 20, 640, 40);
    ASSERT_GT(first.lit, 0);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.top + 20, second.top);

    // A tab moves to the next stop of eight average widths.
    draw->Clear();
    font->DrawText(7, 30, 100, "I");
    font->DrawText(7, 30, 140, "\tI");
    p = graphics_test::Snapshot(*draw);
    int shift = LitExtent(p, 0, 140, 640, 170).left - LitExtent(p, 0, 100, 640, 130).left;
    // With an average width of 8 to 12 pixels, eight of them make a shift of 64 to 96, always a
    // multiple of 8.
    EXPECT_EQ(0, shift % 8);
    EXPECT_GE(shift, 8 * 8);
    EXPECT_LE(shift, 8 * 12);

    // Cut at the draw area's right and bottom edges.
    draw->Clear();
    // The area's edges are exclusive: the last usable column is 99 and the last row 214, so a
    // 20-pixel line starting at y = 200 loses its lower part. The lower bound on the right edge
    // catches text that stops too early.
    font->SetDrawArea(100, 215);
    font->DrawText(7, 10, 200, "WWWWWWWWWWWWWWWWWWWW");
    p = graphics_test::Snapshot(*draw);
    Extent cut = LitExtent(p, 0, 190, 640, 230);
    ASSERT_GT(cut.lit, 0);
    EXPECT_LE(cut.right, 99);
    EXPECT_GE(cut.right, 90);
    EXPECT_LE(cut.bottom, 214);
}

TEST_F(Fonts, PrintCutsAtTwoHundredFiftyFiveCharacters)
{
    ASSERT_EQ(0, Make(8, 10, 0x10000));
    // Wider than the text, so that the area's right edge is not what ends the lines.
    font->SetDrawArea(10000, 480);
    std::string longText(300, 'X');
    font->Print(8, 0, 0, "%s", longText.c_str());
    std::string first(255, 'X');
    font->DrawText(8, 0, 20, first.c_str());
    Picture p = graphics_test::Snapshot(*draw);
    // Both lines run off the 640-pixel picture; the printed one is no longer than the cut one.
    EXPECT_EQ(LitExtent(p, 0, 0, 640, 12).lit, LitExtent(p, 0, 20, 640, 32).lit);
}

// Glyphs are checked after the whole string is drawn, so a refill in the middle of it must not
// lose those already placed.
TEST_F(Fonts, ManyDifferentGlyphsRefillTheAtlas)
{
    ASSERT_EQ(0, Make(9, 64, 0));
    // Kanji of the first level, far more than one atlas of 64-pixel glyphs holds.
    std::string text;
    int count = 0;
    for (int lead = 0x89; lead <= 0x93 && count < 600; ++lead) {
        for (int trail = 0x40; trail <= 0xFC && count < 600; ++trail) {
            // 0x7F is never a trail byte in Shift-JIS. That leaves 188 characters per lead byte,
            // so 600 are reached within the fourth one.
            if (trail == 0x7F)
                continue;
            text.push_back(static_cast<char>(lead));
            text.push_back(static_cast<char>(trail));
            ++count;
        }
    }
    for (int part = 0; part < 10; ++part) {
        draw->Clear();
        // 120 bytes are 60 two-byte characters, and ten such pieces use up all 600. The length has
        // to stay even, or a piece would begin in the middle of a character.
        std::string piece = text.substr(static_cast<size_t>(part) * 120, 120);
        EXPECT_EQ(64, font->DrawText(9, 0, 0, piece.c_str()));
        Picture p = graphics_test::Snapshot(*draw);
        // Every one of the first nine glyphs is there.
        for (int g = 0; g < 9; ++g)
            EXPECT_GT(LitExtent(p, g * 64, 0, g * 64 + 64, 64).lit, 50) << part << " " << g;
    }
}

}  // namespace
