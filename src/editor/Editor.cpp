// The editor's session: the folder it opened, what the author does with the keys and the mouse in a
// frame, and what the shell is asked to do after it.
#include "editor/Editor.h"

#include "content/Language.h"
#include "editor/EditorFolder.h"
#include "editor/EditorMap.h"
#include "editor/EditorScreen.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

enum Drag { DRAG_NONE, DRAG_PAINT, DRAG_ERASE, DRAG_FILL, DRAG_PAN };

enum {
    KEY_REPEAT_DELAY = 20,  // frames a held key waits before it repeats
    KEY_REPEAT_EVERY = 3,
    WHEEL_COLUMNS = 4,
    MESSAGE_FRAMES = 300,  // five seconds
};

IHJKDraw* draw = nullptr;
IHJKInput* input = nullptr;
bool open = false;
EditorView view;
Drag drag = DRAG_NONE;
int panX = 0, panColumn = 0;  // where a middle-button drag started
bool leaveAsked = false;
int32_t playColumn = 0;
int playOffset = 0;     // the column test play was asked on, counted from the view's first
int messageFrames = 0;  // the status line's message goes when this reaches 0

bool Held(int code)
{
    return input->GetKey(code) > 0;
}

// Either of a modifier's two keys.
bool EitherHeld(int left, int right)
{
    return Held(left) || Held(right);
}

bool Pressed(int code)
{
    return input->GetKey(code) == 1;
}

// Pressed, or held long enough to repeat.
bool Repeated(int code)
{
    int counter = input->GetKey(code);
    return counter == 1 || (counter >= KEY_REPEAT_DELAY && counter % KEY_REPEAT_EVERY == 0);
}

