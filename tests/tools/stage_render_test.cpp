#include "StageTools.h"
#include "content/Stage.h"
#include "fakes/ScratchDirectory.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const uint32_t kKey = 0xFFFF00FF;

// Tile code c of the test atlas: a solid colour of its own, tile 1 with a transparent left half.
uint32_t TileColor(int code)
{
    return 0xFF000000u | static_cast<uint32_t>(code * 30 + 10) << 16 | static_cast<uint32_t>(200 - code * 20) << 8 |
           0x40;
}

void FillArgb(SDL_Surface* s, int x, int y, int w, int h, uint32_t argb)
{
    SDL_Rect r = {x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
}

// A 24-bit BMP atlas with the tile strip where the built-in layout expects it (0, 224).
void WriteAtlas(const char* path)
{
    SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, 320, 288, 24, SDL_PIXELFORMAT_RGB24);
    FillArgb(atlas, 0, 0, 320, 288, kKey);
    for (int code = 0; code < 8; ++code)
        FillArgb(atlas, code * 32, 224, 32, 32, TileColor(code));
    FillArgb(atlas, 32, 224, 16, 32, kKey);
    ASSERT_EQ(0, SDL_SaveBMP(atlas, path));
    SDL_FreeSurface(atlas);
}

class Picture {
public:
    explicit Picture(const char* path)
    {
        SDL_Surface* loaded = IMG_Load(path);
        if (loaded) {
            surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    bool Loaded() const { return surface != nullptr; }
    int Width() const { return surface->w; }
    int Height() const { return surface->h; }
    uint32_t At(int x, int y) const
    {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    }

private:
    SDL_Surface* surface = nullptr;
};

// The top-left pixel of map cell (row, column) in the picture.
int CellX(int column)
{
    return column * RENDER_TILE;
}
int CellY(int row)
{
    return RENDER_RULER + row * RENDER_TILE;
}

// 24 columns, sections at 3 and 6: a floor of code 5 in the bottom row, a transparent-edged tile 1
// at (2, 1), a group of three (code 14) before an enemy of kind 1 at row 7, the boss at (7, 8).
void TestMap(StageMapHeader* header, int32_t (*rows)[MAP_COLUMNS])
{
    *header = {24, 3, 6};
    for (int r = 0; r < MAP_ROWS; ++r)
        for (int c = 0; c < 24; ++c)
            rows[r][c] = r == MAP_ROWS - 1 ? 5 : 0;
    rows[2][1] = 1;
    rows[7][3] = 14;
    rows[7][4] = 9;
    rows[7][8] = TILE_BOSS;
}

int32_t rows[MAP_ROWS][MAP_COLUMNS];

TEST(StageRenderTest, DrawsTilesMarkersSectionsAndRuler)
{
    ScratchDirectory scratch;
    WriteAtlas("atlas.bmp");
    StageMapHeader header;
    TestMap(&header, rows);
    RenderOptions options;
    options.atlasPath = "atlas.bmp";
    ASSERT_EQ(0, RenderStageMap(header, rows, options, "map.png", stderr));

    Picture picture("map.png");
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(24 * RENDER_TILE, picture.Width());
    EXPECT_EQ(RENDER_RULER + MAP_ROWS * RENDER_TILE, picture.Height());

    // Tiles from the atlas; its transparent colour shows the flat background.
    EXPECT_EQ(TileColor(0), picture.At(CellX(1) + 16, CellY(3) + 16));
    EXPECT_EQ(TileColor(5), picture.At(CellX(1) + 16, CellY(14) + 16));
    EXPECT_EQ(TileColor(1), picture.At(CellX(1) + 24, CellY(2) + 16));
    EXPECT_EQ(RENDER_BACKGROUND, picture.At(CellX(1) + 8, CellY(2) + 16));

    // Markers: the kind's disc beside its digit, the boss's red square, the group's yellow tag.
    EXPECT_EQ(renderKindColors[1], picture.At(CellX(4) + 16 - 8, CellY(7) + 16));
    EXPECT_EQ(RENDER_MARK_INK, picture.At(CellX(4) + 14, CellY(7) + 9));  // the top of the digit 1
    EXPECT_EQ(RENDER_BOSS, picture.At(CellX(8) + 5, CellY(7) + 5));
    EXPECT_EQ(RENDER_GROUP, picture.At(CellX(3) + 8, CellY(7) + 22));
    // A marker cell shows tile 0 around its mark, as the game draws it.
    EXPECT_EQ(TileColor(0), picture.At(CellX(4) + 1, CellY(7) + 1));

    // Section lines along the left edge of their first column, not in between.
    EXPECT_EQ(RENDER_SECTION, picture.At(CellX(3) + 1, CellY(10)));
    EXPECT_EQ(RENDER_SECTION, picture.At(CellX(6) + 1, CellY(10)));
    EXPECT_EQ(TileColor(0), picture.At(CellX(5) + 1, CellY(10) + 16));

    // Ruler: a long tick every ten columns, a short one at the others.
    EXPECT_EQ(RENDER_RULER_INK, picture.At(CellX(10), 2));
    EXPECT_EQ(RENDER_RULER_INK, picture.At(CellX(20) + 1, 2));
    EXPECT_EQ(RENDER_RULER_BACK, picture.At(CellX(5), 2));
    EXPECT_EQ(RENDER_RULER_INK, picture.At(CellX(5), RENDER_RULER - 1));
    EXPECT_EQ(RENDER_RULER_BACK, picture.At(CellX(5) + 16, RENDER_RULER - 1));
}

TEST(StageRenderTest, ColumnsAndScaleSetThePictureSize)
{
    struct Case {
        int first, last;  // -1: to the end
        double scale;
        int width, height;
    };
    const int fullHeight = RENDER_RULER + MAP_ROWS * RENDER_TILE;  // 496
    const Case cases[] = {
        {0, -1, 1.0, 24 * 32, fullHeight},
        {3, 10, 1.0, 8 * 32, fullHeight},
        {23, 23, 1.0, 32, fullHeight},
        {0, -1, 0.25, 24 * 8, fullHeight / 4},
        {0, -1, 2.0, 24 * 64, fullHeight * 2},
        {4, 13, 0.5, 10 * 16, fullHeight / 2},
        {0, 0, 0.0625, 2, 31},
    };
    ScratchDirectory scratch;
    StageMapHeader header;
    TestMap(&header, rows);
    for (const Case& c : cases) {
        RenderOptions options;
        options.firstColumn = c.first;
        options.lastColumn = c.last;
        options.scale = c.scale;
        ASSERT_EQ(0, RenderStageMap(header, rows, options, "map.png", stderr));
        Picture picture("map.png");
        ASSERT_TRUE(picture.Loaded());
        EXPECT_EQ(c.width, picture.Width()) << c.first << "-" << c.last << " x" << c.scale;
        EXPECT_EQ(c.height, picture.Height()) << c.first << "-" << c.last << " x" << c.scale;
    }
}

TEST(StageRenderTest, ColumnsStartAtTheLeftEdge)
{
    ScratchDirectory scratch;
    StageMapHeader header;
    TestMap(&header, rows);
    RenderOptions options;
    options.firstColumn = 3;
    options.lastColumn = 12;
    ASSERT_EQ(0, RenderStageMap(header, rows, options, "map.png", stderr));
    Picture picture("map.png");
    ASSERT_TRUE(picture.Loaded());
    // Section 1 starts at column 3, the first drawn; the enemy of column 4 is the second cell.
    EXPECT_EQ(RENDER_SECTION, picture.At(1, CellY(10)));
    EXPECT_EQ(renderKindColors[1], picture.At(CellX(1) + 16 - 8, CellY(7) + 16));
    EXPECT_EQ(RENDER_BOSS, picture.At(CellX(5) + 5, CellY(7) + 5));
    // The ruler keeps the map's column numbers: the long tick of column 10 is at cell 7.
    EXPECT_EQ(RENDER_RULER_INK, picture.At(CellX(7), 2));
    EXPECT_EQ(RENDER_RULER_BACK, picture.At(CellX(6), 2));
}

TEST(StageRenderTest, FlatColoursWithoutAnImageSet)
{
    ScratchDirectory scratch;
    StageMapHeader header;
    TestMap(&header, rows);
    ASSERT_EQ(0, RenderStageMap(header, rows, RenderOptions(), "map.png", stderr));
    Picture picture("map.png");
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(RENDER_BACKGROUND, picture.At(CellX(1) + 16, CellY(3) + 16));
    EXPECT_EQ(RENDER_GROUND, picture.At(CellX(1) + 16, CellY(14) + 16));
}

TEST(StageRenderTest, TileStripFollowsTheLayoutFile)
{
    ScratchDirectory scratch;
    WriteAtlas("atlas.bmp");
    // The layout's fifth sheet line moves the tile strip down a tile: code 0 now reads the key colour.
    std::string layout = "flags\nh,0\nb,0\nr,0\ncolours\nt,0,0,0\nb,255,0,0\nk,128,255,128\nsprites\n";
    for (int i = 0; i < 7; ++i)
        layout += "s,0,0,32,1,1\n";
    layout += "tiles,0,192,0,0,0\nicons,96,160,32\nbar,0,256,160,8\ndigits,0,160,16,32\n";
    scratch.Write("atlas.csv", layout);
    StageMapHeader header;
    TestMap(&header, rows);
    RenderOptions options;
    options.atlasPath = "atlas.bmp";
    options.layoutPath = "atlas.csv";
    ASSERT_EQ(0, RenderStageMap(header, rows, options, "map.png", stderr));
    ResetImageSetLayout();
    Picture picture("map.png");
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(RENDER_BACKGROUND, picture.At(CellX(1) + 16, CellY(3) + 16));
}

TEST(StageRenderTest, MissingAtlasFails)
{
    ScratchDirectory scratch;
    StageMapHeader header;
    TestMap(&header, rows);
    RenderOptions options;
    options.atlasPath = "none.bmp";
    EXPECT_EQ(-1, RenderStageMap(header, rows, options, "map.png", stderr));
}

}  // namespace
