/*
 * Stands in for the game behind the script functions, with one global world that tests fill in and
 * inspect. Queries answer from its fields, and spawns are only recorded in its lists, adding no
 * enemy to the array.
 */
#include "world/ScriptFakes.h"

#include "world/ScriptWorld.h"

FakeWorld world;

// The value-initialized temporary also zeroes the enemy array, which has no initializers of its
// own.
void FakeWorld::Reset()
{
    *this = FakeWorld();
}

double shipX = 0.0;
double shipY = 0.0;

void GetScriptEnemyFields(int index, ScriptEnemyFields* fields)
{
    // The pointers lead into the world itself, so writes through them change the enemy; index must
    // be 0 to 127.
    FakeEnemy& e = world.enemies[index];
    *fields = {&e.life, &e.x, &e.y, &e.speedX, &e.speedY, &e.kind, &e.param};
}

int32_t StageSection()
{
    return world.section;
}

bool IsGround(int x, int y)
{
    return x == world.groundX && y == world.groundY;
}

double EnemyLife(int)
{
    return world.lifePerKind;
}

double EnemySpeed(int)
{
    return world.speedPerKind;
}

double EnemyShotSpeed(int)
{
    return world.shotSpeedPerKind;
}

double EnemyShotInterval(int)
{
    return world.shotIntervalPerKind;
}

void SpawnEnemy(int x, int y, int kind, int delay, bool countsForItems)
{
    world.spawnedEnemies.push_back({x, y, kind, delay, countsForItems});
}

void SpawnEnemyShot(int x, int y, double angle, double speed)
{
    world.spawnedShots.push_back({x, y, angle, speed});
}
