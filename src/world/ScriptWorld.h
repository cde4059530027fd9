#pragma once

#include <cstdint>

// What the enemy-script functions reach of the in-game world. The world defines all of these.

// The fields of one `enemies` slot that scripts read and change.
struct ScriptEnemyFields {
    int32_t* life;
    double* x;
    double* y;
    double* speedX;
    double* speedY;
    int32_t* kind;
    int32_t* param;
};

// Fills `fields` with the addresses of slot `index` of `enemies`; index is always 0..127.
void GetScriptEnemyFields(int index, ScriptEnemyFields* fields);

extern double shipX;
extern double shipY;

int32_t StageSection();
bool IsGround(int x, int y);
double EnemyLife(int kind);
double EnemySpeed(int kind);
double EnemyShotSpeed(int kind);
double EnemyShotInterval(int kind);
void SpawnEnemy(int x, int y, int kind, int delay, bool countsForItems);
void SpawnEnemyShot(int x, int y, double angle, double speed);
