/*
 * Checks how the world decides hits: circle against circle, point against solid tile, and player
 * shot against listed enemies. RegisterEnemy writes an enemy's index into the grid cells around
 * its position, and ResolveShotHit searches the one cell it is given, so an enemy has to be placed
 * and sized before it is registered. A hit uses up the shot and takes life, and the last one
 * brings the score and the blast. Screen cells are positions divided by 32, and the grid arrays
 * add GRID_ORIGIN to them, which leaves room for cells left of and above the screen.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <climits>

namespace {

// Two circles, each given by its centre and its diameter, not its radius.
struct CircleCase {
    int ax, ay, ad, bx, by, bd;
    bool hit;
};

TEST(HitCircle, UsesIntegerRadiusAndStrictDistance)
{
    // The reach is (ad + bd) / 2 rounded down, and a hit needs dx * dx + dy * dy to be less than
    // its square. In the last case the sum of the diameters alone exceeds the range of int.
    const CircleCase cases[] = {
        {0, 0, 32, 32, 0, 32, false},  // exactly 32 apart: not a hit
        {0, 0, 32, 31, 0, 32, true},   // 31 apart
        {0, 0, 16, 23, 0, 33, true},   // r = 49 / 2 = 24
        {0, 0, 16, 24, 0, 33, false},
        {0, 0, 32, 22, 22, 32, true},   // 22^2 + 22^2 = 968 < 1024
        {0, 0, 32, 23, 23, 32, false},  // 1058
        {5, 5, 0, 5, 5, 0, false},      // radius 0 never hits
        // Far-apart points (enemies a script moved anywhere) must not overflow the squares.
        {INT_MIN, INT_MIN, 32, INT_MAX, INT_MAX, 32, false},
        {INT_MAX, 0, INT_MAX, INT_MAX - 10, 0, INT_MAX, true},
    };
    for (const CircleCase& c : cases)
        EXPECT_EQ(HitCircle(c.ax, c.ay, c.ad, c.bx, c.by, c.bd), c.hit)
            << c.ax << "," << c.ay << " d" << c.ad << " vs " << c.bx << "," << c.by << " d" << c.bd;
}

class CollisionTest : public WorldTest {};

struct GroundCase {
    double scroll;
    int x, y;
    bool ground;
};

TEST_F(CollisionTest, IsGroundReadsTheSolidTileUnderAPoint)
{
    // The column read is (scroll + x) / 32 and the row y / 32, so scroll 63968 with x 0 gives
    // 1999, the last column. The codes 4, 5 and 7 used here count as solid.
    for (int r = 0; r < MAP_ROWS; r++)
        tileMap[r][0] = 4;  // column 0 solid
    tileMap[14][1] = 7;
    tileMap[13][1] = 8;  // a marker is not solid
    tileMap[0][1999] = 5;
    const GroundCase cases[] = {
        {0, 10, 479, true},                           // y 479 reads row 14
        {0, 10, 480, false},                          // y 480 is below the map
        {0, 10, -1, false},     {0, -20, 100, true},  // (-20) / 32 truncates to column 0
        {0, -40, 100, false},                         // column -1
        {0, 40, 479, true},                           // column 1, code 7
        {0, 40, 447, false},                          // code 8
        {0, 40, 200, false},                          // code 0
        {63968, 0, 0, true},                          // column 1999
        {64000, 0, 0, false},                         // column 2000 is outside the map
        {0, INT_MAX, 0, false}, {0, INT_MIN, 0, false},
    };
    for (const GroundCase& c : cases) {
        scrollX = c.scroll;
        EXPECT_EQ(IsGround(c.x, c.y), c.ground) << "scroll " << c.scroll << " at " << c.x << "," << c.y;
    }
}

TEST_F(CollisionTest, TileAtIsEmptyOutsideTheMap)
{
    // With every tile set to 9, a 0 can come only from the bounds check, not from an empty tile.
    for (int r = 0; r < MAP_ROWS; r++)
        for (int c = 0; c < MAP_COLUMNS; c++)
            tileMap[r][c] = 9;
    EXPECT_EQ(TileAt(0, 0), 9);
    EXPECT_EQ(TileAt(14, 1999), 9);
    EXPECT_EQ(TileAt(0, 2000), 0);
    EXPECT_EQ(TileAt(0, -1), 0);
    EXPECT_EQ(TileAt(15, 0), 0);
    EXPECT_EQ(TileAt(-1, 0), 0);
}

// Counts how often an enemy is listed and finds the block its entries span, in grid indices rather
// than screen cells. A second entry in the same cell would raise the count, so 9 or 25 also rules
// out duplicates. If the enemy isn't listed, the result is 0 and the bounds keep their start
// values of 1000 and -1.
int ListedCells(int index, int* minGx, int* maxGx, int* minGy, int* maxGy)
{
    int n = 0;
    *minGx = *minGy = 1000;
    *maxGx = *maxGy = -1;
    for (int gx = 0; gx < GRID_WIDTH; gx++)
        for (int gy = 0; gy < GRID_HEIGHT; gy++)
            for (int k = 0; k < enemyGridCount[gx][gy]; k++)
                if (enemyGrid[gx][gy][k] == index) {
                    n++;
                    *minGx = std::min(*minGx, gx);
                    *maxGx = std::max(*maxGx, gx);
                    *minGy = std::min(*minGy, gy);
                    *maxGy = std::max(*maxGy, gy);
                }
    return n;
}

TEST_F(CollisionTest, EnemiesAreListedAroundTheirCell)
{
    enemies[0] = {};
    enemies[0].life = 10;
    enemies[0].x = 100;  // screen cell 3, 3
    enemies[0].y = 100;
    enemies[0].size = 32;
    enemies[1] = enemies[0];
    enemies[1].size = 96;
    ClearEnemyGrid();
    RegisterEnemy(0);
    RegisterEnemy(1);
    int minGx, maxGx, minGy, maxGy;
    EXPECT_EQ(ListedCells(0, &minGx, &maxGx, &minGy, &maxGy), 9);
    // Screen cell 3, one cell to the left, plus the grid's offset of 3.
    EXPECT_EQ(minGx, 3 - 1 + 3);
    EXPECT_EQ(maxGx, 3 + 1 + 3);
    // The block isn't centred on the boss's cell: it reaches one cell left and up but three cells
    // right and down, 1 + 1 + 3 = 5 each way.
    EXPECT_EQ(ListedCells(1, &minGx, &maxGx, &minGy, &maxGy), 25);  // the boss: 5 x 5
    EXPECT_EQ(minGx, 3 - 1 + 3);
    EXPECT_EQ(maxGx, 3 + 3 + 3);
    EXPECT_EQ(minGy, 3 - 1 + 3);
    EXPECT_EQ(maxGy, 3 + 3 + 3);
    // Near the grid's edge the cells outside it are left out.
    enemies[2] = enemies[0];
    // -100 / 32 is -3, so the columns would be -1 to 1 after the offset, and -1 is dropped. 600 /
    // 32 is 18, so the rows would be 20 to 22, and only 20 lies inside.
    enemies[2].x = -100;
    enemies[2].y = 600;
    RegisterEnemy(2);
    EXPECT_EQ(ListedCells(2, &minGx, &maxGx, &minGy, &maxGy), 2);  // grid columns 0-1, row 20
}

TEST_F(CollisionTest, ShotSixtyPixelsLeftOfTheBossMissesOutsideItsBlock)
{
    Enemy& boss = enemies[0];
    boss = {};
    boss.life = 1000;
    boss.kind = KIND_BOSS;
    boss.size = 96;
    // Past age 180, before which a boss takes no damage.
    boss.age = 300;
    boss.x = 330;  // cell 10
    boss.y = 240;
    RegisterEnemy(0);
    // The circles do overlap, as 60 is less than (32 + 96) / 2 = 64. The shot misses because the
    // boss is listed only from cell 9 onwards and ResolveShotHit doesn't search neighbouring
    // cells.
    PlayerShot shot = {1, 0, SHOT_NORMAL, 270, 240, 0};  // 60 pixels left: cell 8, two left of 10
    ResolveShotHit(shot, 270 / 32, 240 / 32);
    EXPECT_EQ(shot.active, 1);
    EXPECT_EQ(boss.life, 1000);
    shot.x = 290;  // cell 9: listed there
    ResolveShotHit(shot, 290 / 32, 240 / 32);
    EXPECT_EQ(shot.active, 0);
    EXPECT_EQ(boss.life, 990);
}

TEST_F(CollisionTest, LowerIndexTakesTheHitInASharedCell)
{
    for (int i = 0; i < 2; i++) {
        enemies[i] = {};
        enemies[i].life = 100;
        enemies[i].size = 32;
        enemies[i].x = 200 + i * 4;
        enemies[i].y = 200;
        RegisterEnemy(i);
    }
    // The shot is 2 pixels from both centres, at 200 and 204, so the order in the cell decides,
    // not the distance. One shot damages one enemy.
    PlayerShot shot = {1, 0, SHOT_NORMAL, 202, 200, 0};
    ResolveShotHit(shot, 202 / 32, 200 / 32);
    EXPECT_EQ(enemies[0].life, 90);
    EXPECT_EQ(enemies[1].life, 100);
    EXPECT_EQ(sound.plays[SOUND_HIT], 1);
    EXPECT_EQ(ActiveEffects(EFFECT_SPARK), 1);
}

// A shot hits what the circles of the truncated centres say, whatever the fractions and sizes: the
// test passes over enemies that are far apart before truncating anything.
TEST_F(CollisionTest, HitFollowsTheTruncatedCentresAtTheEdgeOfReach)
{
    struct ReachCase {
        double shotX, enemyX;
        int size;
    };
    // Truncation can turn the result either way. -0.9 and 31.9 are 32.8 apart but become 0 and 31,
    // a hit; 100.9 and 132.0 are only 31.1 apart but become 100 and 132, a miss. A quick distance
    // test before truncating therefore has to leave a margin.
    const ReachCase cases[] = {
        {100.9, 131.99, 32}, {100.9, 132.0, 32}, {100.0, 131.5, 32}, {99.99, 131.99, 32},
        {-0.9, 31.9, 32},    {-0.9, 32.0, 32},   {-31.5, 0.4, 32},   {0.5, -31.99, 32},
        {100.0, 164.0, 96},  {100.0, 163.9, 96}, {100.0, 100.0, 0},  {100.0, 116.9, -30},
        {100.0, 117.0, -30}, {100.0, 82.5, -31}, {100.0, 1e12, 32},  {100.0, -1e300, 32},
    };
    for (const ReachCase& c : cases) {
        ResetWorldState();
        enemies[0] = {};
        enemies[0].life = 100;
        enemies[0].size = c.size;
        enemies[0].x = c.enemyX;
        enemies[0].y = 200.5;
        ClearEnemyGrid();
        int cx = ToInt(c.shotX / 32), cy = 200 / 32;
        // The enemy is written into the shot's cell by hand, because RegisterEnemy would list it
        // around its own position, which for 1e12 is nowhere near the shot.
        enemyGrid[cx + GRID_ORIGIN][cy + GRID_ORIGIN][0] = 0;
        enemyGridCount[cx + GRID_ORIGIN][cy + GRID_ORIGIN] = 1;
        PlayerShot shot = {1, 0, SHOT_NORMAL, c.shotX, 200.9, 0};
        ResolveShotHit(shot, cx, cy);
        // Both heights truncate to 200, so only the x values and the size decide. HitCircle itself
        // supplies the expected answer, with 32 as the shot's diameter.
        bool expected = HitCircle(ToInt(c.shotX), 200, 32, ToInt(c.enemyX), 200, c.size);
        EXPECT_EQ(shot.active == 0, expected) << c.shotX << " against " << c.enemyX << " size " << c.size;
    }
}

struct KillCase {
    int shotKind;
    int hits;
};

TEST_F(CollisionTest, HitsToKillADefaultEnemyByShotKind)
{
    // A normal shot takes 10 of the 100 life. Seven strong shots mean 15 or 16 each, as six must
    // not be enough.
    const KillCase cases[] = {{SHOT_BOMB, 5}, {SHOT_NORMAL, 10}, {SHOT_STRONG, 7}};
    for (const KillCase& c : cases) {
        ResetWorldState();
        // The counts live in the fixture's sound object, so each case clears them as well as the
        // world.
        sound.Clear();
        ASSERT_EQ(CreateEnemy(300, 200, 1, 0, true), 0);
        enemies[0].age = 0;
        EXPECT_EQ(enemies[0].life, 100);
        RegisterEnemy(0);
        int hits = 0;
        while (enemies[0].life > 0 && hits < 20) {
            // A hit uses up the shot, so each round needs a new one.
            PlayerShot shot = {1, 0, c.shotKind, 300, 200, 0};
            ResolveShotHit(shot, 300 / 32, 200 / 32);
            hits++;
        }
        EXPECT_EQ(hits, c.hits) << "shot kind " << c.shotKind;
        EXPECT_EQ(score, 300);  // kind 1: (1 + 2) x 100
        EXPECT_EQ(sound.plays[SOUND_EXPLOSION], 1);
        EXPECT_EQ(ActiveEffects(EFFECT_BLAST), 1);
        // The killing hit plays the explosion in place of the hit sound, hence one fewer.
        EXPECT_EQ(sound.plays[SOUND_HIT], c.hits - 1);
    }
}

TEST_F(CollisionTest, KillScoreIsSharedAmongExtraEnemies)
{
    // The score is (kind + 2) x 100 divided by extras + 1, rounded down: kind 3 with 2 extras
    // gives 500 / 3 = 166, and kind 0 with 16 gives 200 / 17 = 11.
    const int expected[][3] = {{0, 0, 200}, {3, 0, 500}, {0, 1, 100}, {3, 2, 166}, {0, 16, 11}};  // kind, extras, score
    for (const auto& c : expected) {
        ResetWorldState();
        extraEnemies = c[1];
        CreateEnemy(300, 200, c[0], 0, true);
        enemies[0].age = 0;
        enemies[0].life = 1;
        RegisterEnemy(0);
        PlayerShot shot = {1, 0, SHOT_NORMAL, 300, 200, 0};
        ResolveShotHit(shot, 300 / 32, 200 / 32);
        EXPECT_EQ(score, c[2]) << "kind " << c[0] << " extras " << c[1];
    }
}

TEST_F(CollisionTest, DamagedSettingsFileWithExtraEnemiesMinusOneDoesNotDivideByZero)
{
    // -1 would make the divisor extras + 1 zero; the kill is expected to pay the full 200, as with
    // no extras.
    extraEnemies = -1;
    CreateEnemy(300, 200, 0, 0, true);
    enemies[0].age = 0;
    enemies[0].life = 1;
    RegisterEnemy(0);
    PlayerShot shot = {1, 0, SHOT_NORMAL, 300, 200, 0};
    ResolveShotHit(shot, 300 / 32, 200 / 32);
    EXPECT_EQ(score, 200);
}

TEST_F(CollisionTest, ScriptEnemiesGiveNoScoreAndNoItems)
{
    // At one enemy per item, even a single counted kill would show up as a drop.
    enemiesPerItem = 1;
    for (int i = 0; i < 3; i++) {
        CreateEnemy(300, 200, 0, 0, false);
        enemies[enemyCursor].age = 0;
        enemies[enemyCursor].life = 1;
        // The grid still lists the enemy killed in the round before, so it is emptied before the
        // new one is registered.
        ClearEnemyGrid();
        RegisterEnemy(enemyCursor);
        PlayerShot shot = {1, 0, SHOT_NORMAL, 300, 200, 0};
        ResolveShotHit(shot, 300 / 32, 200 / 32);
        EXPECT_EQ(shot.active, 0);
    }
    EXPECT_EQ(score, 0);
    EXPECT_EQ(ActiveItems(), 0);
    EXPECT_EQ(itemMeter, 0.0);
}

}  // namespace