void Say(bool error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(bool error, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(view.message, sizeof view.message, format, arguments);
    va_end(arguments);
    view.messageIsError = error;
    messageFrames = MESSAGE_FRAMES;
}

// Keeps the view inside the map: no column before 0, the map's end no further left than the screen's.
void ClampView()
{
    int last = EditedHeader().length - ColumnsShown(view);
    view.column = view.column > last ? last : view.column;
    view.column = view.column < 0 ? 0 : view.column;
    int lastRow = MAP_ROWS - RowsShown(view);
    view.row = view.row > lastRow ? lastRow : view.row < 0 ? 0 : view.row;
}

void EndDrag()
{
    if (drag == DRAG_PAINT || drag == DRAG_ERASE)
        EndEditStep();
    drag = DRAG_NONE;
    view.filling = false;
}

// The selected tool at a cell: its code, or the section's start at the cell's column.
void UseTool(int row, int column)
{
    if (view.tool == PALETTE_SECTION1 || view.tool == PALETTE_SECTION2)
        SetSectionColumn(view.tool == PALETTE_SECTION1 ? 1 : 2, column);
    else
        SetEditedCell(row, column, ToolCode(view.tool, view.groupSize));
}

void ChangeGroupSize(int by)
{
    view.groupSize += by;
    view.groupSize = view.groupSize < EDIT_GROUP_SMALLEST  ? EDIT_GROUP_LARGEST
                     : view.groupSize > EDIT_GROUP_LARGEST ? EDIT_GROUP_SMALLEST
                                                           : view.groupSize;
    view.tool = PALETTE_GROUP;
}

void SetZoom(bool half)
{
    if (half == view.half)
        return;
    // The column under the pointer (or the view's first) stays where it is on the screen.
    int row, column;
    int x = CellAt(view, view.pointerX, view.pointerY, &row, &column) ? view.pointerX : 0;
    int anchor = view.column + x / CellSize(view);
    view.half = half;
    view.column = anchor - x / CellSize(view);
    ClampView();
}

// The folder as the status line has room for it: a long one by its end, where its name is.
std::string ShownFolder()
{
    const size_t kRoom = 48;
    const std::string& folder = EditorFolder();
    if (folder.size() <= kRoom)
        return folder;
    size_t from = folder.size() - (kRoom - 3);
    while (from < folder.size() && (static_cast<unsigned char>(folder[from]) & 0xC0) == 0x80)
        ++from;
    return "..." + folder.substr(from);
}

void Save()
{
    if (SaveEditorFolder(stderr) == 0)
        Say(false, Tr("保存しました：%s/stage.txt"), ShownFolder().c_str());
    else
        Say(true, Tr("保存できませんでした：%s/stage.txt"), ShownFolder().c_str());
}

void Ask()
{
    EndDrag();
    view.asking = true;
}

// The keys of the palette: 1..8 the tiles, 9 the enemy kinds in turn, 0 the boss, G and -/= the
// group marker and its size, [ and ] the section marks.
void PaletteKeys()
{
    for (int key = HJK_KEY_1; key < HJK_KEY_1 + TILE_CODES; ++key) {
        if (Pressed(key))
            view.tool = PALETTE_TILE_FIRST + (key - HJK_KEY_1);
    }
    if (Pressed(HJK_KEY_1 + TILE_CODES)) {
        bool enemy = view.tool >= PALETTE_ENEMY_FIRST && view.tool < PALETTE_BOSS;
        view.tool = enemy ? PALETTE_ENEMY_FIRST + (view.tool - PALETTE_ENEMY_FIRST + 1) % 4 : PALETTE_ENEMY_FIRST;
    }
    if (Pressed(HJK_KEY_0))
        view.tool = PALETTE_BOSS;
    if (Pressed(HJK_KEY_G))
        view.tool = PALETTE_GROUP;
    if (Repeated(HJK_KEY_MINUS))
        ChangeGroupSize(-1);
    if (Repeated(HJK_KEY_EQUALS))
        ChangeGroupSize(1);
    if (Pressed(HJK_KEY_LBRACKET))
        view.tool = PALETTE_SECTION1;
    if (Pressed(HJK_KEY_RBRACKET))
        view.tool = PALETTE_SECTION2;
}

void ScrollKeys(bool shift)
{
    int step = shift ? 10 : 1;
    if (Repeated(HJK_KEY_LEFT))
        view.column -= step;
    if (Repeated(HJK_KEY_RIGHT))
        view.column += step;
    if (Repeated(HJK_KEY_UP))
        --view.row;
    if (Repeated(HJK_KEY_DOWN))
        ++view.row;
    if (Repeated(HJK_KEY_PRIOR))
        view.column -= ColumnsShown(view);
    if (Repeated(HJK_KEY_NEXT))
        view.column += ColumnsShown(view);
    if (Pressed(HJK_KEY_HOME))
        view.column = 0;
    if (Pressed(HJK_KEY_END))
        view.column = EditedHeader().length;
}

// Keys: false when the frame ends with a request (`request` set).
bool Keys(EditorRequest* request)
{
    bool control = EitherHeld(HJK_KEY_LCONTROL, HJK_KEY_RCONTROL);
    bool shift = EitherHeld(HJK_KEY_LSHIFT, HJK_KEY_RSHIFT);
    int row, column;
    bool onMap = CellAt(view, view.pointerX, view.pointerY, &row, &column);
    if (Pressed(HJK_KEY_ESCAPE)) {
        if (EditorMapChanged()) {
            Ask();
            return true;
        }
        *request = EDITOR_LEAVE;
        return false;
    }
    // E is the key that switches between play and the editor, so it test-plays as F5 does.
    if (Pressed(HJK_KEY_F5) || Pressed(HJK_KEY_E)) {
        EndDrag();
        playColumn = onMap ? column : view.column;
        playOffset = playColumn - view.column;
        *request = EDITOR_TEST_PLAY;
        return false;
    }
    if (control) {
        if (Pressed(HJK_KEY_S)) {
            EndDrag();
            Save();
            if (!view.messageIsError) {
                *request = EDITOR_SAVED;
                return false;
            }
        }
        bool undo = Repeated(HJK_KEY_Z) && !shift, redo = Repeated(HJK_KEY_Y) || (Repeated(HJK_KEY_Z) && shift);
        if ((undo || redo) && drag == DRAG_NONE && !(undo ? UndoEditStep() : RedoEditStep()))
            Say(false, "%s", Tr("これ以上ありません"));
        return true;
    }
    if (Pressed(HJK_KEY_TAB))
        SetZoom(!view.half);
    if (Pressed(HJK_KEY_INSERT) && onMap && drag == DRAG_NONE && InsertEditedColumn(column) != 0)
        Say(true, Tr("地図は %d 列までです"), MAP_COLUMNS);
    if (Pressed(HJK_KEY_DELETE) && onMap && drag == DRAG_NONE) {
        if (DeleteEditedColumn(column) != 0)
            Say(true, "%s", Tr("最後の一列は消せません"));
        ClampView();
    }
    PaletteKeys();
    ScrollKeys(shift);
    return true;
}

void Mouse()
{
    int wheel = 0;
    input->GetMousePos(&view.pointerX, &view.pointerY, &wheel);
    bool control = EitherHeld(HJK_KEY_LCONTROL, HJK_KEY_RCONTROL);
    bool shift = EitherHeld(HJK_KEY_LSHIFT, HJK_KEY_RSHIFT);
    if (wheel != 0 && control)
        SetZoom(wheel > 0);
    else if (wheel != 0 && PaletteItemAt(view.pointerX, view.pointerY) == PALETTE_GROUP)
        ChangeGroupSize(wheel > 0 ? 1 : -1);
    else if (wheel != 0)
        view.column -= wheel * WHEEL_COLUMNS;

    int left = input->GetMouseButton(0), right = input->GetMouseButton(1), middle = input->GetMouseButton(2);
    int row, column;
    bool onMap = CellAt(view, view.pointerX, view.pointerY, &row, &column);
    if (drag == DRAG_NONE) {
        int item = PaletteItemAt(view.pointerX, view.pointerY);
        if (left == 1 && item >= 0) {
            if (item == PALETTE_GROUP && view.tool == PALETTE_GROUP)
                ChangeGroupSize(1);
            view.tool = item;
        } else if (right == 1 && item == PALETTE_GROUP) {
            ChangeGroupSize(-1);
        } else if (left == 1 && onMap && shift && view.tool < PALETTE_SECTION1) {
            drag = DRAG_FILL;
            view.filling = true;
            view.fillRow = row;
            view.fillColumn = column;
        } else if (left == 1 && onMap) {
            drag = DRAG_PAINT;
            BeginEditStep();
        } else if (right == 1 && onMap) {
            drag = DRAG_ERASE;
            BeginEditStep();
        } else if (middle == 1) {
            drag = DRAG_PAN;
            panX = view.pointerX;
            panColumn = view.column;
        }
    }
    switch (drag) {
    case DRAG_PAINT:
    case DRAG_ERASE:
        if (onMap && drag == DRAG_PAINT)
            UseTool(row, column);
        else if (onMap)
            SetEditedCell(row, column, 0);
        if ((drag == DRAG_PAINT ? left : right) <= 0)
            EndDrag();
        break;
    case DRAG_FILL:
        if (left <= 0) {
            if (onMap)
                FillEditedCells(view.fillRow, view.fillColumn, row, column, ToolCode(view.tool, view.groupSize));
            EndDrag();
        }
        break;
    case DRAG_PAN:
        view.column = panColumn - (view.pointerX - panX) / CellSize(view);
        if (middle <= 0)
            EndDrag();
        break;
    case DRAG_NONE:
        break;
    }
}

// The question's frame: Y, Return or "yes" leave, N, Escape or "no" go back to the map. Alt+Return
// is the window's full-screen key, not an answer.
EditorRequest Answer()
{
    int wheel = 0;
    input->GetMousePos(&view.pointerX, &view.pointerY, &wheel);
    int clicked = input->GetMouseButton(0) == 1 ? AnswerAt(view.pointerX, view.pointerY) : -1;
    bool alt = EitherHeld(HJK_KEY_LMENU, HJK_KEY_RMENU);
    if (Pressed(HJK_KEY_Y) || (Pressed(HJK_KEY_RETURN) && !alt) || clicked == 1) {
        view.asking = false;
        return EDITOR_LEAVE;
    }
    if (Pressed(HJK_KEY_N) || Pressed(HJK_KEY_ESCAPE) || clicked == 0)
        view.asking = false;
    return EDITOR_STAY;
}

}  // namespace

