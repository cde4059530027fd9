#include "editor/EditorMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int32_t start[MAP_ROWS][MAP_COLUMNS];

// A map of `length` columns whose cells all differ, so that any shift or lost cell shows.
void LoadNumbered(int length, int section1, int section2)
{
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < length; ++c)
            start[r][c] = (r * 7 + c) % 8;
    }
    ASSERT_EQ(0, LoadEditorMap({length, section1, section2}, start));
}

bool SameAsStart(int length)
{
    for (int r = 0; r < MAP_ROWS; ++r) {
        if (memcmp(EditedRows()[r], start[r], sizeof(int32_t) * length) != 0)
            return false;
    }
    return EditedHeader().length == length;
}

TEST(EditorMap, EditsAreUndoneAndRedoneStepByStep)
{
    LoadNumbered(50, 10, 30);
    EXPECT_FALSE(EditorMapChanged());
    EXPECT_EQ(0, SetEditedCell(3, 4, 12));           // the boss
    EXPECT_EQ(0, SetEditedCell(3, 3, 13));           // a group of 2 left of it
    EXPECT_EQ(0, FillEditedCells(9, 20, 5, 10, 4));  // corners in any order
    EXPECT_EQ(0, SetEditedCell(3, 4, 0));            // the marker removed
    EXPECT_EQ(0, SetSectionColumn(2, 45));
    EXPECT_TRUE(EditorMapChanged());
    EXPECT_EQ(0, EditedCell(3, 4));
    EXPECT_EQ(13, EditedCell(3, 3));
    for (int r = 5; r <= 9; ++r) {
        for (int c = 10; c <= 20; ++c)
            ASSERT_EQ(4, EditedCell(r, c)) << r << " " << c;
    }
    EXPECT_EQ(start[4][10], EditedCell(4, 10));
    EXPECT_EQ(start[5][21], EditedCell(5, 21));
    EXPECT_EQ(45, EditedHeader().section2Column);
    EXPECT_EQ(5, UndoStepsHeld());

    EXPECT_TRUE(UndoEditStep());
    EXPECT_EQ(30, EditedHeader().section2Column);
    EXPECT_TRUE(UndoEditStep());
    EXPECT_EQ(12, EditedCell(3, 4));
    EXPECT_TRUE(UndoEditStep());  // the whole fill at once
    EXPECT_EQ(start[7][15], EditedCell(7, 15));
    EXPECT_TRUE(UndoEditStep());
    EXPECT_TRUE(UndoEditStep());
    EXPECT_FALSE(UndoEditStep());
    EXPECT_TRUE(SameAsStart(50));
    EXPECT_FALSE(EditorMapChanged());  // back to the saved map

    EXPECT_EQ(5, RedoStepsHeld());
    while (RedoEditStep()) {
    }
    EXPECT_EQ(0, EditedCell(3, 4));
    EXPECT_EQ(4, EditedCell(7, 15));
    EXPECT_EQ(45, EditedHeader().section2Column);
    // A new edit drops what could be redone.
    EXPECT_TRUE(UndoEditStep());
    EXPECT_EQ(0, SetEditedCell(0, 0, 5));
    EXPECT_EQ(0, RedoStepsHeld());
    EXPECT_FALSE(RedoEditStep());
}

TEST(EditorMap, AStepHoldsEveryEditUntilItEnds)
{
    LoadNumbered(40, 10, 20);
    BeginEditStep();
    for (int c = 0; c < 30; ++c)
        SetEditedCell(c % MAP_ROWS, c, 9);
    EXPECT_TRUE(EditorMapChanged());  // seen while the drag goes on
    EXPECT_FALSE(UndoEditStep());     // not while it is open
    EndEditStep();
    EXPECT_EQ(1, UndoStepsHeld());
    EXPECT_TRUE(UndoEditStep());
    EXPECT_TRUE(SameAsStart(40));
    // An edit that changes nothing is no step.
    SetEditedCell(0, 0, start[0][0]);
    EXPECT_EQ(0, UndoStepsHeld());
    EXPECT_FALSE(EditorMapChanged());
    // Painting back what was there is no change from the saved map.
    SetEditedCell(1, 1, 11);
    SetEditedCell(1, 1, start[1][1]);
    EXPECT_FALSE(EditorMapChanged());
}

TEST(EditorMap, OutsideTheMapNothingChanges)
{
    LoadNumbered(30, 10, 20);
    EXPECT_EQ(-1, SetEditedCell(15, 0, 1));
    EXPECT_EQ(-1, SetEditedCell(0, 30, 1));
    EXPECT_EQ(-1, SetEditedCell(-1, 0, 1));
    EXPECT_EQ(-1, FillEditedCells(0, 30, 14, 40, 1));
    EXPECT_EQ(-1, SetSectionColumn(1, 30));
    EXPECT_EQ(-1, SetSectionColumn(3, 5));
    EXPECT_EQ(-1, InsertEditedColumn(31));
    EXPECT_EQ(-1, DeleteEditedColumn(30));
    EXPECT_EQ(0, UndoStepsHeld());
    EXPECT_FALSE(EditorMapChanged());
    EXPECT_EQ(-1, LoadEditorMap({0, 0, 0}, start));
    EXPECT_EQ(-1, LoadEditorMap({MAP_COLUMNS + 1, 0, 0}, start));
}

