// The editor as an author uses it: keys and the mouse through the input interface, the picture
// through the recording draw module, the folder on disk.
#include "content/StageText.h"
#include "editor/Editor.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptedInput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int kLength = 100;
int32_t rows[MAP_ROWS][MAP_COLUMNS];

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditorScreen : public testing::Test {
public:
    ScratchDirectory scratch;
    std::string folder;
    ScriptedInput input;
    RecordingDraw draw;

    void SetUp() override
    {
        folder = scratch.Path() + "/mine";
        std::filesystem::create_directory(folder);
        // Sky with a floor of tile 4, section 1 at 30 and section 2 at 60.
        std::string text = "# my stage\nsection1 30\nsection2 60\n";
        for (int r = 0; r < MAP_ROWS; ++r)
            text += "row " + std::string(kLength, r == 14 ? '4' : '.') + "\n";
        std::ofstream(folder + "/stage.txt") << text;
        std::ofstream(folder + "/edit.csv") << "row,life,speed,shotSpeed,shotInterval,itemWeight\n"
                                               "drone,110,120,130,140,150\ndart,1,2,3,4,5\nturret,9,9,9,9,9\n"
                                               "carrier,9,9,9,9,9\n"
                                               "boss section 0,10,10,10,10,10\nboss section 1,21,22,23,24,25\n"
                                               "boss section 2,31,32,33,34,35\n";
        ASSERT_EQ(0, OpenEditor(&draw, &input, folder.c_str(), stderr));
    }

    void TearDown() override { CloseEditor(); }

    // One frame; then pressed counters become held ones and released ones up, as the input module counts.
    EditorRequest Frame()
    {
        draw.Forget();
        EditorRequest request = EditorFrame();
        for (int& key : input.keys)
            key = key == 1 ? 2 : key == -1 ? 0 : key;
        for (int& button : input.mouseButtons)
            button = button == 1 ? 2 : button == -1 ? 0 : button;
        input.wheel = 0;
        return request;
    }

    EditorRequest Key(int code, int modifier = 0)
    {
        if (modifier)
            input.keys[modifier] = 2;
        input.keys[code] = 1;
        EditorRequest request = Frame();
        input.keys[code] = -1;
        Frame();
        if (modifier)
            input.keys[modifier] = 0;
        return request;
    }

    // The picture point of a cell's centre at 1x with the view at its start.
    void PointAt(int row, int column)
    {
        input.mouseX = column * 32 + 16;
        input.mouseY = 16 + row * 32 + 16;
    }

    // A drag with `button` over the cells given, pressed on the first and released on the last.
    void Drag(int button, const std::vector<std::pair<int, int>>& cells)
    {
        for (size_t i = 0; i < cells.size(); ++i) {
            PointAt(cells[i].first, cells[i].second);
            input.mouseButtons[button] = i == 0 ? 1 : 2;
            Frame();
        }
        input.mouseButtons[button] = -1;
        Frame();
    }

    void Click(int button, int row, int column) { Drag(button, {{row, column}}); }

    int32_t Cell(int row, int column) { return EditorMapRows()[row][column]; }

    bool Drawn(const std::string& text)
    {
        for (const std::string& drawn : draw.Texts()) {
            if (drawn.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // The map as saved in the folder.
    StageMapHeader Saved()
    {
        StageMapHeader header = {};
        FILE* in = fopen((folder + "/stage.txt").c_str(), "r");
        EXPECT_NE(nullptr, in);
        if (in) {
            EXPECT_EQ(0, CompileStageText(in, "stage.txt", stderr, &header, rows));
            fclose(in);
        }
        return header;
    }
};

TEST_F(EditorScreen, PaintingAndErasingAreOneStepADrag)
{
    Key(HJK_KEY_1 + 5);  // tile 5
    Drag(0, {{2, 3}, {2, 4}, {3, 4}});
    EXPECT_EQ(5, Cell(2, 3));
    EXPECT_EQ(5, Cell(2, 4));
    EXPECT_EQ(5, Cell(3, 4));
    EXPECT_TRUE(EditorUnsaved());
    Drag(1, {{2, 4}, {3, 4}});  // the right button clears to sky
    EXPECT_EQ(5, Cell(2, 3));
    EXPECT_EQ(0, Cell(2, 4));
    EXPECT_EQ(0, Cell(3, 4));

    Key(HJK_KEY_Z, HJK_KEY_LCONTROL);
    EXPECT_EQ(5, Cell(2, 4));
    EXPECT_EQ(5, Cell(3, 4));
    Key(HJK_KEY_Z, HJK_KEY_RCONTROL);
    EXPECT_EQ(0, Cell(2, 3));
    EXPECT_FALSE(EditorUnsaved());
    Key(HJK_KEY_Y, HJK_KEY_LCONTROL);
    EXPECT_EQ(5, Cell(2, 3));
    EXPECT_EQ(5, Cell(3, 4));
    EXPECT_TRUE(EditorUnsaved());
}

TEST_F(EditorScreen, AShiftDragFillsTheRectangleItShows)
{
    Key(HJK_KEY_1 + 6);  // tile 6
    input.keys[HJK_KEY_LSHIFT] = 2;
    PointAt(5, 8);
    input.mouseButtons[0] = 1;
    Frame();
    PointAt(2, 10);
    input.mouseButtons[0] = 2;
    Frame();
    // Shown while dragging, not yet painted.
    EXPECT_EQ(1u, draw.CallsStartingWith("FillRect(256,80,96,128,70ffff00)").size());
    EXPECT_EQ(0, Cell(3, 9));
    input.mouseButtons[0] = -1;
    Frame();
    input.keys[HJK_KEY_LSHIFT] = 0;
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < kLength; ++c)
            ASSERT_EQ(r >= 2 && r <= 5 && c >= 8 && c <= 10 ? 6 : r == 14 ? 4 : 0, Cell(r, c)) << r << " " << c;
    }
    Key(HJK_KEY_Z, HJK_KEY_LCONTROL);
    EXPECT_FALSE(EditorUnsaved());
}

struct ToolCase {
    std::vector<int> keys;  // pressed in turn; 0 for none
    int paletteItem;        // clicked in the palette when >= 0
    int32_t code;           // what a click on the map then places
};

TEST_F(EditorScreen, ThePaletteChoosesWhatAClickPlaces)
{
    const ToolCase cases[] = {
        {{HJK_KEY_1 + 4}, -1, 4},
        {{HJK_KEY_1 + 7}, -1, 7},
        {{HJK_KEY_1 + 8}, -1, 8},                                 // enemy kind 0
        {{HJK_KEY_1 + 8, HJK_KEY_1 + 8, HJK_KEY_1 + 8}, -1, 10},  // pressed again: the next kinds
        {{HJK_KEY_0}, -1, 12},                                    // the boss
        {{HJK_KEY_G}, -1, 13},                                    // a group of 2
        {{HJK_KEY_EQUALS, HJK_KEY_EQUALS, HJK_KEY_EQUALS}, -1, 16},
        {{HJK_KEY_MINUS, HJK_KEY_MINUS, HJK_KEY_MINUS, HJK_KEY_MINUS}, -1, 61},  // 2 - 1 turns to 50
        {{}, 3, 3},                                                              // palette: tile 3
        {{}, 11, 11},                                                            // enemy kind 3
        {{}, 12, 12},                                                            // the boss
    };
    int column = 2;
    for (const ToolCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "code " << k.code);
        Key(HJK_KEY_1);  // each case from tile 0
        for (int key : k.keys)
            Key(key);
        if (k.paletteItem >= 0) {
            input.mouseX = 4 + k.paletteItem * 38 + 10;
            input.mouseY = 410;
            input.mouseButtons[0] = 1;
            Frame();
            input.mouseButtons[0] = -1;
            Frame();
        }
        Click(0, 4, column);
        EXPECT_EQ(k.code, Cell(4, column));
        Click(1, 4, column);  // and the right button removes it
        EXPECT_EQ(0, Cell(4, column));
        ++column;
    }
}

