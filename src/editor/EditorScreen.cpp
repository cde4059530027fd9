/*
 * Paints the editor's picture from an EditorView and the edited map, and tells which cell, palette
 * entry or answer lies under a point. DrawEditor paints from back to front, so later parts cover
 * what earlier ones leave beyond their area. CellAt, PaletteItemAt and AnswerAt repeat the layout
 * arithmetic of DrawMap, DrawPalette and DrawQuestion, so a change to one side must be made on the
 * other. Nothing here changes the view or the map.
 */
#include "editor/EditorScreen.h"

#include "content/Game.h"
#include "content/Language.h"
#include "content/Stage.h"
#include "editor/EditorFolder.h"
#include "editor/EditorMap.h"

#include <cstdio>

namespace {

const uint32_t kBackground = 0xFF202028;
const uint32_t kBeyondMap = 0xFF101014;
// The see-through colours stay above the game's alpha test (102), which the editor draws under too.
const uint32_t kGrid = 0x70FFFFFF;
const uint32_t kText = 0xFFFFFFFF;
const uint32_t kDimText = 0xFFB0B0C0;
const uint32_t kErrorText = 0xFFFF6060;
const uint32_t kPointer = 0xFFFFFF00;
// The alpha byte 0x70 is 112, only just above the test's 102; a fainter preview or grid would
// vanish altogether.
const uint32_t kFillPreview = 0x70FFFF00;
const uint32_t kSection1 = 0xFF40FF40;
const uint32_t kSection2 = 0xFF40C0FF;
const uint32_t kBossColumn = 0xFFFF4040;
// Indexed by code - TILE_ENEMY_FIRST, so it needs an entry for each code below TILE_BOSS.
const uint32_t kKindColors[4] = {0xC0E08020, 0xC020A0E0, 0xC0A060E0, 0xC040C060};
const uint32_t kBossColor = 0xD0E02020;
const uint32_t kGroupColor = 0xC0E0E020;

// The small font's advance for a character of ASCII (a Japanese one takes 15 pixels).
enum { SMALL_ADVANCE = 8, SMALL_HEIGHT = 14 };

// Shared by DrawQuestion and AnswerAt. The answers come out at x 160..279 and 360..479, both at y
// 244..267.
enum { QUESTION_X = 120, QUESTION_Y = 180, QUESTION_W = 400, QUESTION_H = 100, ANSWER_W = 120, ANSWER_H = 24 };

void Text(IHJKDraw* draw, int x, int y, const char* text, uint32_t colour)
{
    draw->Font->DrawText(FONT_SMALL, x, y, text, colour);
}

// The right and bottom lines lie at x + w and y + h, one pixel beyond a filled rectangle of the
// same size. To stay inside a cell, DrawPointer therefore passes its size less 1.
void Frame(IHJKDraw* draw, int x, int y, int w, int h, uint32_t colour)
{
    IHJKDraw2d* r = draw->Renderer2d;
    r->DrawLine(x, y, x + w, y, 1, colour);
    r->DrawLine(x, y + h, x + w, y + h, 1, colour);
    r->DrawLine(x, y, x, y + h, 1, colour);
    r->DrawLine(x + w, y, x + w, y + h, 1, colour);
}

// A tile of the image set (0..7; any other code shows as tile 0, as the game draws it) at `size` pixels.
void DrawTile(IHJKDraw* draw, int32_t code, int x, int y, int size)
{
    // Marker codes also become tile 0, which gives DrawMarker a background to paint on.
    int tile = code >= 0 && code < TILE_CODES ? code : 0;
    int sx = tileSheetX + tile * TILE_SIZE;
    if (size == TILE_SIZE)
        draw->Renderer2d->CopyRender(0, x, y, sx, tileSheetY, TILE_SIZE, TILE_SIZE, 0);
    else
        draw->Renderer2d->StretchRender(0, x, y, size, size, sx, tileSheetY, TILE_SIZE, TILE_SIZE, 0);
}

// A marker's sign over its cell: the kind's number, "B" for the boss, the group's size; nothing for a tile.
void DrawMarker(IHJKDraw* draw, int32_t code, int x, int y, int size)
{
    if (code < TILE_ENEMY_FIRST)
        return;
    char label[16];
    uint32_t colour = kGroupColor;
    if (code < TILE_BOSS) {
        colour = kKindColors[code - TILE_ENEMY_FIRST];
        snprintf(label, sizeof label, "%d", code - TILE_ENEMY_FIRST);
    } else if (code == TILE_BOSS) {
        colour = kBossColor;
        snprintf(label, sizeof label, "B");
    } else {
        // The inverse of ToolCode's group case: code 13 is shown as 2.
        snprintf(label, sizeof label, "%d", code - 11);
    }
    // One pixel in from each side, so a rim of the tile stays visible around the marker.
    draw->Renderer2d->FillRect(x + 1, y + 1, size - 2, size - 2, colour);
    // With no buffer, snprintf just returns the number of characters. "12" is 16 pixels wide: it
    // starts 8 pixels into a 32-pixel cell and exactly at the edge of a 16-pixel one.
    int width = SMALL_ADVANCE * static_cast<int>(snprintf(nullptr, 0, "%s", label));
    Text(draw, x + (size - width) / 2, y + (size - SMALL_HEIGHT) / 2, label, code > TILE_BOSS ? 0xFF000000 : kText);
}

// The first column holding the boss marker; -1 for none.
int BossColumn()
{
    const StageMapHeader& header = EditedHeader();
    // Columns form the outer loop, so the leftmost boss wins whatever its row.
    for (int c = 0; c < header.length; ++c) {
        for (int r = 0; r < MAP_ROWS; ++r) {
            if (EditedRows()[r][c] == TILE_BOSS)
                return c;
        }
    }
    return -1;
}

int SectionOf(int column)
{
    const StageMapHeader& header = EditedHeader();
    // Section 2 is tested first, so it wins where both conditions hold. With starts at 100 and
    // 200, column 99 is in section 0, 100 in section 1 and 200 in section 2.
    return column >= header.section2Column ? 2 : column >= header.section1Column ? 1 : 0;
}

void DrawMap(IHJKDraw* draw, const EditorView& view)
{
    int size = CellSize(view);
    int length = EditedHeader().length;
    // 20 columns by 12 rows at 1x, 40 by 15 at 1/2x. The 15 small rows take 240 of the 384 pixels,
    // and the rest keeps the background.
    int width = ColumnsShown(view) * size, height = RowsShown(view) * size;
    for (int i = 0; i < ColumnsShown(view); ++i) {
        int column = view.column + i;
        int x = i * size;
        // The first column past the end fills everything to its right in one rectangle, so the
        // loop can stop.
        if (column >= length) {
            draw->Renderer2d->FillRect(x, MAP_TOP, width - x, height, kBeyondMap);
            break;
        }
        for (int j = 0; j < RowsShown(view); ++j) {
            int32_t code = EditedCell(view.row + j, column);
            DrawTile(draw, code, x, MAP_TOP + j * size, size);
            DrawMarker(draw, code, x, MAP_TOP + j * size, size);
        }
    }
    // Drawn after all cells, or the tiles would cover the lines. It starts at 1 because the outer
    // edge needs none.
    for (int i = 1; i < ColumnsShown(view); ++i)
        draw->Renderer2d->DrawLine(i * size, MAP_TOP, i * size, MAP_TOP + height, 1, kGrid);
    for (int j = 1; j < RowsShown(view); ++j)
        draw->Renderer2d->DrawLine(0, MAP_TOP + j * size, width, MAP_TOP + j * size, 1, kGrid);
}

// A column mark over the map: a line at the column's left edge and its sign at the top.
void DrawColumnMark(IHJKDraw* draw, const EditorView& view, int column, const char* sign, int slot, uint32_t colour)
{
    int i = column - view.column;
    // Marks scrolled out of view are skipped, and so is the -1 that BossColumn returns when there
    // is no boss.
    if (column < 0 || i < 0 || i >= ColumnsShown(view))
        return;
    int size = CellSize(view);
    int x = i * size;
    draw->Renderer2d->FillRect(x, MAP_TOP, 2, RowsShown(view) * size, colour);
    // Each slot is 16 pixels lower than the one before, so S1, S2 and B stay readable even when
    // all three stand on one column.
    draw->Renderer2d->FillRect(x + 2, MAP_TOP + slot * 16, 20, 16, colour);
    Text(draw, x + 4, MAP_TOP + slot * 16 + 1, sign, 0xFF000000);
}

void DrawRuler(IHJKDraw* draw, const EditorView& view)
{
    int size = CellSize(view);
    draw->Renderer2d->FillRect(0, 0, SCREEN_WIDTH, RULER_HEIGHT, 0xFF303040);
    // A number every 160 pixels: every 5 columns at 1x, every 10 at 1/2x.
    int every = view.half ? 10 : 5;
    for (int i = 0; i < ColumnsShown(view); ++i) {
        int column = view.column + i;
        bool numbered = column % every == 0;
        // Numbered columns get a tick of the ruler's full height, the others one that starts at
        // 11.
        draw->Renderer2d->DrawLine(i * size, numbered ? 0 : 11, i * size, RULER_HEIGHT, 1, kDimText);
        if (numbered) {
            char number[16];
            snprintf(number, sizeof number, "%d", column);
            Text(draw, i * size + 3, 1, number, kText);
        }
    }
}

// The strings returned by Tr serve as format strings, so a translation must keep the same
// conversions in the same order. The last branch takes whatever no range matched, negative codes
// among them.
void DescribeCode(int32_t code, char* text, size_t size)
{
    if (code >= 0 && code < TILE_GROUND_FIRST)
        snprintf(text, size, Tr("背景 %d"), code);
    else if (code >= TILE_GROUND_FIRST && code <= TILE_GROUND_LAST)
        snprintf(text, size, Tr("地面 %d"), code);
    else if (code >= TILE_ENEMY_FIRST && code < TILE_BOSS)
        snprintf(text, size, Tr("敵 %d"), code - TILE_ENEMY_FIRST);
    else if (code == TILE_BOSS)
        snprintf(text, size, "%s", Tr("ボス"));
    else if (code > TILE_BOSS)
        snprintf(text, size, Tr("群れ %d"), code - 11);
    else
        snprintf(text, size, Tr("コード %d"), code);
}

void DescribeTool(const EditorView& view, char* text, size_t size)
{
    // Section tools are handled apart because they paint no code; ToolCode gives -1 for them.
    if (view.tool == PALETTE_SECTION1 || view.tool == PALETTE_SECTION2)
        snprintf(text, size, Tr("区間 %d の始まり"), view.tool == PALETTE_SECTION1 ? 1 : 2);
    else
        DescribeCode(ToolCode(view.tool, view.groupSize), text, size);
}

void DrawPalette(IHJKDraw* draw, const EditorView& view)
{
    draw->Renderer2d->FillRect(0, PALETTE_TOP, SCREEN_WIDTH, PALETTE_HEIGHT, 0xFF303040);
    // Centres the 32-pixel items in the 44-pixel strip, which puts them at y 406. PaletteItemAt
    // computes the same value.
    int y = PALETTE_TOP + (PALETTE_HEIGHT - PALETTE_ITEM) / 2;
    for (int item = 0; item < PALETTE_ITEMS; ++item) {
        int x = PALETTE_LEFT + item * PALETTE_STEP;
        if (item == PALETTE_SECTION1 || item == PALETTE_SECTION2) {
            uint32_t colour = item == PALETTE_SECTION1 ? kSection1 : kSection2;
            draw->Renderer2d->FillRect(x, y, PALETTE_ITEM, PALETTE_ITEM, colour);
            Text(draw, x + 9, y + 9, item == PALETTE_SECTION1 ? "S1" : "S2", 0xFF000000);
        } else {
            int32_t code = ToolCode(item, view.groupSize);
            DrawTile(draw, item < TILE_CODES ? code : 0, x, y, PALETTE_ITEM);
            DrawMarker(draw, code, x, y, PALETTE_ITEM);
        }
        if (item == view.tool) {
            // Two nested frames make a thicker border. It lies in the 6-pixel gap between items,
            // so neither the item nor its neighbours are covered.
            Frame(draw, x - 2, y - 2, PALETTE_ITEM + 3, PALETTE_ITEM + 3, kPointer);
            Frame(draw, x - 3, y - 3, PALETTE_ITEM + 5, PALETTE_ITEM + 5, kPointer);
        }
    }
}

void DrawParams(IHJKDraw* draw, int y, const char* name, const StageParams& p)
{
    char text[200];
    snprintf(text, sizeof text, Tr("%s：体力 %d%% 速さ %d%% 弾速 %d%% 間隔 %d%% アイテム %d%%"), name, p.life, p.speed,
             p.shotSpeed, p.shotInterval, p.itemWeight);
    Text(draw, 4, y, text, kDimText);
}

void DrawStatus(IHJKDraw* draw, const EditorView& view)
{
    draw->Renderer2d->FillRect(0, STATUS_TOP, SCREEN_WIDTH, 480 - STATUS_TOP, 0xFF181820);
    char tool[64], cell[64], text[200];
    DescribeTool(view, tool, sizeof tool);
    int row, column;
    // Row and column are used only when this is true; for points outside the map area CellAt
    // leaves them unset.
    bool onMap = CellAt(view, view.pointerX, view.pointerY, &row, &column);
    int32_t code = onMap ? EditedCell(row, column) : 0;
    if (onMap) {
        DescribeCode(code, cell, sizeof cell);
        snprintf(text, sizeof text, Tr("列 %d 行 %d：%s　道具：%s"), column, row, cell, tool);
    } else {
        snprintf(text, sizeof text, Tr("道具：%s"), tool);
    }
    Text(draw, 4, STATUS_TOP + 1, text, kText);
    snprintf(text, sizeof text, "%s%s %d/%d", EditorMapChanged() ? "* " : "", view.half ? "x1/2" : "x1",
             EditedHeader().length, MAP_COLUMNS);
    // Right-aligned by counting 8 pixels a character, which works because this text is plain
    // ASCII; a translated string would need another measure.
    Text(draw, SCREEN_WIDTH - 4 - SMALL_ADVANCE * static_cast<int>(snprintf(nullptr, 0, "%s", text)), STATUS_TOP + 1,
         text, kDimText);

    int y = STATUS_TOP + 1 + STATUS_LINE;
    // The second line shows one thing, in order of priority: a pending message, the parameters of
    // the enemy or boss under the pointer, then the key help.
    if (view.message[0] != '\0') {
        Text(draw, 4, y, view.message, view.messageIsError ? kErrorText : kText);
    } else if (onMap && code >= TILE_ENEMY_FIRST && code < TILE_BOSS) {
        DrawParams(draw, y, cell, EditorKindParams(code - TILE_ENEMY_FIRST));
    } else if (onMap && code == TILE_BOSS) {
        char name[64];
        snprintf(name, sizeof name, Tr("ボス（区間 %d）"), SectionOf(column));
        // The boss marker has one code for all sections, so the column under the pointer decides
        // which row of parameters is shown.
        DrawParams(draw, y, name, EditorBossParams(SectionOf(column)));
    } else {
        Text(draw, 4, y, Tr("F5 試す　Ctrl+S 保存　Ctrl+Z/Y 戻す/やり直す　Tab 倍率　Esc 終わる"), kDimText);
    }
}

void DrawPointer(IHJKDraw* draw, const EditorView& view)
{
    int row, column;
    if (!CellAt(view, view.pointerX, view.pointerY, &row, &column))
        return;
    int size = CellSize(view);
    int top = row, left = column, bottom = row, right = column;
    // Without a fill the rectangle is just the pointer's cell. With one, the corners are sorted,
    // since the drag may run in either direction.
    if (view.filling) {
        top = view.fillRow < row ? view.fillRow : row;
        bottom = view.fillRow < row ? row : view.fillRow;
        left = view.fillColumn < column ? view.fillColumn : column;
        right = view.fillColumn < column ? column : view.fillColumn;
        // The drag may have begun in cells since scrolled away. With view.column 10, a start at 3
        // and the pointer at 14, left becomes 10 and the preview is 5 cells wide.
        left = left < view.column ? view.column : left;
        top = top < view.row ? view.row : top;
        draw->Renderer2d->FillRect((left - view.column) * size, MAP_TOP + (top - view.row) * size,
                                   (right - left + 1) * size, (bottom - top + 1) * size, kFillPreview);
    }
    Frame(draw, (left - view.column) * size, MAP_TOP + (top - view.row) * size, (right - left + 1) * size - 1,
          (bottom - top + 1) * size - 1, kPointer);
}

void DrawQuestion(IHJKDraw* draw)
{
    IHJKDraw2d* r = draw->Renderer2d;
    // Half-transparent black over the finished picture dims it behind the question.
    r->FillRect(0, 0, SCREEN_WIDTH, 480, 0x80000000);
    r->FillRect(QUESTION_X, QUESTION_Y, QUESTION_W, QUESTION_H, 0xFF303048);
    Frame(draw, QUESTION_X, QUESTION_Y, QUESTION_W, QUESTION_H, kText);
    Text(draw, QUESTION_X + 16, QUESTION_Y + 16, Tr("保存していない変更があります。"), kText);
    Text(draw, QUESTION_X + 16, QUESTION_Y + 34, Tr("捨てて終わりますか？"), kText);
    // The order matters: AnswerAt reports index 0 as yes and index 1 as no.
    const char* answers[2] = {Tr("はい (Y)"), Tr("いいえ (N)")};
    for (int i = 0; i < 2; ++i) {
        int x = QUESTION_X + 40 + i * (ANSWER_W + 80);
        int y = QUESTION_Y + QUESTION_H - ANSWER_H - 12;
        r->FillRect(x, y, ANSWER_W, ANSWER_H, 0xFF505070);
        Frame(draw, x, y, ANSWER_W, ANSWER_H, kText);
        Text(draw, x + 10, y + 5, answers[i], kText);
    }
}

}  // namespace

