#pragma once

#include "content/StageFile.h"
#include "game/StageCheck.h"

#include <cstdio>

// The stage compiler's pictures, kept apart from its command line so that tests drive them
// directly; its checks are the game's own (StageCheck.h), which checks packages as it installs them.

// How a map picture is drawn. Without an atlas the tiles are flat colours (background light, ground
// dark); with one, tile code c is the 32-pixel cell at (tileSheetX + 32 c, tileSheetY) of it.
struct RenderOptions {
    const char* atlasPath = nullptr;   // a BMP; its top-left pixel is the transparent colour
    const char* layoutPath = nullptr;  // the image set's layout file; null for the built-in layout
    int firstColumn = 0;               // the columns drawn, both included; -1: to the map's end
    int lastColumn = -1;
    double scale = 1.0;  // the picture's size against 32 pixels a tile, RENDER_MIN_SCALE..RENDER_MAX_SCALE
};

// Draws the map (or the options' columns) as one PNG: a ruler strip above the map with a tick and the column number
// every ten columns, the 15 rows of 32-pixel tiles, section boundaries as vertical lines, and the
// markers drawn over their cells: enemies as a disc in the kind's colour with the kind's digit,
// the boss as a red square with "B", group markers as a yellow tag with the group size. Problems go
// to `errors`. The picture is (columns x 32) by (16 + 480) pixels times the scale, rounded. 0 or -1.
int RenderStageMap(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS], const RenderOptions& options,
                   const char* pngPath, FILE* errors);

// Geometry of the picture, for the tests and the README.
enum {
    RENDER_TILE = 32,
    RENDER_RULER = 16,  // the ruler strip's height above row 0
};
// A 2000-column map at 1/16 is 4000 pixels wide; at 4 a tile is 128 pixels.
const double RENDER_MIN_SCALE = 0.0625;
const double RENDER_MAX_SCALE = 4.0;
// Colours of the picture (ARGB).
enum : uint32_t {
    RENDER_BACKGROUND = 0xFFD8E4F0,
    RENDER_GROUND = 0xFF4A4036,
    RENDER_RULER_BACK = 0xFF202020,
    RENDER_RULER_INK = 0xFFFFFFFF,
    RENDER_SECTION = 0xFF00C8FF,
    RENDER_BOSS = 0xFFD01010,
    RENDER_GROUP = 0xFFFFD000,
    RENDER_MARK_INK = 0xFF000000,
};
// Disc colour of enemy kind 0..3.
extern const uint32_t renderKindColors[4];
