/*
 * Checks one frame of ship logic at a time: entry flight, steering, volleys, bombs, options,
 * giving up and losing a ship. Tests set the world's global state and the input counters, run a
 * step or call a ship function directly, then read the same globals back. The counters tell a
 * fresh press (1) from a hold (higher), the release frame (-1) and a key that is up (0). Enemies
 * and shots are not updated in between, so fired shots stay in their table and can simply be
 * counted.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "world/GameInput.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <cmath>
#include <vector>

namespace {

class ShipTest : public WorldTest {
protected:
    // Runs one ship step with the other steps left out, on the actions of the input counters.
    void Step()
    {
        // UpdateShip works on frameInput, so the counters have to be turned into actions first;
        // otherwise the step would run on the previous frame's input.
        frameInput = ReadLiveInput();
        UpdateShip();
    }
};

TEST_F(ShipTest, EntryFlightPositions)
{
    struct Point {
        int age;
        double x;
    };
    // Ages count from 1 while xs counts from 0, so the position at age 40 is xs[39].
    const Point points[] = {{1, -184.4}, {40, 112.0}, {59, 36.0}};
    std::vector<double> xs;
    input.keys[HJK_KEY_UP] = 5;  // no input during the entry flight
    input.keys[HJK_KEY_Z] = 5;
    for (int i = 0; i < 59; i++) {
        Step();
        xs.push_back(shipX);
    }
    for (const Point& p : points)
        EXPECT_NEAR(xs[p.age - 1], p.x, 1e-9) << "age " << p.age;
    EXPECT_EQ(shipY, 220.0);
    EXPECT_EQ(ActiveShots(), 0);
    EXPECT_EQ(trailHead, 59);  // the options follow the flight in
    // The held up key takes effect for the first time here: 220 - 4 = 216.
    Step();                    // age 60: controlled
    EXPECT_EQ(shipY, 216.0);
    EXPECT_GT(ActiveShots(), 0);
}

struct MoveCase {
    int up, down, left, right, slow;
    double dx, dy;
    int tilt;
};

// Straight steps are 4 pixels and the slow key halves them. A diagonal step is about 2.83 on each
// axis. Tilt follows the vertical direction only: 2 for up, 1 for down, 0 otherwise. Of two
// opposite keys, up and left win.
TEST_F(ShipTest, MovementByHeldDirections)
{
    const double d = 4.0 * 1.41421956 / 2;
    const MoveCase cases[] = {
        {1, 0, 0, 0, 0, 0, -4, 2},          {0, 1, 0, 0, 0, 0, 4, 1},   {0, 0, 1, 0, 0, -4, 0, 0},
        {0, 0, 0, 1, 0, 4, 0, 0},           {1, 0, 1, 0, 0, -d, -d, 2}, {1, 0, 0, 1, 0, d, -d, 2},
        {0, 1, 1, 0, 0, -d, d, 1},          {0, 1, 0, 1, 0, d, d, 1},   {1, 1, 0, 0, 0, 0, -4, 2},  // up wins
        {0, 0, 1, 1, 0, -4, 0, 0},          {1, 0, 0, 0, 1, 0, -2, 2},  {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 1, 0, 1, -d / 2, -d / 2, 2},
    };
    for (const MoveCase& c : cases) {
        // The fixture is fresh per test, not per case, so position, trail and held keys of the
        // last case must be cleared here.
        ResetWorldState();
        input.Clear();
        ShipReady(300, 200);
        input.keys[HJK_KEY_UP] = c.up;
        input.pad[1] = c.down * 3;  // pad directions count as well
        input.keys[HJK_KEY_LEFT] = c.left;
        input.keys[HJK_KEY_RIGHT] = c.right;
        input.keys[HJK_KEY_C] = c.slow;
        int head = trailHead;
        Step();
        EXPECT_EQ(shipX, 300 + c.dx) << c.up << c.down << c.left << c.right << c.slow;
        EXPECT_EQ(shipY, 200 + c.dy) << c.up << c.down << c.left << c.right << c.slow;
        EXPECT_EQ(shipTilt, c.tilt);
        bool moved = c.dx != 0 || c.dy != 0;
        // The trail gains a point only when the ship moves, so the options stop with a resting
        // ship.
        EXPECT_EQ(trailHead, moved ? head + 1 : head);
    }
}

TEST_F(ShipTest, DiagonalUsesTheGameFactor)
{
    ShipReady(300, 200);
    input.keys[HJK_KEY_DOWN] = 1;
    input.keys[HJK_KEY_RIGHT] = 1;
    Step();
    EXPECT_EQ(shipX, 300 + 4.0 * 1.41421956 / 2);
    // The game's factor differs from the true square root of 2 in the sixth decimal, about 0.00001
    // pixels per step. Replacing it with the exact root would change positions.
    EXPECT_NE(shipX, 300 + 4.0 * 1.41421356 / 2);
}

TEST_F(ShipTest, ClampsAtTheScreenEdgesAndStillCountsAsMoved)
{
    struct Case {
        double x, y;
        int key;
        double ex, ey;
    };
    // Each start lies closer to the edge than one step of 4: 12 - 4 = 8 is brought back to 10, and
    // 469 + 4 = 473 to 470.
    const Case cases[] = {
        {12, 200, HJK_KEY_LEFT, 10, 200},
        {628, 200, HJK_KEY_RIGHT, 630, 200},
        {300, 11, HJK_KEY_UP, 300, 10},
        {300, 469, HJK_KEY_DOWN, 300, 470},
    };
    for (const Case& c : cases) {
        ResetWorldState();
        input.Clear();
        ShipReady(c.x, c.y);
        input.keys[c.key] = 2;
        Step();
        EXPECT_EQ(shipX, c.ex);
        EXPECT_EQ(shipY, c.ey);
        Step();  // pressing against the edge: stays, and the trail still advances
        EXPECT_EQ(shipX, c.ex);
        EXPECT_EQ(shipY, c.ey);
        EXPECT_EQ(trailHead, 2);
    }
}

struct VolleyCase {
    int power;
    int shots;
};

TEST_F(ShipTest, VolleyGrowsWithPower)
{
    // Both ends of the power steps are tried: 3 still gives one shot and 4 gives two. From 24 on
    // it stays at ten.
    const VolleyCase cases[] = {{0, 1},  {3, 1},  {4, 2},  {7, 2},  {8, 3},   {11, 3}, {12, 4},
                                {16, 7}, {19, 7}, {20, 8}, {23, 8}, {24, 10}, {99, 10}};
    for (const VolleyCase& c : cases) {
        // Without the reset, the shots of earlier cases would still be in the table and be counted
        // again.
        ResetWorldState();
        ShipReady(300, 200);
        power = c.power;
        FireVolley();
        EXPECT_EQ(ActiveShots(), c.shots) << "power " << c.power;
    }
}

TEST_F(ShipTest, VolleyAtFullPowerInTableOrderWithOptions)
{
    ShipReady(300, 200);
    power = 24;
    optionCount = 2;
    optionSpacing = 10;
    // Each trail point holds its own index, so a shot's position tells which point its option
    // read.
    for (int i = 0; i < TRAIL_LENGTH; i++)
        trail[i] = {double(i), double(-i)};
    trailHead = 100;
    FireVolley();
    struct Expected {
        double x, y;
        int degrees, kind;
    };
    // Ten shots come from the ship and one from each option. With the head at 100 and a spacing of
    // 10, the options sit at 100 - 10 = 90 and 100 - 20 = 80.
    const Expected expected[] = {
        {316, 204, 0, 2},   {316, 196, 0, 2},  {300, 184, 0, 0},   {300, 216, 0, 0},   {300, 200, 21, 2},
        {300, 200, 339, 2}, {300, 200, 20, 2}, {300, 200, 340, 2}, {284, 204, 180, 2}, {284, 196, 180, 2},
        {90, -90, 0, 2},    {80, -80, 0, 2},  // options at trail points 90 and 80
    };
    for (int i = 0; i < 12; i++) {
        const PlayerShot& s = playerShots[i];
        EXPECT_EQ(s.active, 1);
        EXPECT_EQ(s.x, expected[i].x) << i;
        EXPECT_EQ(s.y, expected[i].y) << i;
        EXPECT_EQ(s.angle, expected[i].degrees * 3.141592 / 180) << i;
        EXPECT_EQ(s.kind, expected[i].kind) << i;
    }
    EXPECT_EQ(playerShots[12].active, 0);
    EXPECT_EQ(sound.plays[SOUND_SHOT], 1);
}

// Fire counters per frame and whether a volley comes out, with shotInterval 3.
TEST_F(ShipTest, CooldownAcrossHoldAndRelease)
{
    shotInterval = 3;
    power = 0;  // one shot per volley
    ShipReady(300, 200);
    // A press before the interval has run out (frame 9) waits for it.
    const int fire[] = {1, 2, 3, 4, -1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    // Volleys come in frames 0 and 3 while the key is held, then on the presses in frames 7 and
    // 14. The press in frame 9 is only two frames after a volley, and the key is up again in frame
    // 10, so nothing is fired for it.
    const int volley[] = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int f = 0; f < 15; f++) {
        input.keys[HJK_KEY_Z] = fire[f];
        int before = sound.plays[SOUND_SHOT];
        Step();
        EXPECT_EQ(sound.plays[SOUND_SHOT] - before, volley[f]) << "frame " << f;
    }
}

TEST_F(ShipTest, ReleaseFrameStillFires)
{
    shotInterval = 2;
    ShipReady(300, 200);
    input.keys[HJK_KEY_Z] = 1;
    Step();
    input.keys[HJK_KEY_Z] = 2;
    Step();
    // With an interval of 2 the next volley is due in exactly this frame, so it comes out only if
    // -1 counts as firing.
    input.keys[HJK_KEY_Z] = -1;  // released in this frame: still counts
    Step();
    EXPECT_EQ(sound.plays[SOUND_SHOT], 2);
}

TEST_F(ShipTest, ShotIntervalOneFiresEveryFrame)
{
    shotInterval = 1;
    ShipReady(300, 200);
    input.pad[4] = 3;  // the pad's shot button
    for (int i = 0; i < 5; i++)
        Step();
    EXPECT_EQ(sound.plays[SOUND_SHOT], 5);
}

TEST_F(ShipTest, ShotIntervalZeroFromADamagedFileFiresEveryFrame)
{
    shotInterval = 0;
    ShipReady(300, 200);
    input.keys[HJK_KEY_Z] = 2;
    for (int i = 0; i < 4; i++)
        Step();
    input.keys[HJK_KEY_Z] = 0;
    for (int i = 0; i < 4; i++)
        Step();
    EXPECT_EQ(sound.plays[SOUND_SHOT], 4);
    // The cooldown must rest at 0 and not run below it in the four idle frames.
    EXPECT_EQ(shotCooldown, 0);
}

TEST_F(ShipTest, NoVolleysDuringTheClearSequenceButBombsWork)
{
    ShipReady(300, 200);
    clearTimer = 5;
    bombs = 1;
    input.keys[HJK_KEY_Z] = 1;
    input.keys[HJK_KEY_X] = 1;
    enemyShots[3].active = 1;
    Step();
    EXPECT_EQ(sound.plays[SOUND_SHOT], 0);
    EXPECT_EQ(sound.plays[SOUND_BOMB], 1);
    // A bomb is 720 shots one degree apart, two full turns, and it also clears the enemy shots.
    EXPECT_EQ(ActiveShots(), 720);
    EXPECT_EQ(bombs, 0);
    EXPECT_EQ(enemyShots[3].active, 0);
    for (int i = 0; i < 720; i++) {
        EXPECT_EQ(playerShots[i].kind, SHOT_BOMB);
        EXPECT_EQ(playerShots[i].angle, i * 3.141592 / 180);
    }
}

TEST_F(ShipTest, BombNeedsAFreshPressAndStock)
{
    ShipReady(300, 200);
    bombs = 1;
    input.keys[HJK_KEY_X] = 2;  // held, not pressed
    Step();
    EXPECT_EQ(bombs, 1);
    input.keys[HJK_KEY_X] = 0;
    input.pad[5] = 1;  // the pad's bomb button
    Step();
    EXPECT_EQ(bombs, 0);
    input.pad[5] = 0;
    input.keys[HJK_KEY_X] = 1;
    Step();
    // The stock is empty, so this fresh press adds nothing: the 720 shots are those of the first
    // bomb.
    EXPECT_EQ(ActiveShots(), 720);
}

TEST_F(ShipTest, BombCreatesOnlyWhatFits)
{
    for (int i = 0; i < 1300; i++)
        playerShots[i].active = 1;
    ShipReady(300, 200);
    DropBomb();
    EXPECT_EQ(ActiveShots(), 2000);
    EXPECT_EQ(playerShots[1300].angle, 0.0);
    // 700 of the 2000 slots are free. They are filled in order from angle 0, so slot 1999 gets
    // 1999 - 1300 = 699 degrees and the remaining 20 shots are dropped.
    EXPECT_EQ(playerShots[1999].angle, 699 * 3.141592 / 180);
}

TEST_F(ShipTest, FullShotTableLeavesTheCursorAlone)
{
    for (PlayerShot& s : playerShots)
        s.active = 1;
    playerShotCursor = 1234;
    EXPECT_EQ(SpawnPlayerShot(1, 2, 0, 0), -1);
    FireVolley();
    EXPECT_EQ(playerShotCursor, 1234);
    playerShots[17].active = 0;
    // The only free slot lies before the cursor at 1234, so the search has to cover that part of
    // the table too. The cursor then moves to the slot handed out.
    EXPECT_EQ(SpawnPlayerShot(1, 2, 0, 0), 17);
    EXPECT_EQ(playerShotCursor, 17);
}

TEST_F(ShipTest, OptionPositionReadsTheTrail)
{
    for (int i = 0; i < TRAIL_LENGTH; i++)
        trail[i] = {double(i), 0};
    struct Case {
        int head, spacing, k, index;
    };
    // The index is head - spacing * (k + 1), wrapped into the ring of 10000 points: 5 - 10 = -5
    // becomes 9995, and a spacing of -30 gives 50 + 30 = 80. In the last case the product is
    // 8000000000, too large for 32 bits, yet the result must still be 50.
    const Case cases[] = {
        {50, 10, 0, 40},         {5, 10, 0, 9995}, {50, 100, 99, 50},  // 100 options at 100: the oldest point
        {0, 100, 99, 0},         {7, 1, 0, 6},     {50, 1000, 99, 50},
        {50, -30, 0, 80},  // spacings from a damaged settings file stay in the ring
        {50, 2000000000, 3, 50},
    };
    for (const Case& c : cases) {
        trailHead = c.head;
        optionSpacing = c.spacing;
        double x, y;
        OptionPosition(c.k, &x, &y);
        EXPECT_EQ(x, c.index) << "head " << c.head << " spacing " << c.spacing << " k " << c.k;
    }
}

TEST_F(ShipTest, GiveUpEndsTheGame)
{
    ShipReady(300, 200);
    lives = 3;
    // Escape has to be held: a counter of 10 does nothing yet, 11 ends the game and takes all
    // lives at once.
    input.keys[HJK_KEY_ESCAPE] = 10;
    Step();
    EXPECT_EQ(lives, 3);
    input.keys[HJK_KEY_ESCAPE] = 11;
    Step();
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(gameOverTimer, 2133);
    EXPECT_EQ(sound.stops[SOUND_STAGE_MUSIC], 1);
    EXPECT_EQ(sound.stops[SOUND_BOSS_MUSIC], 1);
}

TEST_F(ShipTest, GroundHitsOnlyAfterTheSafeTime)
{
    // With 32-pixel tiles, y 200 falls into row 6 (200 / 32 = 6.25), so the ship is inside ground
    // in both steps and only its age decides.
    for (int c = 0; c < 30; c++)
        tileMap[6][c] = 5;
    shipX = 300;
    shipY = 200;  // row 6
    shipAge = 239;
    lives = 2;
    Step();  // age 240: safe
    EXPECT_EQ(lives, 2);
    shipX = 300;
    shipY = 200;
    Step();  // 241
    EXPECT_EQ(lives, 1);
    EXPECT_EQ(shipX, -200);
    EXPECT_EQ(shipAge, 0);
}

TEST_F(ShipTest, LosingAShipResetsItAndTakesPower)
{
    ShipReady(300, 200);
    lives = 3;
    power = 6;
    bombs = 9;
    startBombs = 2;
    optionCount = 4;
    shotCooldown = 3;
    trail[123] = {1, 1};
    LoseShip();
    EXPECT_EQ(lives, 2);
    // A lost ship costs 4 power, 6 - 4 = 2, and sets the bombs to startBombs even if more were in
    // stock. Options and the running cooldown are kept.
    EXPECT_EQ(power, 2);
    EXPECT_EQ(bombs, 2);
    EXPECT_EQ(optionCount, 4);
    EXPECT_EQ(shotCooldown, 3);
    EXPECT_EQ(trail[123].x, -200);
    EXPECT_EQ(effects[0].scale, 2.0);
    // The explosion belongs where the ship was lost, so its position must be taken before the ship
    // is moved out to -200.
    EXPECT_EQ(effects[0].x, 300);
    EXPECT_EQ(sound.plays[SOUND_EXPLOSION], 1);
    LoseShip();
    EXPECT_EQ(power, 0);  // not below 0
}

}  // namespace