int CellSize(const EditorView& view)
{
    return view.half ? TILE_SIZE / 2 : TILE_SIZE;
}

int ColumnsShown(const EditorView& view)
{
    return SCREEN_WIDTH / CellSize(view);
}

int RowsShown(const EditorView& view)
{
    // 384 / 32 gives 12 rows; 384 / 16 gives 24, cut down to the rows the map has.
    int rows = MAP_HEIGHT / CellSize(view);
    return rows < MAP_ROWS ? rows : MAP_ROWS;
}

bool CellAt(const EditorView& view, int x, int y, int* row, int* column)
{
    int size = CellSize(view);
    // The bounds come first, so the divisions below see only non-negative offsets. At 1x with row
    // 0 and column 10 shown first, the point (70, 90) gives row 74 / 32 = 2 and column 10 + 70 /
    // 32 = 12.
    if (x < 0 || x >= ColumnsShown(view) * size || y < MAP_TOP || y >= MAP_TOP + RowsShown(view) * size)
        return false;
    *row = view.row + (y - MAP_TOP) / size;
    *column = view.column + x / size;
    // A point right of the map's last column returns false although row and column have been
    // written, so callers must go by the result.
    return *column < EditedHeader().length;
}

int PaletteItemAt(int x, int y)
{
    int top = PALETTE_TOP + (PALETTE_HEIGHT - PALETTE_ITEM) / 2;
    // Points left of the first item are refused here, because a small negative offset divided by
    // the step would round to item 0.
    if (y < top || y >= top + PALETTE_ITEM || x < PALETTE_LEFT)
        return -1;
    int item = (x - PALETTE_LEFT) / PALETTE_STEP;
    // The remainder rejects the gaps: x 45 is offset 41, item 1 with remainder 3, while x 38 is
    // offset 34, item 0 with remainder 34, past its 32 pixels.
    if (item >= PALETTE_ITEMS || (x - PALETTE_LEFT) % PALETTE_STEP >= PALETTE_ITEM)
        return -1;
    return item;
}

