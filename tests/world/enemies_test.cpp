/*
 * Drives enemy spawning, movement, contact and parameter lookup directly on the world's global
 * tables. A test usually plants marker tiles in tileMap, scrolls a column to the right edge, runs
 * SpawnColumnEnemies and perhaps UpdateEnemies, then reads the enemies table, where a life above 0
 * marks a used slot. Most expected numbers follow from tiles of 32 pixels, a scroll of 1.5 and an
 * enemy speed of 2 per frame.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <cmath>
#include <limits>

namespace {

class EnemiesTest : public WorldTest {
protected:
    // Puts the scroll where column `col` enters at the right edge, armed.
    void ScrollToColumn(int col)
    {
        // The screen is 20 columns wide, so column 40 enters at scroll 640. Without the armed flag
        // the column would count as already spawned.
        scrollX = (col - 20) * 32.0;
        columnArmed = true;
    }
    // Column spawning and the enemy update, as steps 8 to 10 of a frame run them.
    void SpawnAndUpdate()
    {
        // UpdateEnemies registers enemies in the grid, so the grid has to be emptied first or the
        // counts of the last frame would add up. Spawning comes before the update, which gives new
        // enemies their first move in the same call.
        ClearEnemyGrid();
        SpawnColumnEnemies();
        UpdateEnemies();
    }
};

TEST_F(EnemiesTest, SingleMarkerSpawnsAtTheRightEdgeAndIsActiveAtOnce)
{
    // Markers start at 8 for kind 0, so 9 is kind 1 and 12 the boss. The enemy appears at the
    // middle of the tile just past the edge, 640 + 16 = 656, with age -1; one update makes that
    // 654 and 0.
    tileMap[5][40] = 9;  // kind 1
    ScrollToColumn(40);
    SpawnAndUpdate();
    ASSERT_EQ(ActiveEnemies(), 1);
    const Enemy& e = enemies[0];
    EXPECT_EQ(e.age, 0);
    EXPECT_EQ(e.x, 656 - 2.0);
    EXPECT_EQ(e.y, 5 * 32 + 16);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.size, 32);
    EXPECT_EQ(e.countsForItems, 1);
    EXPECT_EQ(e.life, 100);
    EXPECT_EQ(e.speedX, -2.0);
    EXPECT_EQ(columnArmed, false);
    EXPECT_EQ(enemyGridCount[(654 / 32) + 3][5 + 3], 1);  // registered in the same frame
}

TEST_F(EnemiesTest, GroupOfFourIsSpreadAndHeldBack)
{
    // Markers 13, 14 and 15 make groups of 2, 3 and 4. The scroll needs 32 / 1.5 = 21.33 frames
    // per tile, and four members share that time, 5.33 frames each. At speed 2 they stand 10.67
    // pixels apart, truncated to 666, 677 and 688, and their ages drop by 5.33 from -1.
    tileMap[3][38] = 15;  // group of 4
    tileMap[3][39] = 8;   // another marker between them is skipped
    tileMap[3][40] = 8;
    ScrollToColumn(40);
    SpawnColumnEnemies();
    const int xs[] = {656, 666, 677, 688};
    const int ages[] = {-1, -6, -11, -17};
    ASSERT_EQ(ActiveEnemies(), 4);
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(enemies[s].x, xs[s]) << s;
        EXPECT_EQ(enemies[s].age, ages[s]) << s;
    }
}

TEST_F(EnemiesTest, HugeGroupMarkerFillsTheTableAndStops)
{
    tileMap[3][39] = std::numeric_limits<int32_t>::max();  // a damaged map: a group of about 2^31
    tileMap[3][40] = 8;
    tileMap[5][40] = 9;
    ScrollToColumn(40);
    SpawnColumnEnemies();
    EXPECT_EQ(ActiveEnemies(), ENEMY_CAPACITY);
    // Slot 127 still holds kind 0 from the group in row 3: the kind 1 marker in row 5 found no
    // room and replaced nothing.
    EXPECT_EQ(enemies[127].kind, 0);
}

TEST_F(EnemiesTest, MemberSpawnedBeyondTheAreaGoesInItsFirstUpdate)
{
    scrollSpeed = 0.1;
    enemySpeedBase = 30;
    tileMap[3][39] = 13;  // a pair: the second member 30 x 32 / 0.1 / 2 = 4800 pixels further out
    tileMap[3][40] = 8;
    ScrollToColumn(40);
    SpawnColumnEnemies();
    ASSERT_EQ(ActiveEnemies(), 2);
    EXPECT_EQ(enemies[1].x, 656 + 4800);
    // At 5456 the second member is far beyond the right limit of 1080, so its first update removes
    // it even though it never came near the screen.
    UpdateEnemies();
    EXPECT_EQ(ActiveEnemies(), 1);
}

TEST_F(EnemiesTest, ColumnZeroIsNeverTheGroupMarker)
{
    // The column left of the marker would make a group of four if column 0 were looked at; only
    // the single enemy may appear.
    tileMap[3][0] = 15;
    tileMap[3][1] = 8;
    ScrollToColumn(1);
    SpawnColumnEnemies();
    EXPECT_EQ(ActiveEnemies(), 1);
}

TEST_F(EnemiesTest, ExtrasAlternateBelowAndAboveAndSkipOffScreen)
{
    extraEnemies = 3;
    // Row 0 puts the marker at y 16. The extras go to 16 + 32 = 48, 16 - 32 = -16 and 16 + 64 =
    // 80. The one at -16 is off screen but still uses up one of the three.
    tileMap[0][40] = 8;
    ScrollToColumn(40);
    SpawnColumnEnemies();
    ASSERT_EQ(ActiveEnemies(), 3);  // the marker, y 48 and y 80; y -16 is skipped
    EXPECT_EQ(enemies[1].x, 656 + 16);
    EXPECT_EQ(enemies[1].y, 48);
    EXPECT_EQ(enemies[1].age, -1);
    EXPECT_EQ(enemies[2].x, 656 + 32);  // each pair 16 pixels further right
    EXPECT_EQ(enemies[2].y, 80);
}

TEST_F(EnemiesTest, HugeExtraSettingPlacesOnlyWhatLandsOnScreen)
{
    // Counting through this many extras one by one would take far too long, so placement has to
    // end once both sides are off the map.
    extraEnemies = std::numeric_limits<int32_t>::max();
    tileMap[7][40] = 8;
    ScrollToColumn(40);
    SpawnColumnEnemies();
    // Row 7: 7 pairs above and below fit, then everything lies off the map.
    EXPECT_EQ(ActiveEnemies(), 1 + 7 + 7);
}

TEST_F(EnemiesTest, BossMarkerWithExtrasMakesExtraBosses)
{
    extraEnemies = 2;
    tileMap[7][40] = 12;
    ScrollToColumn(40);
    SpawnColumnEnemies();
    ASSERT_EQ(ActiveEnemies(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(enemies[i].kind, KIND_BOSS);
        // A boss starts at 720 whatever offset the extras would otherwise get.
        EXPECT_EQ(enemies[i].x, 720);
        EXPECT_EQ(enemies[i].size, 96);
    }
    EXPECT_EQ(bossTimer, 1);
}

TEST_F(EnemiesTest, EachColumnSpawnsOnceAndRearmsInTheSecondHalfOfATile)
{
    tileMap[2][40] = 8;
    tileMap[2][41] = 8;
    ScrollToColumn(40);
    int spawned[5] = {};
    // Enemies are not updated here, so the count only grows and each rise is a spawn. Rearming
    // during column 40's second half must not spawn that column again; the next spawn waits for
    // column 41 at scroll 672.
    const double scrolls[] = {640, 641.5, 655.9, 656.0, 672.0};  // column 40, 40, 40 (rearmed), 40, 41
    for (int i = 0; i < 5; i++) {
        scrollX = scrolls[i];
        SpawnColumnEnemies();
        spawned[i] = ActiveEnemies();
    }
    EXPECT_EQ(spawned[0], 1);
    EXPECT_EQ(spawned[1], 1);
    EXPECT_EQ(spawned[2], 1);
    EXPECT_EQ(spawned[3], 1);  // still column 40's second half
    EXPECT_EQ(spawned[4], 2);
}

TEST_F(EnemiesTest, NothingSpawnsWhileTheBossOrTheClearSequenceRuns)
{
    tileMap[2][40] = 8;
    ScrollToColumn(40);
    bossTimer = 5;
    SpawnColumnEnemies();
    bossTimer = 0;
    clearTimer = 1;
    SpawnColumnEnemies();
    EXPECT_EQ(ActiveEnemies(), 0);
    // A blocked column is not used up: it stays armed and could still spawn once the timers are
    // back at 0.
    EXPECT_TRUE(columnArmed);
}

TEST_F(EnemiesTest, ColumnsOutsideTheMapAreEmpty)
{
    for (int r = 0; r < MAP_ROWS; r++)
        tileMap[r][1999] = 8;
    // Columns run from 0 to 1999, so 2000 would read past the end of a row.
    ScrollToColumn(2000);  // the end of a full-length stage
    SpawnColumnEnemies();
    EXPECT_EQ(ActiveEnemies(), 0);
    scrollX = -19 * 32.0;  // a very short stage clamps the scroll below 0
    columnArmed = true;
    SpawnColumnEnemies();
    EXPECT_EQ(ActiveEnemies(), 0);
    ScrollToColumn(1999);
    SpawnColumnEnemies();
    EXPECT_EQ(ActiveEnemies(), 15);
}

TEST_F(EnemiesTest, ScrollSpeedZeroStillPlacesTheFirstMemberAtTheMarker)
{
    scrollSpeed = 0.0;
    // Dividing by a scroll speed of 0 makes the spacing infinite, and 0 times infinity is NaN. The
    // first member must therefore not get its place from that product: it is expected at 656 - 2 =
    // 654.
    tileMap[4][20] = 14;  // group of 3
    tileMap[4][21] = 8;
    ScrollToColumn(21);
    SpawnAndUpdate();
    // Infinite spacing puts the later members out of the area; they go in their first update.
    ASSERT_EQ(ActiveEnemies(), 1);
    EXPECT_EQ(enemies[0].x, 654);
}

TEST_F(EnemiesTest, NonFiniteSettingsNeverCrash)
{
    // Comparisons with NaN are false, so a plain test for being past a limit would keep such an
    // enemy forever and its slot would never be freed.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    scrollSpeed = nan;
    enemySpeedBase = nan;
    tileMap[4][20] = 14;
    tileMap[4][21] = 8;
    ScrollToColumn(21);
    SpawnAndUpdate();
    // NaN positions count as having left the area.
    for (int i = 0; i < 3; i++)
        SpawnAndUpdate();
    EXPECT_EQ(ActiveEnemies(), 0);
}

TEST_F(EnemiesTest, EnemyLeavesTheAreaWithoutScore)
{
    struct Case {
        double x, y;
        bool stays;
    };
    // The limits themselves are outside: an enemy stays for x strictly between -120 and 1080 and y
    // strictly between -640 and 1280.
    const Case cases[] = {{-119.9, 0, true},   {-120, 0, false},   {1079.9, 0, true},   {1080, 0, false},
                          {300, -639.9, true}, {300, -640, false}, {300, 1279.9, true}, {300, 1280, false}};
    for (const Case& c : cases) {
        ResetWorldState();
        CreateEnemy(0, 0, 0, 0, true);
        enemies[0].x = c.x + 2;  // one move of speed -2, +1 vertically
        enemies[0].y = c.y - 1;
        enemies[0].speedY = 1;
        UpdateEnemies();
        EXPECT_EQ(enemies[0].life > 0, c.stays) << c.x << "," << c.y;
    }
    EXPECT_EQ(score, 0);
    EXPECT_EQ(ActiveItems(), 0);
}

TEST_F(EnemiesTest, ParameterLookupsCombineKindSectionAndBase)
{
    kindParams[2].life = 200;
    kindParams[2].speed = 50;
    kindParams[2].itemWeight = 300;
    sectionParams[1].life = 150;
    sectionParams[1].shotSpeed = 200;
    bossParams[1].life = 300;
    bossParams[1].itemWeight = 40;
    // Parameters are percentages: base life 10 at 200 percent gives 20. In section 1 the section's
    // 150 percent multiplies that to 30.
    EXPECT_DOUBLE_EQ(EnemyLife(2), 20.0);
    EXPECT_DOUBLE_EQ(EnemySpeed(0), 2.0);
    EXPECT_DOUBLE_EQ(EnemyShotSpeed(0), 3.0);
    EXPECT_DOUBLE_EQ(EnemyShotInterval(0), 10.0);
    EXPECT_DOUBLE_EQ(EnemyItemWeight(0), 1.0);
    // Sections go by the column at the right edge: column 105 has just entered, which starts
    // section 1 here.
    scrollX = (105 - 20) * 32 + 1;  // section 1
    ASSERT_EQ(StageSection(), 1);
    EXPECT_DOUBLE_EQ(EnemyLife(2), 30.0);
    EXPECT_DOUBLE_EQ(EnemySpeed(2), 1.0);
    EXPECT_DOUBLE_EQ(EnemyShotSpeed(3), 6.0);
    EXPECT_DOUBLE_EQ(EnemyItemWeight(2), 3.0);
    // Bosses take the row of bossParams for the current section and ignore sectionParams; with the
    // section's 150 percent this would be 450.
    EXPECT_DOUBLE_EQ(EnemyLife(4), 300.0);
    EXPECT_DOUBLE_EQ(EnemyLife(9), 300.0);  // kinds above 4 take the boss row
    EXPECT_DOUBLE_EQ(EnemyItemWeight(4), 0.4);
}

TEST_F(EnemiesTest, ScriptKinds)
{
    EXPECT_EQ(CreateEnemy(100, 100, -1, 0, false), -1);  // negative kinds are not created
    EXPECT_EQ(ActiveEnemies(), 0);
    EXPECT_EQ(enemyCursor, 0);
    bossParams[0].life = 50;
    // Kind 5 mixes both sorts: it reads the boss parameters, 50 * 10 = 500 life, but keeps the
    // normal size and the given position and starts no boss timer.
    int slot = CreateEnemy(100, 100, 5, 0, false);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(enemies[slot].size, 32);  // not a boss
    EXPECT_EQ(enemies[slot].x, 100);
    EXPECT_EQ(enemies[slot].life, 500);  // boss parameters
    EXPECT_EQ(bossTimer, 0);
    SpawnEnemy(100, 100, 4, 0, false);  // the script's way to a boss
    EXPECT_EQ(bossTimer, 1);
    EXPECT_EQ(enemies[1].x, 720);
    EXPECT_EQ(enemies[1].speedX, -1.1111111111111112);
}

TEST_F(EnemiesTest, LifeIsAtLeastOne)
{
    // Life 0 marks a free slot, so an enemy created with 0 would vanish at once.
    enemyLifeBase = 0;
    CreateEnemy(100, 100, 0, 0, true);
    EXPECT_EQ(enemies[0].life, 1);
    enemyLifeBase = 10;
    kindParams[1].life = 0;  // 0.0 x 10
    CreateEnemy(100, 100, 1, 0, true);
    EXPECT_EQ(enemies[1].life, 1);
}

TEST_F(EnemiesTest, ShipContactAfterTheSafeTime)
{
    CreateEnemy(300, 200, 0, 0, true);
    enemies[0].speedX = 0;
    lives = 3;
    // Contact needs a distance below the radius, and the ship has to be older than 240 frames. The
    // first two updates each break one condition, the third meets both.
    shipX = 300 + 15;
    shipY = 200;
    shipAge = 240;
    UpdateEnemies();
    EXPECT_EQ(lives, 3);
    shipX = 300 + 16;  // radius (16 + 16) / 2 = 16: not touching
    shipAge = 241;
    UpdateEnemies();
    EXPECT_EQ(lives, 3);
    shipX = 300 + 15;
    shipAge = 241;
    UpdateEnemies();
    EXPECT_EQ(lives, 2);
    EXPECT_GT(enemies[0].life, 0);  // the enemy is not harmed
}

TEST_F(EnemiesTest, YoungBossDoesNotHarmTheShip)
{
    CreateEnemy(0, 0, KIND_BOSS, 0, true);
    enemies[0].speedX = 0;
    lives = 3;
    ShipReady(720, 0);
    // The update raises the age before the contact check, so 178 is tested as 179, still harmless,
    // and the next call as 180.
    enemies[0].age = 178;
    UpdateEnemies();  // age 179
    EXPECT_EQ(lives, 3);
    ShipReady(720, 0);
    UpdateEnemies();  // age 180
    EXPECT_EQ(lives, 2);
}

TEST_F(EnemiesTest, EnemyShotsMoveLeaveAndHit)
{
    SpawnEnemyShot(100, 100, 0.0, 5.0);
    SpawnEnemyShot(657, 100, 0.0, 5.0);
    lives = 3;
    ShipReady(400, 400);
    UpdateEnemyShots();
    EXPECT_EQ(enemyShots[0].x, 105);
    EXPECT_EQ(enemyShots[0].age, 1);
    EXPECT_EQ(enemyShots[1].active, 0);  // 662: gone
    // Ship radius (8 + 4) / 2 = 6; the shot stays after a hit.
    ShipReady(116, 100);
    // The shot moves before the check: at 110 it is exactly 6 away from the ship at 116, which is
    // not a hit. In the next update it is 5 away from 120 and costs a ship.
    UpdateEnemyShots();  // shot at 110
    EXPECT_EQ(lives, 3);
    ShipReady(120, 100);
    UpdateEnemyShots();  // shot at 115
    EXPECT_EQ(lives, 2);
    EXPECT_EQ(enemyShots[0].active, 1);
}

TEST_F(EnemiesTest, ScriptSeesTheEnemyFields)
{
    CreateEnemy(100, 120, 2, 0, false);
    // The structure holds pointers into the enemies table, so what a script writes through it
    // changes the enemy itself and not a copy.
    ScriptEnemyFields f;
    GetScriptEnemyFields(0, &f);
    *f.speedY = 1.5;
    *f.param = 7;
    EXPECT_EQ(*f.x, 100);
    EXPECT_EQ(*f.kind, 2);
    EXPECT_EQ(enemies[0].speedY, 1.5);
    EXPECT_EQ(enemies[0].param, 7);
}

}  // namespace
