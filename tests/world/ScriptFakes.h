#pragma once

#include "script/Sandbox.h"

#include <cstdint>
#include <vector>

// A script clock that moves `step` nanoseconds at every read (0: stopped, so that only the
// instruction budget ends a call).
struct FakeScriptCpuClock : IScriptCpuClock {
    int64_t now = 0;
    int64_t step = 0;
    int64_t Now() override { return now += step; }
};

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
