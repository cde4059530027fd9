#include "content/Settings.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

int16_t homingCache[GRID_WIDTH][GRID_HEIGHT];

namespace {

const double kPi = 3.141592;

void ResetHomingCache()
{
    for (auto& column : homingCache)
        for (int16_t& entry : column)
            entry = HOMING_NOT_COMPUTED;
}

// The enemies homing may aim at, gathered when the player shots start to move. While they move no
// enemy moves and none becomes a target (hits only take enemies away, which the search checks
// again), so the positions kept here are those of the table, packed and sorted into 64-pixel
// buckets around the screen; those outside the buckets (or not at a number) are always measured.
enum {
    BUCKET_SIZE = 64,
    BUCKETS_LEFT = -192,  // shots stay within -40..680 across and -40..520 down
    BUCKETS_TOP = -192,
    BUCKETS_ACROSS = 16,
    BUCKETS_DOWN = 14,
    BUCKET_COUNT = BUCKETS_ACROSS * BUCKETS_DOWN,
};
struct HomingTargets {
    int count;
    int16_t index[ENEMY_CAPACITY];
    double x[ENEMY_CAPACITY];
    double y[ENEMY_CAPACITY];
    // Targets of bucket b (column-major) are sorted[first[b]] up to sorted[first[b + 1]]; those
    // outside every bucket are sorted[first[BUCKET_COUNT]] onward. While gathering, the count of
    // bucket b (the outside ones as b = BUCKET_COUNT) is kept in first[b + 2].
    int16_t first[BUCKET_COUNT + 3];
    int16_t sorted[ENEMY_CAPACITY];
    int16_t bucket[ENEMY_CAPACITY];
};
HomingTargets homingTargets;

// The bucket of a point, or BUCKET_COUNT outside them all (NaN included).
int BucketOf(double x, double y)
{
    double bx = std::floor((x - BUCKETS_LEFT) / BUCKET_SIZE), by = std::floor((y - BUCKETS_TOP) / BUCKET_SIZE);
    if (!(bx >= 0 && bx < BUCKETS_ACROSS && by >= 0 && by < BUCKETS_DOWN))
        return BUCKET_COUNT;
    return int(bx) * BUCKETS_DOWN + int(by);
}

void GatherHomingTargets()
{
    HomingTargets& t = homingTargets;
    t.count = 0;
    std::fill(t.first, t.first + BUCKET_COUNT + 3, int16_t(0));
    for (int i = 0; i < ENEMY_CAPACITY; i++) {
        const Enemy& e = enemies[i];
        if (e.life <= 0 || e.defeated)
            continue;
        int k = t.count++;
        t.index[k] = static_cast<int16_t>(i);
        t.x[k] = e.x;
        t.y[k] = e.y;
        t.bucket[k] = static_cast<int16_t>(BucketOf(e.x, e.y));
        t.first[t.bucket[k] + 2]++;
    }
    // Counts to starts, then the targets into place (first[b + 1] is bucket b's next free place).
    for (int b = 2; b < BUCKET_COUNT + 2; b++)
        t.first[b] += t.first[b - 1];
    for (int k = 0; k < t.count; k++)
        t.sorted[t.first[t.bucket[k] + 1]++] = static_cast<int16_t>(k);
}

// The nearest live enemy (whatever its age) to a point, by truncated distance, the lower index
// among equal ones; none at 9999 or beyond. Buckets are visited in rings around the point's own,
// keeping every target that may truncate to the best distance by its squared distance alone; only
// those left at the end are measured exactly.
class NearestSearch {
public:
    NearestSearch(double x, double y) : x_(x), y_(y) {}

    int16_t Run()
    {
        const HomingTargets& t = homingTargets;
        Gather(t.first[BUCKET_COUNT], t.count);
        int own = BucketOf(x_, y_);
        if (own == BUCKET_COUNT) {
            Gather(0, t.first[BUCKET_COUNT]);
        } else {
            int cx = own / BUCKETS_DOWN, cy = own % BUCKETS_DOWN;
            // A target in ring r lies more than (r - 1) * 64 away; once that exceeds the nearest
            // squared distance's root by two pixels (one for truncation, one for rounding), no
            // target further out can truncate to the best distance.
            for (int r = 0; r <= BUCKETS_ACROSS + BUCKETS_DOWN; r++) {
                double reach = (r - 1) * BUCKET_SIZE - 2.0;
                if (reach > 0 && reach * reach > nearestSquare_)
                    break;
                int top = std::max(cy - r, 0), bottom = std::min(cy + r, BUCKETS_DOWN - 1);
                for (int gx = std::max(cx - r, 0); gx <= std::min(cx + r, BUCKETS_ACROSS - 1); gx++) {
                    int column = gx * BUCKETS_DOWN;
                    if (gx == cx - r || gx == cx + r) {
                        // Buckets are stored column by column: the ring's side is one run.
                        Gather(t.first[column + top], t.first[column + bottom + 1]);
                        continue;
                    }
                    if (cy - r >= 0)
                        Gather(t.first[column + cy - r], t.first[column + cy - r + 1]);
                    if (cy + r < BUCKETS_DOWN)
                        Gather(t.first[column + cy + r], t.first[column + cy + r + 1]);
                }
                // Rings further out lie wholly outside the buckets.
                if (cx - r <= 0 && cy - r <= 0 && cx + r >= BUCKETS_ACROSS - 1 && cy + r >= BUCKETS_DOWN - 1)
                    break;
            }
        }
        // The best distance is at most the nearest live target's, truncated: only targets that may
        // truncate to that or less are measured.
        double keep = 10000.0 * 10000.0;
        if (nearest_ >= 0) {
            double d = ToInt(std::hypot(t.x[nearest_] - x_, t.y[nearest_] - y_));
            keep = std::min((d + 1) * (d + 1) * (1 + 1e-9), keep);
        }
        int best = 9999;
        int16_t target = HOMING_NO_TARGET;
        for (int n = 0; n < count_; n++) {
            if (square_[n] > keep)
                continue;
            int16_t index = t.index[kept_[n]];
            const Enemy& e = enemies[index];
            if (e.life <= 0 || e.defeated)
                continue;
            int d = ToInt(std::hypot(t.x[kept_[n]] - x_, t.y[kept_[n]] - y_));
            if (d < best || (d == best && target >= 0 && index < target)) {
                best = d;
                target = index;
            }
        }
        return target;
    }

private:
    // While gathering: squared distances above this truncate to more than the best distance can
    // be, which is at most the nearest live target's and below 9999.
    double Keep() const
    {
        double root = std::sqrt(nearestSquare_) + 2;
        return std::min(root * root, 10000.0 * 10000.0);
    }

