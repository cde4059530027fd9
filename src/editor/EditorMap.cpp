/*
 * Holds the map being edited, a copy of it as last saved, and an undo history kept in two rings,
 * one of single changes and one of steps that name ranges of them. Each edit checks its arguments,
 * opens a step of its own if none is open, and hands its changes to Record, which applies and
 * stores them. Undo walks a step's changes backwards and redo walks them forwards, both through
 * Apply. The changed flag comes from comparing with the saved copy, so undoing back to the saved
 * state clears it.
 */
#include "editor/EditorMap.h"

#include <cstring>

namespace {

enum ChangeKind : uint8_t {
    CHANGE_CELL,           // rows[row][column]: before -> after
    CHANGE_SECTION,        // row 1 or 2: that section column, before -> after
    CHANGE_INSERT_COLUMN,  // a sky column inserted before `column`
    CHANGE_DELETE_COLUMN,  // the (by then sky) column `column` removed
};

// For a section change `row` holds the section number and `column` is unused. Inserted and deleted
// columns carry no codes: `before` and `after` are 0 and Apply does not read them.
struct Change {
    ChangeKind kind;
    uint8_t row;
    uint16_t column;
    int32_t before;
    int32_t after;
};

// Positions count every change ever recorded; a change lives at position % EDIT_CHANGES.
struct Step {
    // A half-open range: a step with first 10 and end 13 owns changes 10, 11 and 12.
    uint64_t first;
    uint64_t end;
};

StageMapHeader header = {1, 0, 0};
int32_t rows[MAP_ROWS][MAP_COLUMNS];
StageMapHeader savedHeader = {1, 0, 0};
int32_t savedRows[MAP_ROWS][MAP_COLUMNS];
bool changed = false;

Change changes[EDIT_CHANGES];
uint64_t changeEnd = 0;
// Steps count the same way: [oldestStep, appliedEnd) can be undone, [appliedEnd, stepEnd) redone.
Step steps[EDIT_UNDO_STEPS];
uint64_t oldestStep = 0, appliedEnd = 0, stepEnd = 0;
bool stepOpen = false;
bool ownStep = false;  // opened by an edit made with no step open
uint64_t openFirst = 0;
bool openOverflowed = false;  // the open step outgrew the ring: it cannot be undone

void CompareWithSaved()
{
    // The header holds the length, so a different length already settles the answer; the rows are
    // compared only when both maps are equally long.
    changed = memcmp(&header, &savedHeader, sizeof header) != 0;
    for (int r = 0; r < MAP_ROWS && !changed; ++r)
        changed = memcmp(rows[r], savedRows[r], sizeof(int32_t) * header.length) != 0;
}

void ShiftRight(int column)
{
    for (int r = 0; r < MAP_ROWS; ++r) {
        // With length 5 and column 2, the three codes at 2..4 move to 3..5. The length must be
        // below MAP_COLUMNS, or the last code would leave the row.
        memmove(&rows[r][column + 1], &rows[r][column], sizeof(int32_t) * (header.length - column));
        rows[r][column] = 0;
    }
    ++header.length;
}

void ShiftLeft(int column)
{
    for (int r = 0; r < MAP_ROWS; ++r) {
        // With length 5 and column 2, the codes at 3..4 move to 2..3 and column 4 is zeroed, so
        // columns past the length stay 0. The removed column's codes are lost here, which is why a
        // deletion records them as cell changes beforehand.
        memmove(&rows[r][column], &rows[r][column + 1], sizeof(int32_t) * (header.length - column - 1));
        rows[r][header.length - 1] = 0;
    }
    --header.length;
}

int32_t& SectionField(int section)
{
    return section == 1 ? header.section1Column : header.section2Column;
}

void Apply(const Change& change, bool forward)
{
    switch (change.kind) {
    case CHANGE_CELL:
        rows[change.row][change.column] = forward ? change.after : change.before;
        break;
    case CHANGE_SECTION:
        SectionField(change.row) = forward ? change.after : change.before;
        break;
    case CHANGE_INSERT_COLUMN:
        if (forward)
            ShiftRight(change.column);
        else
            ShiftLeft(change.column);
        break;
    case CHANGE_DELETE_COLUMN:
        if (forward)
            ShiftLeft(change.column);
        else
            ShiftRight(change.column);
        break;
    }
}

void ForgetHistory()
{
    oldestStep = appliedEnd = stepEnd = 0;
    changeEnd = 0;
}

// Applies a change and keeps it in the open step, dropping the oldest steps it needs room from.
void Record(ChangeKind kind, int row, int column, int32_t before, int32_t after)
{
    Change change = {kind, static_cast<uint8_t>(row), static_cast<uint16_t>(column), before, after};
    // Applied before any check of room: an edit takes effect even when it can no longer be
    // recorded.
    Apply(change, true);
    if (openOverflowed)
        return;
    // The open step alone already fills the ring, so one more change would overwrite its own first
    // one. From here on changes are applied but not stored, and EndEditStep drops the history.
    if (changeEnd - openFirst >= EDIT_CHANGES) {
        openOverflowed = true;
        return;
    }
    // The slot about to be written may still belong to the oldest step. If that step starts at 0
    // and changeEnd is 131072, the new change would land on slot 0, so the step is given up first.
    while (oldestStep < appliedEnd && changeEnd - steps[oldestStep % EDIT_UNDO_STEPS].first >= EDIT_CHANGES)
        ++oldestStep;
    changes[changeEnd % EDIT_CHANGES] = change;
    ++changeEnd;
}

// Opens a step for an edit made outside one; EndOwnStep closes it.
void BeginOwnStep()
{
    // Inside an open step the edit simply joins it, and EndOwnStep then leaves that step open for
    // its owner to close.
    ownStep = !stepOpen;
    if (ownStep)
        BeginEditStep();
}

void EndOwnStep()
{
    if (ownStep)
        EndEditStep();
    ownStep = false;
}

bool InMap(int row, int column)
{
    return row >= 0 && row < MAP_ROWS && column >= 0 && column < header.length;
}

void RecordCell(int row, int column, int32_t code)
{
    // Painting a cell with the code it already has records nothing, so a drag over finished cells
    // uses no room and creates no empty step.
    if (rows[row][column] != code)
        Record(CHANGE_CELL, row, column, rows[row][column], code);
}

void RecordSection(int section, int32_t column)
{
    if (SectionField(section) != column)
        Record(CHANGE_SECTION, section, 0, SectionField(section), column);
}

}  // namespace

