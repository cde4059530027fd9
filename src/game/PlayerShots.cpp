#include "game/World.h"

#include "content/Settings.h"

#include <cmath>

int16_t homingCache[GRID_WIDTH][GRID_HEIGHT];

namespace {

const double kPi = 3.141592;

void ResetHomingCache()
{
    for (auto& column : homingCache)
        for (int16_t& entry : column) entry = HOMING_NOT_COMPUTED;
}

// The enemies homing may aim at, gathered when the player shots start to move. While they move no
// enemy moves and none becomes a target (hits only take enemies away, which the search checks
// again), so the positions kept here are those of the table, packed for a quick first test.
struct HomingTargets {
    int count;
    int16_t index[ENEMY_CAPACITY];
    double x[ENEMY_CAPACITY];
    double y[ENEMY_CAPACITY];
};
HomingTargets homingTargets;

void GatherHomingTargets()
{
    homingTargets.count = 0;
    for (int i = 0; i < ENEMY_CAPACITY; i++) {
        const Enemy& e = enemies[i];
        if (e.life <= 0 || e.defeated) continue;
        int k = homingTargets.count++;
        homingTargets.index[k] = static_cast<int16_t>(i);
        homingTargets.x[k] = e.x;
        homingTargets.y[k] = e.y;
    }
}

// The nearest live enemy (whatever its age) to the first shot of the cell that asks: the truncated
// distance decides, the lower index among equal ones.
int16_t NearestEnemy(const PlayerShot& shot)
{
    int16_t target = HOMING_NO_TARGET;
    int best = 9999;
    // An enemy whose squared distance exceeds best squared by more than the rounding of the squares
    // can be measured, its distance truncates to best or more: it is passed over without the square
    // root. Any other (also NaN and infinite distances) is measured exactly as before.
    double passOver = 9999.0 * 9999.0 * (1 + 1e-9);
    const HomingTargets& t = homingTargets;
    for (int k = 0; k < t.count; k++) {
        double dx = t.x[k] - shot.x, dy = t.y[k] - shot.y;
        if (dx * dx + dy * dy > passOver) continue;
        const Enemy& e = enemies[t.index[k]];
        if (e.life <= 0 || e.defeated) continue;
        int d = ToInt(std::hypot(dx, dy));
        if (d < best) {
            passOver = double(d) * d * (1 + 1e-9);
            best = d;
            target = t.index[k];
        }
    }
    return target;
}

// The side a shot turns to when that is clear from the rough angle to its target: 1 when the turn
// is subtracted, -1 when it is added, 0 when the shot may snap onto the target or the values are
// too close to an edge (or too large, or not numbers) for the rough angle to tell. The margin is a
// hundred times the rough angle's error and the rounding of angles below 1000, so wherever it
// answers the exact angle takes the same branch below.
int ClearTurnSide(double angle, double dy, double dx, double turn)
{
    const double kMargin = 1e-5;
    if (!(std::fabs(angle) < 1e3 && std::fabs(dx) < 1e300 && std::fabs(dy) < 1e300) || (dx == 0 && dy == 0))
        return 0;
    double target = RoughAtan2(dy, dx);
    double d1 = angle - target;
    double d2 = (target - angle) + 6.283184;
    if (!(std::fabs(std::fabs(d2) - std::fabs(d1)) > kMargin)) return 0;
    double diff = std::fabs(d2) > std::fabs(d1) ? d1 : -d2;
    if (!(std::fabs(diff) > turn + kMargin && std::fabs(diff) > kMargin)) return 0;
    return diff >= 0 ? 1 : -1;
}

void SteerShot(PlayerShot& shot, int cx, int cy)
{
    double turn = homingStrength * 0.01;
    int16_t& entry = homingCache[cx + GRID_ORIGIN][cy + GRID_ORIGIN];
    if (entry == HOMING_NOT_COMPUTED) entry = NearestEnemy(shot);
    if (entry < 0) return;
    const Enemy& e = enemies[entry];
    // Most shots turn by the full step; only a shot near the edges needs the exact angle.
    int side = ClearTurnSide(shot.angle, e.y - shot.y, e.x - shot.x, turn);
    if (side > 0) {
        shot.angle -= turn;
        return;
    }
    if (side < 0) {
        shot.angle += turn;
        return;
    }
    double target = std::atan2(e.y - shot.y, e.x - shot.x);
    double diff = AngleDiff(shot.angle, target);
    if (std::fabs(diff) <= turn)
        shot.angle = target;
    else if (diff >= 0)
        shot.angle -= turn;
    else
        shot.angle += turn;
}

// Whether a point has left the area shots may occupy; NaN counts as outside.
bool OutsideShotArea(double x, double y) { return !(x > -40 && x < 680 && y > -40 && y < 520); }

// Shots without homing, or without a target, keep their angle.
Direction directions[PLAYER_SHOT_CAPACITY];

void UpdatePlayerShot(PlayerShot& shot)
{
    shot.age += 1;
    Direction& direction = directions[&shot - playerShots];
    direction.Follow(shot.angle);
    shot.x += direction.cos * shotSpeed;
    shot.y += direction.sin * shotSpeed;
    int cx = ToInt(shot.x / CELL_SIZE);
    int cy = ToInt(shot.y / CELL_SIZE);
    if (OutsideShotArea(shot.x, shot.y)) {
        shot.active = 0;
        return;
    }
    ResolveShotHit(shot, cx, cy);
    // The ground and homing steps run even for a shot the hit has just consumed.
    if (IsGround(ToInt(shot.x), ToInt(shot.y))) {
        SpawnEffect(ToInt(shot.x), ToInt(shot.y), EFFECT_SPARK, 1.0);
        shot.active = 0;
    }
    if (std::fabs(homingStrength) > 0.01) SteerShot(shot, cx, cy);
}

}  // namespace

int SpawnPlayerShot(double x, double y, int angleDegrees, int kind)
{
    int slot = AllocateSlot(playerShots, playerShotCursor);
    if (slot < 0) return -1;
    PlayerShot& s = playerShots[slot];
    s.active = 1;
    s.x = x;
    s.y = y;
    s.angle = angleDegrees * kPi / 180;
    s.kind = kind;
    s.age = 0;
    return slot;
}

double RoughAtan2(double y, double x)
{
    // Octant reduction to atan(t) for t in [0, 1], then a polynomial good to 2e-8 there.
    double ax = std::fabs(x), ay = std::fabs(y);
    bool steep = ay > ax;
    double t = steep ? ax / ay : ay / ax;
    double t2 = t * t;
    double p = 0.0028662257;
    p = p * t2 - 0.0161657367;
    p = p * t2 + 0.0429096138;
    p = p * t2 - 0.0752896400;
    p = p * t2 + 0.1065626393;
    p = p * t2 - 0.1420889944;
    p = p * t2 + 0.1999355085;
    p = p * t2 - 0.3333314528;
    double r = t + t * t2 * p;
    if (steep) r = 1.5707963267948966 - r;
    if (x < 0) r = 3.141592653589793 - r;
    return std::signbit(y) ? -r : r;
}

double AngleDiff(double a, double b)
{
    double d1 = a - b;
    double d2 = (b - a) + 6.283184;
    return std::fabs(d2) > std::fabs(d1) ? d1 : -d2;
}

void UpdatePlayerShots()
{
    // Hits come in bursts; a full effect table is searched once, not for every hit.
    FullTableSpan marks;
    ResetHomingCache();
    GatherHomingTargets();
    for (PlayerShot& shot : playerShots)
        if (shot.active) UpdatePlayerShot(shot);
}
