/*
 * Runs whole frames of the world and the shot, effect and homing steps on their own. Frames and
 * StepWorld advance the game from live input, and StepWorld returns false on the frame that ends
 * the scene; InGameFrame also draws. The homing tests freeze the shots and compare targets and
 * angles with a plain calculation kept beside them. The last group goes through NewGame with stage
 * files in a scratch folder, to see which globals a new game resets and which it leaves alone.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "game/ReplayRun.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

class FrameTest : public WorldTest {};

TEST_F(FrameTest, LargestSpareShipCountDoesNotOverflow)
{
    // The ship in play is counted on top of the spares, so 2 spares give 3 lives. For INT32_MAX
    // that extra one would overflow, so the sum has to stop at the maximum.
    spareLives = INT32_MAX;
    ShipReset(true);
    EXPECT_EQ(INT32_MAX, lives);
    spareLives = 2;
    ShipReset(true);
    EXPECT_EQ(3, lives);
}

TEST_F(FrameTest, ScrollClampsAtTheEndAndStartsTheClearInTheSameFrame)
{
    stageLength = 100;
    // The last scroll position is (100 - 20) * 32 = 2560. One frame of 1.5 from 2559 would reach
    // 2560.5, so the clamp is really used.
    scrollX = 80 * 32 - 1.0;
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(scrollX, 80 * 32);
    EXPECT_EQ(clearTimer, 2);  // started at 1, and the clear step ran already
    ASSERT_TRUE(Frames(10));
    EXPECT_EQ(scrollX, 80 * 32);
}

TEST_F(FrameTest, StageShorterThanTheScreenClearsAtOnce)
{
    stageLength = 5;
    for (int r = 0; r < MAP_ROWS; r++)
        tileMap[r][0] = 8;
    ASSERT_TRUE(Frames(1));
    // The same formula goes below zero for a short stage: (5 - 20) * 32 = -480. The right edge
    // then shows column 5, so the markers in column 0 spawn nothing.
    EXPECT_EQ(scrollX, -15 * 32);
    EXPECT_EQ(clearTimer, 2);
    EXPECT_EQ(ActiveEnemies(), 0);
}

TEST_F(FrameTest, RunningFrameIsDrawn)
{
    draw.Forget();
    InGameFrame();
    EXPECT_FALSE(draw.calls.empty());
}

TEST_F(FrameTest, ScrollStandsWhileTheBossTimerRuns)
{
    scrollX = 100;
    // A negative boss timer counts up to 0. The frame in which it gets there still does not
    // scroll, so movement returns one frame later.
    bossTimer = -3;
    ASSERT_TRUE(Frames(3));
    EXPECT_EQ(bossTimer, 0);
    EXPECT_EQ(scrollX, 100);
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(scrollX, 101.5);
}

TEST_F(FrameTest, ClearSequenceFadesPlaysTheFanfareAndEndsInTheResultScene)
{
    clearTimer = 1;
    // The call that returns false is a frame too but never reaches the loop body, so the count
    // starts at 1. The timer goes from 1 to 601 in those 600 frames.
    int frames = 1;
    while (StepWorld(ReadLiveInput())) {
        frames++;
        if (clearTimer == 5) {
            EXPECT_EQ(sound.volumes[SOUND_STAGE_MUSIC], 99);
            EXPECT_EQ(sound.volumes[SOUND_BOSS_MUSIC], 99);
        }
        // The fanfare is checked here and again after the loop: it has sounded once by 301 and
        // must not have been repeated by the end.
        if (clearTimer == 301) {
            EXPECT_EQ(sound.plays[SOUND_FANFARE], 1);
        }
        ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(clearTimer, 601);
    EXPECT_EQ(sceneCode, SCENE_RESULT);
    EXPECT_EQ(sound.plays[SOUND_FANFARE], 1);
    EXPECT_EQ(sound.stops[SOUND_STAGE_MUSIC], 1);
    EXPECT_EQ(sound.stops[SOUND_BOSS_MUSIC], 1);
    EXPECT_EQ(sound.volumes[SOUND_STAGE_MUSIC], 0);
}

TEST_F(FrameTest, EndingFrameRunsNoOtherStep)
{
    // One more step takes the timer to 601, the value at which the scene ends.
    clearTimer = 600;
    SpawnEffect(10, 10, 0, 1.0);
    lives = 3;
    ShipReady(300, 200);
    int frame = gameFrame;
    draw.Forget();
    InGameFrame();
    EXPECT_EQ(sceneCode, SCENE_RESULT);
    EXPECT_TRUE(draw.calls.empty());
    EXPECT_EQ(effects[0].age, 0);
    EXPECT_EQ(shipAge, 1000);
    // The frame counter is raised before the check that ends the scene, so it moves on although
    // the ship, the effects and the drawing are left out.
    EXPECT_EQ(gameFrame, frame + 1);
}

TEST_F(FrameTest, GameOverWaitEndsAt2254WithTheDefaultScroll)
{
    lives = 1;
    ShipReady(300, 200);
    LoseShip();
    // The wait begins at 3200 / 1.5 = 2133.33, truncated.
    ASSERT_EQ(gameOverTimer, 2133);
    input.keys[HJK_KEY_Z] = 5;  // held through the loss: does not skip
    int frames = 0;
    while (StepWorld(ReadLiveInput())) {
        frames++;
        ASSERT_LT(frames, 1000);
    }
    EXPECT_EQ(gameOverTimer, 2254);
    // The loop counts only the frames that go on. The 121st call makes the timer 2133 + 121 = 2254
    // and returns false.
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(sceneCode, SCENE_RESULT);
    EXPECT_EQ(sound.stops[SOUND_STAGE_MUSIC], 2);  // at the loss and at the end
}

TEST_F(FrameTest, FreshPressSkipsTheWait)
{
    struct Case {
        int key, pad4, pad5;
        bool ends;
    };
    // Only a key count of 1, a press that is new in this frame, ends the wait; 2 means still held.
    // Pad button 4 works although the shot button has been moved to 5, and button 5 does nothing.
    const Case cases[] = {{1, 0, 0, true},
                          {2, 0, 0, false},
                          {-1, 0, 0, false},
                          {0, 1, 0, true},
                          {0, 0, 1, false}};  // the fixed pad button 4, whatever padShotButton is
    for (const Case& c : cases) {
        ResetWorldState();
        input.Clear();
        padShotButton = 5;
        lives = 0;
        gameOverTimer = 100;
        input.keys[HJK_KEY_Z] = c.key;
        input.pad[4] = c.pad4;
        input.pad[5] = c.pad5;
        EXPECT_EQ(StepWorld(ReadLiveInput()), !c.ends) << c.key << c.pad4 << c.pad5;
    }
    // padShotButton is a global, so it is put back for the tests that run afterwards.
    padShotButton = 4;
}

TEST_F(FrameTest, LosingTheLastShipDuringTheClearSequenceEndsWithWhicheverComesFirst)
{
    // From 500 the clear sequence needs 101 frames to reach 601, while the game over wait would
    // need 121, so the two endings can be told apart by the frame count.
    clearTimer = 500;
    lives = 1;
    ShipReady(300, 200);
    LoseShip();
    int frames = 1;
    while (StepWorld(ReadLiveInput()))
        frames++;
    EXPECT_EQ(frames, 101);  // the clear sequence ran out first
    EXPECT_EQ(sceneCode, SCENE_RESULT);
}

TEST_F(FrameTest, ScrollSpeedZeroMakesAnEndlessWaitWithoutOverflow)
{
    // 3200 / 0 is infinite and is stored as the largest int32_t. The timer must then stand still,
    // since one more step would overflow; a fresh press remains the way out.
    scrollSpeed = 0.0;
    lives = 1;
    ShipReady(300, 200);
    LoseShip();
    EXPECT_EQ(gameOverTimer, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(StepWorld(ReadLiveInput()));
    EXPECT_EQ(gameOverTimer, std::numeric_limits<int32_t>::max());
    input.keys[HJK_KEY_Z] = 1;
    EXPECT_FALSE(StepWorld(ReadLiveInput()));
}

TEST_F(FrameTest, NonFiniteSettingsRunWithoutCrashing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int r = 0; r < MAP_ROWS; r++)
        for (int c = 0; c < 60; c += 3)
            tileMap[r][c] = 8 + r % 5;
    tileMap[3][24] = 20;
    const double values[] = {nan, inf, -inf, 0.0};
    for (double v : values) {
        ResetWorldState();
        lives = 3;
        ShipReady(300, 200);
        scrollSpeed = v;
        shipSpeed = v;
        shotSpeed = v;
        homingStrength = v;
        enemySpeedBase = v;
        input.keys[HJK_KEY_Z] = 2;
        input.keys[HJK_KEY_DOWN] = 2;
        // The run stops after 300 frames or when the scene ends, whichever comes first. The range
        // check after it is false for NaN as well, so it also proves that shipX is a number.
        for (int i = 0; i < 300 && StepWorld(ReadLiveInput()); i++) {
        }
        EXPECT_TRUE(shipX >= 10 && shipX <= 630);  // the clamp also catches NaN
    }
}

TEST_F(FrameTest, VolleyFiredInTheShipStepMovesInTheSameFrame)
{
    lives = 3;
    ShipReady(300, 200);
    input.keys[HJK_KEY_Z] = 1;
    ASSERT_TRUE(Frames(1));
    // The ship step comes before the shot step, so the new shot already has one move of 12 pixels
    // and age 1 when the frame ends.
    EXPECT_EQ(playerShots[0].x, 300 + 12.0);
    EXPECT_EQ(playerShots[0].age, 1);
}

TEST_F(FrameTest, EffectsLastOnePassOfTheirSprite)
{
    // 3 frames of 2 counts make 6 updates: after the fifth the effect is still there, the sixth
    // frees its slot.
    effectSprite.frameCount = 3;
    effectSprite.frameTime = 2;
    SpawnEffect(10, 10, EFFECT_SPARK, 1.0);
    for (int f = 1; f <= 5; f++)
        UpdateEffects();
    EXPECT_EQ(effects[0].active, 1);
    UpdateEffects();
    EXPECT_EQ(effects[0].active, 0);
}

TEST_F(FrameTest, ShotHittingTheGroundLeavesASpark)
{
    for (int r = 0; r < MAP_ROWS; r++)
        tileMap[r][12] = 6;
    SpawnPlayerShot(370, 100, 0, SHOT_NORMAL);
    UpdatePlayerShots();  // 382: column 11
    EXPECT_EQ(playerShots[0].active, 1);
    UpdatePlayerShots();  // 394: column 12
    EXPECT_EQ(playerShots[0].active, 0);
    // The spark appears where the shot ended up after its move, not where it was before.
    EXPECT_EQ(effects[0].x, 394);
    EXPECT_EQ(effects[0].kind, EFFECT_SPARK);
}

TEST_F(FrameTest, ShotKillingAnEnemyOverGroundMakesBothExplosions)
{
    for (int r = 0; r < MAP_ROWS; r++)
        tileMap[r][12] = 6;
    CreateEnemy(394, 100, 0, 0, true);
    // New enemies start at age -1, still held back. This one is made active by hand because
    // UpdateEnemies is not called.
    enemies[0].age = 0;
    enemies[0].life = 5;
    // Shots find enemies through the grid, which UpdateEnemies normally fills. Without this line
    // the shot would pass through.
    RegisterEnemy(0);
    SpawnPlayerShot(382, 100, 0, SHOT_NORMAL);
    // The shot moves to 394, which is both on the enemy and in ground column 12. Killing the enemy
    // must not skip the ground check, so a blast and a spark are both expected.
    UpdatePlayerShots();
    EXPECT_EQ(ActiveEffects(EFFECT_BLAST), 1);
    EXPECT_EQ(ActiveEffects(EFFECT_SPARK), 1);
}

TEST_F(FrameTest, ShotsLeaveTheirArea)
{
    struct Case {
        double x, y;
        int degrees;
        bool stays;
    };
    // Angles come from 3.141592, so moves along the axes are a hair short of 12 pixels.
    const Case cases[] = {{667.9, 100, 0, true},    {668, 100, 0, false},    {-27.9, 100, 180, true},
                          {-28.1, 100, 180, false}, {100, -27.9, 270, true}, {100, -28.1, 270, false},
                          {100, 507.9, 90, true},   {100, 508.1, 90, false}};
    for (const Case& c : cases) {
        ResetWorldState();
        SpawnPlayerShot(c.x, c.y, c.degrees, SHOT_NORMAL);
        UpdatePlayerShots();
        EXPECT_EQ(playerShots[0].active != 0, c.stays) << c.x << "," << c.y;
    }
}

class HomingTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        shotSpeed = 0;  // shots stand still: only their angle changes
    }
    int Enemy(double x, double y)
    {
        // CreateEnemy takes whole coordinates, so the exact position is written afterwards. The
        // layouts below depend on fractions and even on NaN.
        int i = CreateEnemy(ToInt(x), ToInt(y), 0, 0, true);
        enemies[i].x = x;
        enemies[i].y = y;
        return i;
    }
};

TEST_F(HomingTest, TurnsByAHundredthOfTheStrength)
{
    // 0.5 * 0.01 is a turn of 0.005 radians per update.
    homingStrength = 0.5;
    Enemy(300, 300);  // straight below the shot
    SpawnPlayerShot(300, 100, 0, SHOT_NORMAL);
    UpdatePlayerShots();
    EXPECT_DOUBLE_EQ(playerShots[0].angle, 0.005);  // toward the target, which lies at +90 degrees
    homingStrength = 0.01;                          // 0.01 and below is off
    UpdatePlayerShots();
    EXPECT_DOUBLE_EQ(playerShots[0].angle, 0.005);
}

TEST_F(HomingTest, LargeTurnSnapsOntoTheTarget)
{
    homingStrength = 100;
    Enemy(300, 300);
    // The turn is 100 * 0.01 = 1 radian and the gap only about 0.52. Turning the full amount would
    // overshoot, so the shot takes the target's angle exactly.
    SpawnPlayerShot(300, 100, 60, SHOT_NORMAL);  // 30 degrees off: within the turn of 1.0
    UpdatePlayerShots();
    EXPECT_DOUBLE_EQ(playerShots[0].angle, std::atan2(200.0, 0.0));
}

TEST_F(HomingTest, NegativeStrengthTurnsAway)
{
    homingStrength = -0.5;
    Enemy(300, 300);
    SpawnPlayerShot(300, 100, 0, SHOT_NORMAL);
    UpdatePlayerShots();
    EXPECT_DOUBLE_EQ(playerShots[0].angle, -0.005);
    // The spawn angle comes from a shortened pi and is slightly off, so the next line sets the
    // exact direction. The difference is then 0, which is not within a turn of -0.005, and the
    // angle minus that turn grows by 0.005.
    SpawnPlayerShot(300, 100, 90, SHOT_NORMAL);  // already on target: still turns away
    playerShots[1].angle = std::atan2(200.0, 0.0);
    UpdatePlayerShots();
    EXPECT_DOUBLE_EQ(playerShots[1].angle, std::atan2(200.0, 0.0) + 0.005);
}

TEST_F(HomingTest, TargetIsComputedOncePerCellFromTheFirstShot)
{
    homingStrength = 0.5;
    int near = Enemy(300, 120);
    int far = Enemy(300, 200);
    enemies[far].age = -50;                     // held-back enemies are targets as well
    SpawnPlayerShot(290, 100, 0, SHOT_NORMAL);  // cell (9, 3): nearest is `near`
    SpawnPlayerShot(310, 100, 0, SHOT_NORMAL);  // same cell, uses the same target
    UpdatePlayerShots();
    // Cells are 32 pixels wide: 290 / 32 and 310 / 32 both give 9, and 100 / 32 gives 3. The cache
    // is shifted by 3 so that cells left of and above the screen have valid indexes.
    EXPECT_EQ(homingCache[9 + 3][3 + 3], near);
    EXPECT_GT(playerShots[0].angle, 0);
    EXPECT_GT(playerShots[1].angle, 0);
    EXPECT_EQ(homingCache[0][0], HOMING_NOT_COMPUTED);
}

TEST_F(HomingTest, TiesGoToTheLowerIndexAndDefeatedBossesAreIgnored)
{
    homingStrength = 0.5;
    // Both enemies are 200 pixels from the shot, one below and one above, so only the index can
    // decide.
    int a = Enemy(300, 300);
    int b = Enemy(300, -100);
    SpawnPlayerShot(300, 100, 0, SHOT_NORMAL);
    UpdatePlayerShots();
    EXPECT_EQ(homingCache[9 + 3][3 + 3], a);
    enemies[a].defeated = 1;
    // The target changes from one call to the next without any reset in the test, so the cache has
    // to be computed anew in every update.
    UpdatePlayerShots();
    EXPECT_EQ(homingCache[9 + 3][3 + 3], b);
    enemies[b].life = 0;
    UpdatePlayerShots();
    EXPECT_EQ(homingCache[9 + 3][3 + 3], HOMING_NO_TARGET);
}

// The nearest target as the plain definition has it: every live enemy measured, the truncated
// distance decides, the lower index among equal ones, nothing at 9999 or beyond.
int NearestByDefinition(double x, double y)
{
    // Starting at 9999 with a strict comparison does two jobs: an enemy at 9999 or more is not
    // taken, and of two equal distances the lower index stays.
    int target = HOMING_NO_TARGET, best = 9999;
    for (int i = 0; i < ENEMY_CAPACITY; i++) {
        const Enemy& e = enemies[i];
        if (e.life <= 0 || e.defeated)
            continue;
        // Truncation decides ties: 120.5 counts as 120 and equals an enemy at 120. A NaN distance
        // becomes 0 and so beats real ones.
        int d = ToInt(std::hypot(e.x - x, e.y - y));
        if (d < best)
            best = d, target = i;
    }
    return target;
}

TEST_F(HomingTest, NearestTargetMatchesMeasuringEveryEnemy)
{
    auto reset = [] {
        // The settings are assigned after the reset so that it cannot overwrite them.
        ResetWorldState();
        homingStrength = 0.5;
        shotSpeed = 0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Layout {
        const char* what;
        std::vector<std::pair<double, double>> at;  // enemies by index
    };
    // In the first layout the distances from (300, 100) are 120, 120.5, 120 and 119.9. Truncated,
    // the first three tie at 120 and the last is 119, so index 3 wins. In the one beyond 9999,
    // 9999.5 truncates to 9999 and is refused.
    const Layout layouts[] = {
        {"equal truncated distances in different buckets", {{420, 100}, {300, 220.5}, {180, 100}, {300, -19.9}}},
        {"the nearest beyond several rings", {{900, 700}, {1000, 100}, {-150, 400}}},
        {"outside every bucket and far off", {{5000, 100}, {-3000, -3000}, {300, 10200}}},
        {"a NaN position measures as distance 0", {{310, 100}, {nan, 100}}},
        {"only beyond 9999", {{300, 10099.5}, {10400, 100}}},
        {"bucket edges", {{256, 128}, {255.999, 128}, {320, 64}, {319.5, 63.999}}},
        {"one far, one dead nearer", {{300, 101}, {700, 500}}},
    };
    for (const Layout& layout : layouts) {
        reset();
        for (size_t i = 0; i < layout.at.size(); i++)
            Enemy(layout.at[i].first, layout.at[i].second);
        if (std::string(layout.what) == "one far, one dead nearer")
            enemies[0].life = 0;
        SpawnPlayerShot(300, 100, 0, SHOT_NORMAL);
        UpdatePlayerShots();
        EXPECT_EQ(homingCache[9 + GRID_ORIGIN][3 + GRID_ORIGIN], NearestByDefinition(300, 100)) << layout.what;
    }
    // Crowds at random, shots all over the area: every cell's target against the definition.
    uint32_t state = 12345;
    auto next = [&state](double from, double to) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a fraction from 0 up to but not including 1.
        return from + (to - from) * (state >> 8) / double(1u << 24);
    };
    for (int round = 0; round < 20; round++) {
        reset();
        // Crowds grow from 1 enemy in round 0 to 115 in round 19, so nearly empty and crowded
        // tables are both searched.
        int count = 1 + round * 6;
        for (int i = 0; i < count && i < ENEMY_CAPACITY; i++)
            Enemy(std::floor(next(-300, 1000)) + (i % 3) * 0.5, std::floor(next(-300, 800)));
        for (int s = 0; s < 40; s++)
            SpawnPlayerShot(next(-39, 679), next(-39, 519), 0, SHOT_NORMAL);
        UpdatePlayerShots();
        for (const PlayerShot& shot : playerShots) {
            if (!shot.active)
                continue;
            // Division followed by truncation rounds toward zero, so positions from just above -32
            // up to 32 share cell 0. The index has to be formed this way to reach the cache entry
            // the shots used.
            int cx = ToInt(shot.x / CELL_SIZE), cy = ToInt(shot.y / CELL_SIZE);
            // The cell's target is that of the first shot in it, which stood where the shot was.
            const PlayerShot* first = &shot;
            for (const PlayerShot& other : playerShots)
                if (other.active && ToInt(other.x / CELL_SIZE) == cx && ToInt(other.y / CELL_SIZE) == cy) {
                    first = &other;
                    break;
                }
            ASSERT_EQ(homingCache[cx + GRID_ORIGIN][cy + GRID_ORIGIN], NearestByDefinition(first->x, first->y))
                << "round " << round << " cell " << cx << "," << cy;
        }
    }
}

// Each shot's new angle against the rule computed with the exact angle, for shots just inside and
// outside the snapping turn, on both sides, around the wrap of the angle difference, and far off.
TEST_F(HomingTest, TurnsExactlyAsTheExactAngleSaysNearEveryEdge)
{
    // A strength of 0.5 turns by 0.005, 100 by a whole radian, and the negative one never snaps.
    const double strengths[] = {0.5, 100.0, -0.5};
    const double offsets[] = {0,     1e-9,      1e-6,     1e-5,      2e-5,     1e-3,  0.005, 0.01,  0.3,
                              3.0,   3.14159,   3.141592, 3.2,       6.283184, 7.0,   -1e-9, -1e-6, -0.005,
                              -0.01, -3.141592, -3.2,     -6.283184, -7.0,     900.0, 1e6};
    for (double strength : strengths) {
        ResetWorldState();
        homingStrength = strength;
        shotSpeed = 0;
        Enemy(400, 230);
        double turn = strength * 0.01;
        double target = std::atan2(230 - 100.0, 400 - 300.0);
        std::vector<double> angles;
        // 25 offsets with 5 edges each make 125 shots per strength, written straight into the
        // table. They share one position and so one target; only their angles differ.
        for (double offset : offsets)
            for (double edge : {0.0, turn, -turn, turn + 1e-12, -turn - 1e-12})
                angles.push_back(target + edge + offset);
        for (size_t i = 0; i < angles.size(); i++)
            playerShots[i] = {1, 0, SHOT_NORMAL, 300, 100, angles[i]};
        UpdatePlayerShots();
        for (size_t i = 0; i < angles.size(); i++) {
            double diff = AngleDiff(angles[i], target);
            // Within the turn the shot takes the target angle, otherwise it moves one turn toward
            // it: down when it is ahead, up when it is behind. The comparison is for equal
            // doubles, without tolerance, so the order of the operations counts.
            double expected = std::fabs(diff) <= turn ? target : diff >= 0 ? angles[i] - turn : angles[i] + turn;
            ASSERT_EQ(playerShots[i].angle, expected) << "strength " << strength << " angle " << angles[i];
        }
    }
}

// The rough angle stays within the error the steering margin is made for, signed zeros and the
// half-turn included.
TEST(RoughAtan2, StaysWithinItsBoundEverywhere)
{
    const double tiny = 1e-300, huge = 1e300, inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With x negative, 0.0 and -0.0 for y give +pi and -pi. Losing the sign of zero would be an
    // error of a full circle, far beyond the 1e-7 allowed.
    const double points[][2] = {{0.0, 1},     {-0.0, 1},    {0.0, -1},     {-0.0, -1},  {1, 0.0},       {-1, 0.0},
                                {1, 1},       {-1, 1},      {1, -1},       {-1, -1},    {tiny, -1},     {-tiny, -1},
                                {huge, tiny}, {tiny, huge}, {huge, -huge}, {3, 1e-20},  {1, 1 + 1e-15}, {inf, 1},
                                {-inf, -1},   {1, inf},     {-1, -inf},    {0.0, -inf}, {-0.0, -inf}};
    for (const auto& p : points)
        EXPECT_LE(std::fabs(RoughAtan2(p[0], p[1]) - std::atan2(p[0], p[1])), 1e-7) << p[0] << "," << p[1];
    // std::atan2 has an answer for two zeros and for two infinities. The rough version must return
    // NaN there instead of a wrong angle.
    const double undecided[][2] = {{0.0, 0.0}, {-0.0, -0.0}, {inf, inf}, {-inf, inf}, {nan, 1}, {1, nan}};
    for (const auto& p : undecided)
        EXPECT_TRUE(std::isnan(RoughAtan2(p[0], p[1]))) << p[0] << "," << p[1];
    double worst = 0;
    // Goes once around the circle in 200000 steps, while the radius jumps between 0.5 and about
    // 1316 so that the error is not measured at one scale only.
    for (int i = 0; i < 200000; i++) {
        double a = i * (6.283185307179586 / 200000) - 3.141592653589793;
        double r = 0.5 + (i % 97) * 13.7;
        double y = r * std::sin(a), x = r * std::cos(a);
        worst = std::max(worst, std::fabs(RoughAtan2(y, x) - std::atan2(y, x)));
    }
    EXPECT_LE(worst, 1e-7);
}

// A kept direction always holds the cosine and sine of the last angle, bit for bit: from the start,
// when the angle comes back, and for the two zeros and NaN.
TEST(Direction, HoldsTheCosineAndSineOfTheLastAngle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The leading 0.0 tests the state before any angle was followed, the repeats test an unchanged
    // angle. Since -0.0 == 0.0, a plain comparison with the last angle would keep the old sine
    // with the wrong sign.
    const double angles[] = {0.0, 0.7, 0.7, -0.0, 0.0, 1e-300, nan, nan, 3.141592 / 2, 0.0, -2.5};
    Direction direction;
    for (double angle : angles) {
        direction.Follow(angle);
        double c = std::cos(angle), s = std::sin(angle);
        // Bytes are compared because == would call NaN different from itself and the two zeros
        // equal.
        EXPECT_EQ(std::memcmp(&direction.cos, &c, sizeof c), 0) << angle;
        EXPECT_EQ(std::memcmp(&direction.sin, &s, sizeof s), 0) << angle;
    }
}

TEST(AngleDiff, WrapsOnceAroundTheCircle)
{
    EXPECT_DOUBLE_EQ(AngleDiff(0.5, 0.2), 0.3);
    EXPECT_DOUBLE_EQ(AngleDiff(0.2, 0.5), -0.3);
    // 6.0 - 0.1 = 5.9 is more than half a circle, so the short way round is taken: 5.9 - 6.283184
    // = -0.383184. The full circle is 2 * 3.141592, the same shortened pi as elsewhere.
    EXPECT_DOUBLE_EQ(AngleDiff(6.0, 0.1), -((0.1 - 6.0) + 6.283184));
    EXPECT_DOUBLE_EQ(AngleDiff(0.0, 3.0), -3.0);
}

class NewGameTest : public WorldTest {
protected:
    ScratchDirectory folder;

    void SetUp() override
    {
        WorldTest::SetUp();
        stageChoice = -2;
        customSettings = 1;  // the rules set by the test stay
    }
};

TEST_F(NewGameTest, StartPointsAndTheStateItResets)
{
    folder.Write("stage_edit\\stage.dat", StageFile(500, 105, 305, nullptr));
    struct Case {
        int startPoint;
        double scroll;
        int section;
    };
    // The later start points lie 15 columns before the section's first column: (105 - 15) * 32 =
    // 2880 and (305 - 15) * 32 = 9280. With 20 columns on screen the right edge is then at 110 and
    // 310, already inside sections 1 and 2.
    const Case cases[] = {{1, 0, 0}, {2, 2880, 1}, {3, 9280, 2}};
    for (const Case& c : cases) {
        startPoint = c.startPoint;
        // The next lines dirty the state on purpose. The armed flag and both cursors must come
        // through NewGame unchanged, while shots, enemies, score and the boss timer must be
        // cleared.
        columnArmed = false;
        enemyCursor = 7;
        itemCursor = 3;
        playerShots[5].active = 1;
        enemies[2].life = 4;
        score = 99;
        bossTimer = -5;
        textColor = 0xFF123456;
        NewGame();
        EXPECT_EQ(scrollX, c.scroll) << "start point " << c.startPoint;
        EXPECT_EQ(StageSection(), c.section);
        EXPECT_FALSE(columnArmed);
        EXPECT_EQ(enemyCursor, 7);
        EXPECT_EQ(itemCursor, 3);
        EXPECT_EQ(playerShots[5].active, 0);
        EXPECT_EQ(enemies[2].life, 0);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(bossTimer, 0);
        EXPECT_EQ(sceneCode, SCENE_TITLE);
        EXPECT_EQ(lives, spareLives + 1);
        EXPECT_EQ(shipX, -200);
        EXPECT_EQ(itemCounter, 1);
        EXPECT_EQ(draw.fontColors[FONT_BIG], textColor);
    }
}

TEST_F(NewGameTest, RunsTheScriptOfTheStageItDrew)
{
    // Each stage gets its own length and a script that writes its own number, 300 + s and s + 10,
    // so a map paired with another stage's script would be noticed.
    for (int s = 0; s < 4; ++s) {
        char path[64];
        snprintf(path, sizeof path, "data\\stage\\stage%02d\\stage.dat", s);
        folder.Write(path, StageFile(300 + s, 105, 205, nullptr));
        snprintf(path, sizeof path, "data\\stage\\stage%02d\\enemy.lua", s);
        folder.Write(path, "function Enemy0(id) SetParam(id, " + std::to_string(s + 10) + ") end");
    }
    stageChoice = -1;
    for (int n = 0; n < 20; ++n) {
        NewGame();
        // The slot is emptied in each round; otherwise a param left from the round before could
        // pass for this one's result.
        enemies[0] = Enemy{};
        enemies[0].life = 10;
        CallEnemyScript(0, 0, 0);
        EXPECT_EQ(currentStage + 10, enemies[0].param) << "the drawn stage's script";
        EXPECT_EQ(currentStage + 300, stageLength);
    }
    // Closes the script of the last stage drawn, so that it does not stay loaded for later tests.
    CloseScript();
}

TEST_F(NewGameTest, DemoEndsBackOnTheTitleWithAFreshGame)
{
    folder.Write("stage_edit\\stage.dat", StageFile(300, 105, 205, nullptr));
    NewGame();
    demoPlay = true;
    // Setting lives directly, without LoseShip, leaves the game over timer at 0, so the demo sits
    // through the whole wait.
    lives = 0;
    sceneCode = SCENE_IN_GAME;
    // A value different from the chosen set 2, so that finding 2 at the end shows a real reload.
    currentImageSet = -10;
    imageSetChoice = 2;
    int frames = 0;
    while (StepWorld(ReadLiveInput()))
        frames++;
    EXPECT_EQ(frames, 2133 + 120);  // 3200 / 1.5 + 120 frames
    EXPECT_EQ(sceneCode, SCENE_TITLE);
    EXPECT_FALSE(demoPlay);
    EXPECT_EQ(lives, spareLives + 1);
    EXPECT_EQ(gameFrame, 0);
    EXPECT_EQ(currentImageSet, 2);  // the image set was loaded again
}

}  // namespace