int LoadEditorMap(const StageMapHeader& newHeader, const int32_t (*newRows)[MAP_COLUMNS])
{
    if (newHeader.length < 1 || newHeader.length > MAP_COLUMNS)
        return -1;
    header = newHeader;
    for (int r = 0; r < MAP_ROWS; ++r) {
        memcpy(rows[r], newRows[r], sizeof(int32_t) * header.length);
        memset(rows[r] + header.length, 0, sizeof(int32_t) * (MAP_COLUMNS - header.length));
    }
    // An open step is abandoned along with the history, because its changes refer to the map just
    // replaced.
    stepOpen = false;
    ForgetHistory();
    MarkEditorMapSaved();
    return 0;
}

void MarkEditorMapSaved()
{
    savedHeader = header;
    memcpy(savedRows, rows, sizeof rows);
    changed = false;
}

bool EditorMapChanged()
{
    // A drag changes the map before its step ends.
    if (stepOpen)
        CompareWithSaved();
    return changed;
}

const StageMapHeader& EditedHeader()
{
    return header;
}

const int32_t (*EditedRows())[MAP_COLUMNS]
{
    return rows;
}

int32_t EditedCell(int row, int column)
{
    return InMap(row, column) ? rows[row][column] : 0;
}

void BeginEditStep()
{
    // Steps do not nest: a second call joins the open step, and the first EndEditStep closes it.
    if (stepOpen)
        return;
    stepOpen = true;
    openOverflowed = false;
    // What could be redone is dropped; its changes' room is reused.
    stepEnd = appliedEnd;
    // Rewinds to the end of the last applied step. If steps end at 10 and 25 and the second was
    // undone, recording resumes at 10. With no applied step left there is nothing to rewind to and
    // the position stays.
    changeEnd = appliedEnd > oldestStep ? steps[(appliedEnd - 1) % EDIT_UNDO_STEPS].end : changeEnd;
    openFirst = changeEnd;
}

void EndEditStep()
{
    if (!stepOpen)
        return;
    stepOpen = false;
    if (openOverflowed) {
        // The older steps go too: undoing them would start from a map holding changes that were
        // never recorded. The edits themselves stay on the map.
        ForgetHistory();
    } else if (changeEnd > openFirst) {
        // BeginEditStep made stepEnd equal to appliedEnd, so all held steps are undoable here.
        // With 128 of them, the new one takes the oldest one's slot.
        if (stepEnd - oldestStep == EDIT_UNDO_STEPS)
            ++oldestStep;
        steps[stepEnd % EDIT_UNDO_STEPS] = {openFirst, changeEnd};
        appliedEnd = ++stepEnd;
    }
    CompareWithSaved();
}

