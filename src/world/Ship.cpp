#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/GameInput.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

enum {
    ENTRY_FRAMES = 60,
    BOMB_SHOTS = 720,
};

const double kDiagonal = 1.41421956 / 2;
const double kEntryX = -200.0;
const double kEntryY = 220.0;

struct Gun {
    int dx, dy, angle, kind;
};

struct GunSet {
    int count;
    Gun guns[6];
};

// Main gun by weapon level 0, 1-2, 3-4, 5 and more.
const GunSet kMainGuns[4] = {
    {1, {{0, 0, 0, SHOT_STRONG}}},
    {2, {{0, -6, 0, SHOT_NORMAL}, {0, 6, 0, SHOT_NORMAL}}},
    {3, {{8, 0, 0, SHOT_NORMAL}, {0, -12, 0, SHOT_NORMAL}, {0, 12, 0, SHOT_NORMAL}}},
    {4, {{16, 4, 0, SHOT_STRONG}, {16, -4, 0, SHOT_STRONG}, {0, -16, 0, SHOT_NORMAL}, {0, 16, 0, SHOT_NORMAL}}},
};

// Side guns by weapon level 0-1, 2-3, 4-5, 6 and more.
const GunSet kSideGuns[4] = {
    {0, {}},
    {1, {{-16, 0, 180, SHOT_STRONG}}},
    {4, {{0, 0, 20, SHOT_STRONG}, {0, 0, 340, SHOT_STRONG}, {-16, 4, 180, SHOT_STRONG}, {-16, -4, 180, SHOT_STRONG}}},
    {6,
     {{0, 0, 21, SHOT_STRONG},
      {0, 0, 339, SHOT_STRONG},
      {0, 0, 20, SHOT_STRONG},
      {0, 0, 340, SHOT_STRONG},
      {-16, 4, 180, SHOT_STRONG},
      {-16, -4, 180, SHOT_STRONG}}},
};

int MainGunSet(int level)
{
    if (level <= 0)
        return 0;
    if (level <= 2)
        return 1;
    if (level <= 4)
        return 2;
    return 3;
}

int SideGunSet(int level)
{
    if (level <= 1)
        return 0;
    if (level <= 3)
        return 1;
    if (level <= 5)
        return 2;
    return 3;
}

void FireGuns(const GunSet& set)
{
    for (int n = 0; n < set.count; n++) {
        const Gun& g = set.guns[n];
        SpawnPlayerShot(shipX + g.dx, shipY + g.dy, g.angle, g.kind);
    }
}

// Up wins over down and left over right; diagonals move by the step times 1.41421956 / 2 on each axis.
bool MoveShip()
{
    double s = shipSpeed;
    if (FrameInputOn(INPUT_SLOW))
        s = s / 2;
    bool left = FrameInputOn(INPUT_LEFT);
    bool right = FrameInputOn(INPUT_RIGHT);
    double dx = left ? -s * kDiagonal : s * kDiagonal;
    bool moved = true;
    if (FrameInputOn(INPUT_UP)) {
        if (left || right) {
            shipX += dx;
            shipY -= s * kDiagonal;
        } else {
            shipY -= s;
        }
        shipTilt = 2;
    } else if (FrameInputOn(INPUT_DOWN)) {
        if (left || right) {
            shipX += dx;
            shipY += s * kDiagonal;
        } else {
            shipY += s;
        }
        shipTilt = 1;
    } else if (left) {
        shipX -= s;
    } else if (right) {
        shipX += s;
    } else {
        moved = false;
    }
    shipX = std::fmin(std::fmax(shipX, 10.0), 630.0);
    shipY = std::fmin(std::fmax(shipY, 10.0), 470.0);
    return moved;
}

// A shot interval of 0 (only from a damaged settings file) would divide by zero: it fires every frame.
int ShotInterval()
{
    return shotInterval != 0 ? shotInterval : 1;
}