struct ColumnCase {
    bool insert;
    int length, section1, section2, at;
    int status, lengthAfter, section1After, section2After;
};

TEST(EditorMap, InsertedAndDeletedColumnsMoveTheSections)
{
    const ColumnCase cases[] = {
        {true, 50, 10, 30, 5, 0, 51, 11, 31},                     // before both
        {true, 50, 10, 30, 10, 0, 51, 11, 31},                    // at section 1: its column moves on with it
        {true, 50, 10, 30, 20, 0, 51, 10, 31},                    // between them
        {true, 50, 10, 30, 50, 0, 51, 10, 30},                    // after the end
        {false, 50, 10, 30, 5, 0, 49, 9, 29},                     // before both
        {false, 50, 10, 30, 10, 0, 49, 10, 29},                   // section 1's own column: the next one starts it
        {false, 50, 10, 49, 49, 0, 49, 10, 48},                   // the last column, where section 2 started
        {true, MAP_COLUMNS, 10, 30, 5, -1, MAP_COLUMNS, 10, 30},  // the format's limit
        {false, 1, 0, 0, 0, -1, 1, 0, 0},                         // a map keeps one column
    };
    for (const ColumnCase& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.insert ? "insert" : "delete") << " at " << k.at << " of " << k.length);
        LoadNumbered(k.length, k.section1, k.section2);
        EXPECT_EQ(k.status, k.insert ? InsertEditedColumn(k.at) : DeleteEditedColumn(k.at));
        EXPECT_EQ(k.lengthAfter, EditedHeader().length);
        EXPECT_EQ(k.section1After, EditedHeader().section1Column);
        EXPECT_EQ(k.section2After, EditedHeader().section2Column);
        if (k.status != 0) {
            EXPECT_FALSE(EditorMapChanged());
            continue;
        }
        // The cells move with the cut; an inserted column is sky.
        for (int r = 0; r < MAP_ROWS; ++r) {
            if (k.insert) {
                ASSERT_EQ(0, EditedCell(r, k.at));
                if (k.at < k.length) {
                    ASSERT_EQ(start[r][k.at], EditedCell(r, k.at + 1));
                }
            } else if (k.at < k.lengthAfter) {
                ASSERT_EQ(start[r][k.at + 1], EditedCell(r, k.at));
            }
        }
        EXPECT_TRUE(EditorMapChanged());
        EXPECT_TRUE(UndoEditStep());
        EXPECT_TRUE(SameAsStart(k.length));
        EXPECT_EQ(k.section1, EditedHeader().section1Column);
        EXPECT_EQ(k.section2, EditedHeader().section2Column);
        EXPECT_FALSE(EditorMapChanged());
    }
}

TEST(EditorMap, TheHistoryIsBounded)
{
    LoadNumbered(200, 10, 30);
    // More steps than are held: the oldest go, the newest EDIT_UNDO_STEPS stay.
    for (int i = 0; i < EDIT_UNDO_STEPS + 20; ++i)
        SetEditedCell(i % MAP_ROWS, i, 20 + i % 30);
    EXPECT_EQ(EDIT_UNDO_STEPS, UndoStepsHeld());
    while (UndoEditStep()) {
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(20 + i % 30, EditedCell(i % MAP_ROWS, i));
    EXPECT_EQ(start[20 % MAP_ROWS][20], EditedCell(20 % MAP_ROWS, 20));

    // Fills of the whole map take the ring's room: older steps go to make it, never a fill in part.
    LoadNumbered(MAP_COLUMNS, 10, 30);
    for (int i = 0; i < 6; ++i)
        FillEditedCells(0, 0, MAP_ROWS - 1, MAP_COLUMNS - 1, 40 + i);
    int held = UndoStepsHeld();
    EXPECT_GE(held, 1);
    EXPECT_LE(held * MAP_ROWS * MAP_COLUMNS, EDIT_CHANGES);
    for (int i = 0; i < held; ++i)
        EXPECT_TRUE(UndoEditStep());
    EXPECT_EQ(40 + 5 - held, EditedCell(7, 1234));
    EXPECT_EQ(40 + 5 - held, EditedCell(0, 0));
    EXPECT_FALSE(UndoEditStep());

    // One step larger than the ring is kept but cannot be undone: the history is forgotten.
    LoadNumbered(MAP_COLUMNS, 10, 30);
    SetEditedCell(0, 0, 50);
    BeginEditStep();
    for (int i = 0; i < 5; ++i)
        FillEditedCells(0, 0, MAP_ROWS - 1, MAP_COLUMNS - 1, 41 + i);
    EndEditStep();
    EXPECT_EQ(0, UndoStepsHeld());
    EXPECT_EQ(45, EditedCell(14, 1999));
    EXPECT_TRUE(EditorMapChanged());
}

}  // namespace