TEST_F(EditorScreen, TheSectionMarksMoveToTheClickedColumn)
{
    Key(HJK_KEY_RBRACKET);
    Click(0, 7, 12);
    EXPECT_EQ(12, EditorMapHeader().section2Column);
    Key(HJK_KEY_LBRACKET);
    Click(0, 0, 3);
    EXPECT_EQ(3, EditorMapHeader().section1Column);
    EXPECT_EQ(0, Cell(0, 3));  // the cells stay as they were
    Key(HJK_KEY_Z, HJK_KEY_LCONTROL);
    Key(HJK_KEY_Z, HJK_KEY_LCONTROL);
    EXPECT_EQ(30, EditorMapHeader().section1Column);
    EXPECT_EQ(60, EditorMapHeader().section2Column);
}

TEST_F(EditorScreen, InsertAndDeleteWorkAtThePointer)
{
    Key(HJK_KEY_1 + 5);
    Click(0, 1, 10);
    PointAt(1, 10);
    Key(HJK_KEY_INSERT);
    EXPECT_EQ(kLength + 1, EditorMapHeader().length);
    EXPECT_EQ(0, Cell(1, 10));
    EXPECT_EQ(5, Cell(1, 11));
    EXPECT_EQ(31, EditorMapHeader().section1Column);
    PointAt(1, 11);
    Key(HJK_KEY_DELETE);
    Key(HJK_KEY_DELETE);
    EXPECT_EQ(kLength - 1, EditorMapHeader().length);
    EXPECT_EQ(29, EditorMapHeader().section1Column);
    EXPECT_EQ(59, EditorMapHeader().section2Column);
    EXPECT_EQ(0, Cell(1, 10));
    EXPECT_EQ(0, Cell(14, 10));  // the inserted column is sky
    EXPECT_EQ(4, Cell(14, 11));
    for (int i = 0; i < 3; ++i)
        Key(HJK_KEY_Z, HJK_KEY_LCONTROL);
    EXPECT_EQ(kLength, EditorMapHeader().length);
    EXPECT_EQ(5, Cell(1, 10));
    EXPECT_EQ(30, EditorMapHeader().section1Column);
}

