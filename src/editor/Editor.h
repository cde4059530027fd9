#pragma once

#include "app/IHJKDraw.h"
#include "app/IHJKInput.h"
#include "content/StageFile.h"

#include <cstdint>
#include <cstdio>

// The stage editor: one stage folder's map, painted with the mouse on the stage's own image set
// (texture slot 0 and the image set's layout, loaded by the shell before it opens the editor),
// saved as the map's text form "stage.txt". It draws the whole 640 x 480 picture and reads the
// keyboard and the mouse through the modules it is given; it knows no rule of the game: playing
// what it edits is the shell's (EDITOR_TEST_PLAY).

// What the editor asks of the shell after a frame.
enum EditorRequest {
    EDITOR_STAY = 0,       // nothing: the editor goes on
    EDITOR_SAVED = 1,      // "stage.txt" was just written: the shell runs the stage check and shows its findings
    EDITOR_TEST_PLAY = 2,  // F5: play the map as it is (EditorMap) from EditorPlayColumn()
    EDITOR_LEAVE = 3,      // the author left (nothing unsaved, or said to drop it)
};

// Makes `folder` (a host path that does not exist yet) a stage from the template: 300 empty
// columns, section marks at 100 and 200, "stage.txt", "edit.csv", "rules.txt", "info.txt" and an
// "enemy.lua" with one enemy and a boss. 0, or -1 after writing why to `errors`.
int MakeStageFromTemplate(const char* folder, FILE* errors);

// Opens the stage folder (host path) in the editor: its "stage.txt", else "stage.dat", and its
// "edit.csv" (values shown for the kind under the pointer). The folder must exist (see
// MakeStageFromTemplate). 0, or -1 after writing why to `errors`; on -1 the editor stays closed.
int OpenEditor(IHJKDraw* draw, IHJKInput* input, const char* folder, FILE* errors);
void CloseEditor();
bool EditorOpen();

// One frame: reads the input, applies it, draws the whole picture.
EditorRequest EditorFrame();

// The map as edited, saved or not.
const StageMapHeader& EditorMapHeader();
const int32_t (*EditorMapRows())[MAP_COLUMNS];
// The map column test play starts from: the one under the pointer when F5 (or E) asked for it,
// the view's first column when the pointer was off the map; 0 before any.
int32_t EditorPlayColumn();
// Back from test play: the view shows `column` (the column play stopped at) where F5 took it from.
void ReturnToEditor(int32_t column);
// Whether the map differs from the file last read or written.
bool EditorUnsaved();
// The window's close button or the program's end: with unsaved changes the editor asks first (as
// Escape does) and a later frame answers EDITOR_LEAVE when the author agrees; without, the next
// frame answers EDITOR_LEAVE at once.
void EditorRequestLeave();
