#pragma once

#include "app/IHJKDraw.h"

#include <cstdint>

// The editor's picture: where its parts lie in the 640 x 480 picture, what it shows (EditorView),
// and the drawing of it from that record and the editor's map.

enum {
    SCREEN_WIDTH = 640,
    RULER_HEIGHT = 16,  // the column ruler at the top
    MAP_TOP = RULER_HEIGHT,
    MAP_HEIGHT = 384,  // 12 rows at 1x, all 15 at 1/2x
    PALETTE_TOP = MAP_TOP + MAP_HEIGHT,
    PALETTE_HEIGHT = 44,
    PALETTE_ITEM = 32,
    PALETTE_STEP = 38,
    PALETTE_LEFT = 4,
    STATUS_TOP = PALETTE_TOP + PALETTE_HEIGHT,  // two lines of the small font
    STATUS_LINE = 16,
    TILE_SIZE = 32,  // the game's scale
    TILE_CODES = 8,  // the image set's tiles: 0..3 background, 4..7 ground
};

// Palette entries: the tiles, the four enemy kinds, the boss, the group marker (of the chosen
// size) and the two section marks.
enum PaletteItem {
    PALETTE_TILE_FIRST = 0,
    PALETTE_ENEMY_FIRST = TILE_CODES,
    PALETTE_BOSS = PALETTE_ENEMY_FIRST + 4,
    PALETTE_GROUP,
    PALETTE_SECTION1,
    PALETTE_SECTION2,
    PALETTE_ITEMS,
};

struct EditorView {
    bool half;   // 1/2x: 16-pixel cells
    int column;  // the first column shown
    int row;     // the first row shown (1x shows 12 of the 15)
    int pointerX, pointerY;
    int tool;       // PaletteItem
    int groupSize;  // of the group marker tool
    bool filling;   // a shift-drag: the rectangle from (fillRow, fillColumn) to the pointer's cell
    int fillRow, fillColumn;
    bool asking;  // the question whether to leave without saving is shown
    char message[160];
    bool messageIsError;
};

int CellSize(const EditorView& view);
int ColumnsShown(const EditorView& view);
int RowsShown(const EditorView& view);
// The map cell under a point of the picture; false when the point is off the map.
bool CellAt(const EditorView& view, int x, int y, int* row, int* column);
// The palette entry under a point; -1 for none.
int PaletteItemAt(int x, int y);
// The code a tool paints; -1 for the section marks.
int32_t ToolCode(int tool, int groupSize);
// The question's answers: 1 yes, 0 no, -1 neither.
int AnswerAt(int x, int y);

// The whole picture.
void DrawEditor(IHJKDraw* draw, const EditorView& view);