TEST_F(EditorScreen, SavingWritesTheTextFormAndReadsBack)
{
    std::string original = Slurp(folder + "/stage.txt");
    Key(HJK_KEY_0);
    Click(0, 6, 15);
    input.keys[HJK_KEY_LCONTROL] = 2;
    input.keys[HJK_KEY_S] = 1;
    EXPECT_EQ(EDITOR_SAVED, Frame());
    input.keys[HJK_KEY_S] = -1;
    EXPECT_EQ(EDITOR_STAY, Frame());
    input.keys[HJK_KEY_LCONTROL] = 0;
    EXPECT_FALSE(EditorUnsaved());
    StageMapHeader header = Saved();
    EXPECT_EQ(kLength, header.length);
    EXPECT_EQ(12, rows[6][15]);
    std::string saved = Slurp(folder + "/stage.txt");
    EXPECT_EQ(0u, saved.find("# my stage\n# stage map: 100 columns\n"));

    // Read again, undone and saved: the file as the editor writes it with nothing changed.
    CloseEditor();
    ASSERT_EQ(0, OpenEditor(&draw, &input, folder.c_str(), stderr));
    EXPECT_EQ(12, Cell(6, 15));
    Click(1, 6, 15);
    EXPECT_EQ(EDITOR_SAVED, Key(HJK_KEY_S, HJK_KEY_LCONTROL));
    Saved();
    EXPECT_EQ(0, rows[6][15]);
    EXPECT_NE(original, Slurp(folder + "/stage.txt"));  // the generated lines were added
}