    void Gather(int from, int to)
    {
        const HomingTargets& t = homingTargets;
        for (int n = from; n < to; n++) {
            int k = t.sorted[n];
            double dx = t.x[k] - x_, dy = t.y[k] - y_;
            double square = dx * dx + dy * dy;
            // NaN distances are kept and measured.
            if (square > keep_)
                continue;
            kept_[count_] = static_cast<int16_t>(k);
            square_[count_++] = square;
            if (square < nearestSquare_) {
                const Enemy& e = enemies[t.index[k]];
                if (e.life <= 0 || e.defeated)
                    continue;
                nearestSquare_ = square;
                nearest_ = k;
                keep_ = Keep();
            }
        }
    }

    double x_, y_;
    double nearestSquare_ = 10000.0 * 10000.0;
    int nearest_ = -1;                 // the live target of nearestSquare_
    double keep_ = 10000.0 * 10000.0;  // Keep() of nearestSquare_
    int count_ = 0;
    int16_t kept_[ENEMY_CAPACITY];
    double square_[ENEMY_CAPACITY];
};

// The nearest enemy to the first shot of the cell that asks.
int16_t NearestEnemy(const PlayerShot& shot)
{
    return NearestSearch(shot.x, shot.y).Run();
}

// The side a shot turns to when that is clear from the rough angle to its target: 1 when the turn
// is subtracted, -1 when it is added, 0 when the shot may snap onto the target or the values are
// too close to an edge (or too large, or not numbers) for the rough angle to tell. The margin is a
// hundred times the rough angle's error and the rounding of angles below 1000, so wherever it
// answers the exact angle takes the same branch below.
int ClearTurnSide(double angle, double dy, double dx, double turn)
{
    const double kMargin = 1e-5;
    if (!(std::fabs(angle) < 1e3))
        return 0;
    double target = RoughAtan2(dy, dx);  // NaN where it cannot tell: every test below fails then
    double d1 = angle - target;
    double d2 = (target - angle) + 6.283184;
    if (!(std::fabs(std::fabs(d2) - std::fabs(d1)) > kMargin))
        return 0;
    double diff = std::fabs(d2) > std::fabs(d1) ? d1 : -d2;
    if (!(std::fabs(diff) > turn + kMargin && std::fabs(diff) > kMargin))
        return 0;
    return diff >= 0 ? 1 : -1;
}

void SteerShot(PlayerShot& shot, int cx, int cy)
{
    double turn = homingStrength * 0.01;
    int16_t& entry = homingCache[cx + GRID_ORIGIN][cy + GRID_ORIGIN];
    // Hits only take enemies away while shots move: with none gathered there is nothing to find.
    if (entry == HOMING_NOT_COMPUTED)
        entry = homingTargets.count > 0 ? NearestEnemy(shot) : int16_t(HOMING_NO_TARGET);
    if (entry < 0)
        return;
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
bool OutsideShotArea(double x, double y)
{
    return !(x > -40 && x < 680 && y > -40 && y < 520);
}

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
    if (std::fabs(homingStrength) > 0.01)
        SteerShot(shot, cx, cy);
}

}  // namespace

int SpawnPlayerShot(double x, double y, int angleDegrees, int kind)
{
    int slot = AllocateSlot(playerShots, playerShotCursor);
    if (slot < 0)
        return -1;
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
    if (steep)
        r = 1.5707963267948966 - r;
    if (x < 0)
        r = 3.141592653589793 - r;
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
    if (std::fabs(homingStrength) > 0.01)
        GatherHomingTargets();
    for (PlayerShot& shot : playerShots)
        if (shot.active)
            UpdatePlayerShot(shot);
}
