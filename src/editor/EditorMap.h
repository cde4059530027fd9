#pragma once

#include "content/StageFile.h"

#include <cstdint>

// The map the editor works on: a copy of a stage's header and rows, the edits an author makes to
// it, and their undo history. Every edit is recorded as small invertible changes (a cell's code, a
// section column, a column inserted or deleted) in a bounded ring, so undoing costs memory in
// proportion to what was changed, never a copy of the map per step. The changes made between
// BeginEditStep and EndEditStep are one step: one drag, one fill, one key.

enum {
    EDIT_UNDO_STEPS = 128,    // the most steps held for undo and redo
    EDIT_CHANGES = 1 << 17,   // the most single changes they may hold together
    EDIT_GROUP_SMALLEST = 2,  // group markers: code = size + 11
    EDIT_GROUP_LARGEST = 50,
};

// Replaces the map (and forgets the history); the map is then the "saved" one. Columns from
// header.length on are cleared. A header whose length lies outside 1..MAP_COLUMNS is refused (-1).
int LoadEditorMap(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS]);
// The map as it is now becomes the saved one (after it was written).
void MarkEditorMapSaved();
// Whether the map differs from the saved one.
bool EditorMapChanged();

const StageMapHeader& EditedHeader();
const int32_t (*EditedRows())[MAP_COLUMNS];
// The code of a cell; 0 outside the map.
int32_t EditedCell(int row, int column);

// Opens a step; the edits until EndEditStep are undone and redone together. An edit made with no
// step open is a step of its own. Opening a step drops what could be redone.
void BeginEditStep();
void EndEditStep();
bool EditStepOpen();

// The edits; each returns 0, or -1 when it is outside the map or the format (nothing changed).
int SetEditedCell(int row, int column, int32_t code);
// Every cell of the rectangle between the two corners (in any order), clipped to the map.
int FillEditedCells(int row0, int column0, int row1, int column1, int32_t code);
// section 1 or 2; column inside the map.
int SetSectionColumn(int section, int32_t column);
// A sky column before `column` (0..length; the map grows by one, up to MAP_COLUMNS), or the column
// removed (the map keeps at least one). Section columns after the cut move with the map.
int InsertEditedColumn(int column);
int DeleteEditedColumn(int column);

// One step back or forth; false when there is none.
bool UndoEditStep();
bool RedoEditStep();
int UndoStepsHeld();
int RedoStepsHeld();