TEST_F(EditorScreen, AFailedSaveIsSaidAndNotReportedAsSaved)
{
    Key(HJK_KEY_1 + 4);
    Click(0, 3, 3);
    std::string original = Slurp(folder + "/stage.txt");
    // A read-only folder (which binds all but the superuser), then one where "stage.txt" cannot be
    // replaced because it is a folder itself (which binds everyone).
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "stage.txt a folder");
        if (readOnly && geteuid() == 0)
            continue;
        if (readOnly) {
            std::filesystem::permissions(folder,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        } else {
            std::filesystem::remove(folder + "/stage.txt");
            std::filesystem::create_directory(folder + "/stage.txt");
        }
        EXPECT_EQ(EDITOR_STAY, Key(HJK_KEY_S, HJK_KEY_LCONTROL));
        EXPECT_TRUE(EditorUnsaved());
        EXPECT_TRUE(Drawn("保存できませんでした"));
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_TRUE(entry.path().filename() == "stage.txt" || entry.path().filename() == "edit.csv")
                << entry.path();
        }
        if (readOnly) {
            EXPECT_EQ(original, Slurp(folder + "/stage.txt"));
        }
    }
}

TEST_F(EditorScreen, TestPlayStartsAtThePointersColumn)
{
    Key(HJK_KEY_RIGHT);
    Key(HJK_KEY_RIGHT);
    PointAt(4, 7);
    EXPECT_EQ(EDITOR_TEST_PLAY, Key(HJK_KEY_F5));
    EXPECT_EQ(9, EditorPlayColumn());
    // Back from play at column 50: the view puts it under the pointer where column 9 was.
    ReturnToEditor(50);
    EXPECT_EQ(EDITOR_TEST_PLAY, Key(HJK_KEY_E)) << "E, the key between play and the editor, too";
    EXPECT_EQ(50, EditorPlayColumn());
    // Off the map: the view's first column.
    input.mouseY = 460;
    EXPECT_EQ(EDITOR_TEST_PLAY, Key(HJK_KEY_F5));
    EXPECT_EQ(43, EditorPlayColumn());
}

TEST_F(EditorScreen, ScrollingByKeysWheelAndMiddleDrag)
{
    struct {
        void (*act)(EditorScreen*);
        int column;  // the pointer's column after it, the pointer on screen column 0
    } cases[] = {
        {[](EditorScreen* t) { t->Key(HJK_KEY_END); }, kLength - 20},
        {[](EditorScreen* t) { t->Key(HJK_KEY_HOME); }, 0},
        {[](EditorScreen* t) { t->Key(HJK_KEY_NEXT); }, 20},
        {[](EditorScreen* t) { t->Key(HJK_KEY_LEFT, HJK_KEY_LSHIFT); }, 10},
        {[](EditorScreen* t) {
             t->input.wheel = -1;
             t->Frame();
         },
         14},
        {[](EditorScreen* t) {
             t->input.mouseX = 300;
             t->input.mouseButtons[2] = 1;
             t->Frame();
             t->input.mouseX = 300 - 3 * 32;
             t->input.mouseButtons[2] = 2;
             t->Frame();
             t->input.mouseButtons[2] = -1;
             t->Frame();
         },
         17},
        {[](EditorScreen* t) { t->Key(HJK_KEY_PRIOR); }, 0},
        {[](EditorScreen* t) { t->Key(HJK_KEY_LEFT); }, 0},  // not before the map
    };
    for (const auto& k : cases) {
        input.mouseY = 100;
        k.act(this);
        input.mouseX = 5;
        EXPECT_EQ(EDITOR_TEST_PLAY, Key(HJK_KEY_F5));
        EXPECT_EQ(k.column, EditorPlayColumn());
    }
}

TEST_F(EditorScreen, LeavingWithUnsavedChangesAsksFirst)
{
    EXPECT_FALSE(EditorUnsaved());
    Key(HJK_KEY_1 + 4);
    Click(0, 3, 3);
    EXPECT_EQ(EDITOR_STAY, Key(HJK_KEY_ESCAPE));
    EXPECT_TRUE(Drawn("保存していない変更があります"));
    EXPECT_EQ(EDITOR_STAY, Key(HJK_KEY_N));
    EXPECT_FALSE(Drawn("保存していない変更があります"));
    EXPECT_EQ(EDITOR_STAY, Key(HJK_KEY_ESCAPE));
    EXPECT_EQ(EDITOR_LEAVE, Key(HJK_KEY_Y));

    // The window's close button: asked the same way, answered with the mouse.
    EditorRequestLeave();
    EXPECT_EQ(EDITOR_STAY, Frame());
    EXPECT_TRUE(Drawn("保存していない変更があります"));
    input.mouseX = 120 + 40 + 10;
    input.mouseY = 180 + 100 - 24 - 12 + 5;
    input.mouseButtons[0] = 1;
    EXPECT_EQ(EDITOR_LEAVE, Frame());

    // With nothing unsaved there is nothing to ask.
    input.mouseButtons[0] = 0;
    Key(HJK_KEY_Z, HJK_KEY_LCONTROL);
    EXPECT_FALSE(EditorUnsaved());
    EXPECT_EQ(EDITOR_LEAVE, Key(HJK_KEY_ESCAPE));
    EditorRequestLeave();
    EXPECT_EQ(EDITOR_LEAVE, Frame());
}