bool EditStepOpen()
{
    return stepOpen;
}

int SetEditedCell(int row, int column, int32_t code)
{
    if (!InMap(row, column))
        return -1;
    BeginOwnStep();
    RecordCell(row, column, code);
    EndOwnStep();
    return 0;
}

int FillEditedCells(int row0, int column0, int row1, int column1, int32_t code)
{
    // Corners are sorted, then clipped: rows 5 and -2 become 0..5. A rectangle wholly outside ends
    // up with top past bottom or left past right and is refused.
    int top = row0 < row1 ? row0 : row1, bottom = row0 < row1 ? row1 : row0;
    int left = column0 < column1 ? column0 : column1, right = column0 < column1 ? column1 : column0;
    top = top < 0 ? 0 : top;
    left = left < 0 ? 0 : left;
    bottom = bottom >= MAP_ROWS ? MAP_ROWS - 1 : bottom;
    right = right >= header.length ? header.length - 1 : right;
    if (top > bottom || left > right)
        return -1;
    BeginOwnStep();
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c)
            RecordCell(r, c, code);
    }
    EndOwnStep();
    return 0;
}

int SetSectionColumn(int section, int32_t column)
{
    if ((section != 1 && section != 2) || column < 0 || column >= header.length)
        return -1;
    BeginOwnStep();
    RecordSection(section, column);
    EndOwnStep();
    return 0;
}

int InsertEditedColumn(int column)
{
    // A column equal to the length is allowed and appends at the end.
    if (column < 0 || column > header.length || header.length >= MAP_COLUMNS)
        return -1;
    BeginOwnStep();
    Record(CHANGE_INSERT_COLUMN, 0, column, 0, 0);
    for (int section = 1; section <= 2; ++section) {
        // A section starting at 10 moves to 11 when a column goes in at 10 or before, keeping its
        // mark on the same content; an insertion at 11 leaves it at 10.
        if (SectionField(section) >= column)
            RecordSection(section, SectionField(section) + 1);
    }
    EndOwnStep();
    return 0;
}

int DeleteEditedColumn(int column)
{
    if (column < 0 || column >= header.length || header.length <= 1)
        return -1;
    BeginOwnStep();
    // The column is cleared first, so that undoing the removal (a sky column) and then the clearing
    // gives its codes back.
    for (int r = 0; r < MAP_ROWS; ++r)
        RecordCell(r, column, 0);
    Record(CHANGE_DELETE_COLUMN, 0, column, 0, 0);
    for (int section = 1; section <= 2; ++section) {
        int32_t at = SectionField(section);
        // Record has already shortened the map here. With a section at 10, deleting column 4 moves
        // it to 9, while deleting column 10 leaves it at 10, now the following column. If 10 was
        // the last column, the next test pulls it back to 9.
        if (at > column)
            --at;
        if (at >= header.length)
            at = header.length - 1;
        RecordSection(section, at);
    }
    EndOwnStep();
    return 0;
}

bool UndoEditStep()
{
    // Refused while a step is open, since its changes are already on the map but not yet held as a
    // step.
    if (stepOpen || appliedEnd == oldestStep)
        return false;
    const Step& step = steps[(appliedEnd - 1) % EDIT_UNDO_STEPS];
    // Newest first: a change's column number is only right for the map as it stood just after that
    // change, and later insertions or deletions may have shifted it.
    for (uint64_t at = step.end; at > step.first; --at)
        Apply(changes[(at - 1) % EDIT_CHANGES], false);
    --appliedEnd;
    CompareWithSaved();
    return true;
}

bool RedoEditStep()
{
    if (stepOpen || appliedEnd == stepEnd)
        return false;
    const Step& step = steps[appliedEnd % EDIT_UNDO_STEPS];
    // Oldest first, for the same reason as undo's reverse order: each change expects the map its
    // predecessors left.
    for (uint64_t at = step.first; at < step.end; ++at)
        Apply(changes[at % EDIT_CHANGES], true);
    ++appliedEnd;
    CompareWithSaved();
    return true;
}

int UndoStepsHeld()
{
    return static_cast<int>(appliedEnd - oldestStep);
}

int RedoStepsHeld()
{
    return static_cast<int>(stepEnd - appliedEnd);
}