int OpenEditor(IHJKDraw* drawModule, IHJKInput* inputModule, const char* folder, FILE* errors)
{
    CloseEditor();
    if (!drawModule || !inputModule || !folder) {
        fprintf(errors, "the editor needs the draw and input modules and a folder\n");
        return -1;
    }
    if (ReadEditorFolder(folder, errors) != 0)
        return -1;
    draw = drawModule;
    input = inputModule;
    view = EditorView();
    view.groupSize = EDIT_GROUP_SMALLEST;
    drag = DRAG_NONE;
    leaveAsked = false;
    playColumn = 0;
    playOffset = 0;
    open = true;
    return 0;
}

void CloseEditor()
{
    if (open)
        EndDrag();
    open = false;
}

bool EditorOpen()
{
    return open;
}

int CheckEditorFolder(const char* folder, FILE* errors)
{
    if (open)
        return 0;
    return folder ? ReadEditorFolder(folder, errors) : -1;
}

EditorRequest EditorFrame()
{
    if (!open)
        return EDITOR_LEAVE;
    EditorRequest request = EDITOR_STAY;
    if (view.asking) {
        request = Answer();
    } else if (leaveAsked) {
        leaveAsked = false;
        if (EditorMapChanged())
            Ask();
        else
            request = EDITOR_LEAVE;
    } else {
        if (messageFrames > 0 && --messageFrames == 0)
            view.message[0] = '\0';
        Mouse();
        if (Keys(&request))
            ClampView();
    }
    DrawEditor(draw, view);
    return request;
}

const StageMapHeader& EditorMapHeader()
{
    return EditedHeader();
}

const int32_t (*EditorMapRows())[MAP_COLUMNS]
{
    return EditedRows();
}

int32_t EditorPlayColumn()
{
    return playColumn;
}

void ReturnToEditor(int32_t column)
{
    view.column = column - playOffset;
    ClampView();
}

bool EditorUnsaved()
{
    return EditorMapChanged();
}

void EditorRequestLeave()
{
    leaveAsked = true;
}