TEST_F(EditorScreen, TheStatusLineTellsTheCellTheToolAndTheKindsValues)
{
    Key(HJK_KEY_1 + 8);
    Key(HJK_KEY_1 + 8);
    Click(0, 5, 6);  // enemy kind 1
    Key(HJK_KEY_0);
    Click(0, 6, 7);  // the boss in section 0
    PointAt(5, 6);
    Frame();
    EXPECT_TRUE(Drawn("列 6 行 5：敵 1"));
    EXPECT_TRUE(Drawn("道具：ボス"));
    EXPECT_TRUE(Drawn("体力 1% 速さ 2% 弾速 3% 間隔 4% アイテム 5%"));
    PointAt(6, 7);
    Frame();
    EXPECT_TRUE(Drawn("ボス（区間 0）：体力 10%"));
    // The boss column is marked over the map.
    EXPECT_EQ(1u, draw.CallsStartingWith("DrawText(1,228,49,\"B\"").size());
}

// Both zooms: the map at 32 or 16 pixels a tile inside its area, the palette's tiles in theirs,
// every text inside the picture.
TEST_F(EditorScreen, TheLayoutHoldsInThePicture)
{
    for (int zoom = 0; zoom < 2; ++zoom) {
        SCOPED_TRACE(zoom);
        if (zoom == 1)
            Key(HJK_KEY_TAB);
        PointAt(3, 3);
        Frame();
        int mapTiles = 0, paletteTiles = 0;
        for (const std::string& call : draw.calls) {
            int tex, x, y, a, b, w, h, dw, dh;
            if (sscanf(call.c_str(), "CopyRender(%d,%d,%d,%d,%d,%d,%d", &tex, &x, &y, &a, &b, &w, &h) == 7) {
                dw = w;
                dh = h;
            } else if (sscanf(call.c_str(), "StretchRender(%d,%d,%d,%d,%d", &tex, &x, &y, &dw, &dh) != 5) {
                continue;
            }
            bool inMap = y >= 16 && y + dh <= 400 && dw == (zoom == 0 ? 32 : 16);
            bool inPalette = y >= 400 && y + dh <= 444 && dw == 32;
            EXPECT_TRUE(inMap || inPalette) << call;
            EXPECT_TRUE(x >= 0 && x + dw <= 640) << call;
            mapTiles += inMap;
            paletteTiles += inPalette;
        }
        EXPECT_EQ(zoom == 0 ? 20 * 12 : 40 * 15, mapTiles);
        EXPECT_EQ(14, paletteTiles);  // the tiles, under the markers' signs: all but the section marks
        for (const std::string& call : draw.CallsStartingWith("DrawText(")) {
            int font, x, y, prefix = 0;
            ASSERT_EQ(3, sscanf(call.c_str(), "DrawText(%d,%d,%d,\"%n", &font, &x, &y, &prefix)) << call;
            std::string text = call.substr(prefix, call.rfind('"') - prefix);
            // 8 pixels a character of ASCII, 15 one of three UTF-8 bytes (the game's small font).
            int width = 0;
            for (unsigned char c : text)
                width += c < 0x80 ? 8 : (c & 0xC0) == 0xC0 ? 15 : 0;
            EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= 640 && y + 14 <= 480) << call;
        }
    }
}

}  // namespace
