#pragma once

#include <cstdint>
#include <vector>

// A small in-memory world behind the script functions (ScriptWorld.h).
struct FakeEnemy {
    int32_t life;
    double x, y, speedX, speedY;
    int32_t kind;
    int32_t param;
};

struct SpawnedEnemy {
    int x, y, kind, delay;
    bool countsForItems;
};

struct SpawnedShot {
    int x, y;
    double angle, speed;
};

struct FakeWorld {
    FakeEnemy enemies[128];
    std::vector<SpawnedEnemy> spawnedEnemies;
    std::vector<SpawnedShot> spawnedShots;
    int32_t section = 0;
    double lifePerKind = 10.0;  // EnemyLife of every kind
    double speedPerKind = 2.0;
    double shotSpeedPerKind = 3.0;
    double shotIntervalPerKind = 10.0;
    int groundX = -1000, groundY = -1000;  // the one ground point IsGround knows

    void Reset();
};
extern FakeWorld world;
