#include "world/World.h"

#include <cmath>

namespace {

// Outside the screen (with a small margin) an enemy shot is gone; NaN counts as outside.
bool OutsideScreen(const EnemyShot& s)
{
    return !(s.x > -20 && s.x < 660 && s.y > -20 && s.y < 500);
}

// An enemy shot keeps the angle it was fired at.
Direction directions[ENEMY_SHOT_CAPACITY];

void UpdateEnemyShot(EnemyShot& s)
{
    s.age += 1;
    Direction& direction = directions[&s - enemyShots];
    direction.Follow(s.angle);
    s.x += direction.cos * s.speed;
    s.y += direction.sin * s.speed;
    if (OutsideScreen(s)) {
        s.active = 0;
        enemyShotsFull = false;
    }
    // A shot leaving in this frame can still hit; a hit does not remove it.
    if (lives != 0 && shipAge > SHIP_SAFE_AGE && HitCircle(ToInt(shipX), ToInt(shipY), 8, ToInt(s.x), ToInt(s.y), 4))
        HitShip();
}

}  // namespace

void SpawnEnemyShot(int x, int y, double angle, double speed)
{
    int slot = AllocateSlot(enemyShots, enemyShotCursor, enemyShotsFull);
    if (slot < 0)
        return;
    EnemyShot& s = enemyShots[slot];
    s.active = 1;
    s.x = x;
    s.y = y;
    s.angle = angle;
    s.speed = speed;
    s.age = 0;
}

void UpdateEnemyShots()
{
    for (EnemyShot& s : enemyShots)
        if (s.active)
            UpdateEnemyShot(s);
}
