#pragma once

#include "content/Settings.h"
#include "content/Stage.h"

// In-game display: step 15 of the in-game frame draws the whole scene from texture slot 0.
void DrawInGame();

// One cell of a sprite, w x w with w = cellSize x scale, centred on (x, y) and turned by angle; the
// counter picks the animation frame, the row the line of the sheet.
void DrawSprite(const SpriteDef& sprite, int x, int y, int counter, int row, double scale, double angle);
// n (at least 0) in image digits, its last digit's top-left at (x, y), the others leftwards.
void DrawNumber(int n, int x, int y);
// `count` icons of sheet row `row` from (x, y), or one icon and the number when there are 10 or more.
void DrawIcons(int count, int row, int x, int y);
// A credits line in font 1: label, the table's title and author for `index` (a test asset below 0;
// a choice beyond the table's rows, which only a foreign settings file can make, shows no title),
// underlined in the text colour.
void DrawCreditLine(int x, int y, const char* label, const CreditRow* table, int rowCount, int index);