void StepCooldown()
{
    int interval = ShotInterval();
    // Fire counts while pressed, held, or released in this very frame.
    if (FrameInputOn(INPUT_FIRE) && clearTimer == 0) {
        if (shotCooldown == 0)
            FireVolley();
        shotCooldown = (shotCooldown + 1) % interval;
    } else if (shotCooldown > 0) {
        shotCooldown += 1;
        if (shotCooldown == interval)
            shotCooldown = 0;
    }
}

void RecordTrail()
{
    trail[trailHead] = {shipX, shipY};
    trailHead = (trailHead + 1) % TRAIL_LENGTH;
}

}  // namespace

void FireVolley()
{
    int level = power / 4;
    FireGuns(kMainGuns[MainGunSet(level)]);
    FireGuns(kSideGuns[SideGunSet(level)]);
    StartSound(SOUND_SHOT);
    for (int k = 0, count = PlacedOptionCount(); k < count; k++) {
        double x, y;
        OptionPosition(k, &x, &y);
        // Once the table is full no further option shot can be created.
        if (SpawnPlayerShot(x, y, 0, SHOT_STRONG) < 0)
            break;
    }
}

void DropBomb()
{
    bombs -= 1;
    for (int angle = 0; angle < BOMB_SHOTS; angle++)
        if (SpawnPlayerShot(shipX, shipY, angle, SHOT_BOMB) < 0)
            break;
    StartSound(SOUND_BOMB);
    for (EnemyShot& s : enemyShots)
        s.active = 0;
    enemyShotsFull = false;
}

int PlacedOptionCount()
{
    // The count itself may come from a damaged settings file (up to INT_MAX); beyond the length of
    // the trail an option would only repeat a place another one already has.
    int64_t spacing = std::max<int64_t>(1, std::abs(int64_t(optionSpacing)));
    return static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(optionCount, TRAIL_LENGTH / spacing)));
}

void OptionPosition(int k, double* x, double* y)
{
    // Wrapped into the ring for any spacing, also one from a damaged settings file.
    int64_t index = (int64_t(trailHead) - (int64_t(k) + 1) * optionSpacing) % TRAIL_LENGTH;
    if (index < 0)
        index += TRAIL_LENGTH;
    *x = trail[index].x;
    *y = trail[index].y;
}

void UpdateShip()
{
    if (FrameInputOn(INPUT_GIVE_UP))
        GiveUp();
    shipAge += 1;
    shipTilt = 0;
    bool moved;
    if (shipAge < ENTRY_FRAMES) {
        shipX += (40 - shipAge) * 0.4;
        moved = true;
    } else {
        moved = MoveShip();
        StepCooldown();
        if (bombs > 0 && FrameInputOn(INPUT_BOMB))
            DropBomb();
    }
    if (moved)
        RecordTrail();
    if (shipAge > SHIP_SAFE_AGE && IsGround(ToInt(shipX), ToInt(shipY)))
        HitShip();
}

void GiveUp()
{
    lives = 1;
    LoseShip();
}

void ShipReset(bool refillLives)
{
    // Computed wide: a damaged settings file may hold the largest int32 as the number of spare ships.
    if (refillLives)
        lives = static_cast<int32_t>(std::min<int64_t>(int64_t(spareLives) + 1, INT32_MAX));
    shipX = kEntryX;
    shipY = kEntryY;
    shipTilt = 0;
    shipAge = 0;
    for (TrailPoint& p : trail)
        p = {kEntryX, kEntryY};
    bombs = startBombs;
}

void HitShip()
{
    if (!shipInvincible)
        LoseShip();
}

void LoseShip()
{
    lives -= 1;
    SpawnEffect(ToInt(shipX), ToInt(shipY), EFFECT_BLAST, 2.0);
    StartSound(SOUND_EXPLOSION);
    if (lives <= 0) {
        StopStageMusic();
        gameOverTimer = ToInt(3200 / scrollSpeed);
        return;
    }
    ShipReset(false);
    power -= 4;
    if (power < 0)
        power = 0;
}