int32_t ToolCode(int tool, int groupSize)
{
    // Tile tools are numbered like their codes. The enemy tools and the boss follow in code order,
    // so tool 9 gives TILE_ENEMY_FIRST + 1, and a group of 5 gives 16.
    if (tool < PALETTE_ENEMY_FIRST)
        return tool;
    if (tool <= PALETTE_BOSS)
        return TILE_ENEMY_FIRST + (tool - PALETTE_ENEMY_FIRST);
    if (tool == PALETTE_GROUP)
        return groupSize + 11;
    // Not a code to paint: SetEditedCell stores what it is given, so a caller must turn to
    // SetSectionColumn for these tools.
    return -1;
}

int AnswerAt(int x, int y)
{
    int top = QUESTION_Y + QUESTION_H - ANSWER_H - 12;
    if (y < top || y >= top + ANSWER_H)
        return -1;
    for (int i = 0; i < 2; ++i) {
        int left = QUESTION_X + 40 + i * (ANSWER_W + 80);
        // The gap of 80 pixels between the two answers counts as neither.
        if (x >= left && x < left + ANSWER_W)
            return i == 0 ? 1 : 0;
    }
    return -1;
}

void DrawEditor(IHJKDraw* draw, const EditorView& view)
{
    draw->Renderer2d->FillRect(0, 0, SCREEN_WIDTH, 480, kBackground);
    DrawMap(draw, view);
    const StageMapHeader& header = EditedHeader();
    DrawColumnMark(draw, view, header.section1Column, "S1", 0, kSection1);
    DrawColumnMark(draw, view, header.section2Column, "S2", 1, kSection2);
    DrawColumnMark(draw, view, BossColumn(), "B", 2, kBossColumn);
    DrawPointer(draw, view);
    // Ruler, palette and status come after the map and the pointer, covering whatever part of a
    // fill preview reaches below the map area.
    DrawRuler(draw, view);
    DrawPalette(draw, view);
    DrawStatus(draw, view);
    if (view.asking)
        DrawQuestion(draw);
}
