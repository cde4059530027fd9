#include "content/Settings.h"
#include "content/Stage.h"
#include "world/Script.h"
#include "world/World.h"

#include <cstdint>

namespace {

enum {
    ENTRY_X = 656,  // just right of the screen, where map enemies appear
    BOSS_ENTRY_X = 720,
    BOSS_SIZE = 96,
    ENEMY_SIZE = 32,
    // Extras are placed one tile further out per pair; beyond this many the pairs lie above and
    // below the map for every row, so the placement stops there whatever the setting says.
    EXTRAS_ON_MAP = 2 * (MAP_ROWS - 1),
};

const double kBossEntrySpeed = -1.1111111111111112;

// Kinds 4 and above use the boss row of the current section; ordinary kinds multiply their own row
// by the section's row.
const StageParams& BossRow()
{
    return bossParams[StageSection()];
}

double KindFactor(int kind, int32_t StageParams::*column)
{
    return kindParams[kind].*column * 0.01 * (sectionParams[StageSection()].*column * 0.01);
}

bool IsEnemyMarker(int32_t code)
{
    return code >= TILE_ENEMY_FIRST && code <= TILE_BOSS;
}

// Group size from the group marker left of an enemy marker: other enemy markers between them are
// skipped; column 0 is never looked at.
int GroupSize(int row, int col)
{
    for (int c = col - 1; c >= 1; c--) {
        int32_t u = TileAt(row, c);
        if (u < TILE_ENEMY_FIRST)
            break;
        if (u > TILE_BOSS)
            return u - 11;
    }
    return 1;
}

// Offset of group member s; member 0 stays at the marker even when the step is not finite.
double MemberOffset(int s, double step)
{
    return s == 0 ? 0.0 : s * step;
}

void SpawnMarker(int row, int col, int kind)
{
    int count = GroupSize(row, col);
    double spacing = EnemySpeed(kind) * 32 / scrollSpeed / count;
    double delayStep = 32 / scrollSpeed / count;
    int y = row * CELL_SIZE + CELL_SIZE / 2;
    for (int s = 0; s < count; s++) {
        int x = ToInt(MemberOffset(s, spacing) + ENTRY_X);
        // Once the table is full the rest of the group is lost anyway.
        if (CreateEnemy(x, y, kind, ToInt(MemberOffset(s, delayStep)), true) < 0)
            break;
    }
    for (int a = 0; a < extraEnemies && a < EXTRAS_ON_MAP; a++) {
        int step = (a + 2) / 2;
        int extraY = a % 2 == 0 ? y + step * CELL_SIZE : y - step * CELL_SIZE;
        if (extraY > 0 && extraY < 480)
            CreateEnemy(ENTRY_X + step * 16, extraY, kind, 0, true);
    }
}

// Outside this area an enemy is gone; NaN counts as outside.
bool OutsideEnemyArea(const Enemy& e)
{
    return !(e.x > -120 && e.x < 1080 && e.y > -640 && e.y < 1280);
}

void TouchShip(const Enemy& e)
{
    if (lives == 0 || shipAge <= SHIP_SAFE_AGE)
        return;
    if (e.kind == KIND_BOSS && e.age < BOSS_FIGHT_AGE)
        return;
    if (HitCircle(ToInt(shipX), ToInt(shipY), 16, ToInt(e.x), ToInt(e.y), e.size / 2))
        HitShip();
}

void UpdateEnemy(int index)
{
    Enemy& e = enemies[index];
    e.age += 1;
    e.x += e.speedX;
    e.y += e.speedY;
    if (OutsideEnemyArea(e)) {
        e.life = 0;
        return;
    }
    if (e.age >= 0) {
        RegisterEnemy(index);
        if (e.kind == KIND_BOSS)
            UpdateBoss(index);
        else
            CallEnemyScript(e.kind, index, e.age);
    }
    TouchShip(e);
}

}  // namespace

double EnemyLife(int kind)
{
    if (kind >= KIND_BOSS)
        return BossRow().life * 0.01 * bossLifeBase;
    return KindFactor(kind, &StageParams::life) * enemyLifeBase;
}

double EnemySpeed(int kind)
{
    if (kind >= KIND_BOSS)
        return BossRow().speed * 0.01 * enemySpeedBase;
    return KindFactor(kind, &StageParams::speed) * enemySpeedBase;
}

double EnemyShotSpeed(int kind)
{
    if (kind >= KIND_BOSS)
        return BossRow().shotSpeed * 0.01 * enemyShotSpeedBase;
    return KindFactor(kind, &StageParams::shotSpeed) * enemyShotSpeedBase;
}

double EnemyShotInterval(int kind)
{
    if (kind >= KIND_BOSS)
        return BossRow().shotInterval * 0.01 * enemyShotIntervalBase;
    return KindFactor(kind, &StageParams::shotInterval) * enemyShotIntervalBase;
}

double EnemyItemWeight(int kind)
{
    if (kind >= KIND_BOSS)
        return BossRow().itemWeight * 0.01;
    return KindFactor(kind, &StageParams::itemWeight);
}

// Kinds above 4 take the boss parameters but are ordinary enemies; negative kinds have no
// parameters at all and are not created.
int CreateEnemy(int x, int y, int kind, int delay, bool countsForItems)
{
    if (kind < 0)
        return -1;
    int slot = AllocateSlot(enemies, enemyCursor);
    if (slot < 0)
        return -1;
    Enemy& e = enemies[slot];
    e.x = x;
    e.y = y;
    e.age = static_cast<int32_t>(-int64_t(delay) - 1);
    e.kind = kind;
    e.speedX = -EnemySpeed(kind);
    e.speedY = 0;
    e.countsForItems = countsForItems;
    e.defeated = 0;
    e.param = 0;
    int32_t life = ToInt(EnemyLife(kind) * 10.0);
    e.life = life > 1 ? life : 1;
    if (kind == KIND_BOSS) {
        e.size = BOSS_SIZE;
        e.x = BOSS_ENTRY_X;
        e.speedX = kBossEntrySpeed;
        bossTimer = 1;
    } else {
        e.size = ENEMY_SIZE;
    }
    return slot;
}

void SpawnEnemy(int x, int y, int kind, int delay, bool countsForItems)
{
    CreateEnemy(x, y, kind, delay, countsForItems);
}

void GetScriptEnemyFields(int index, ScriptEnemyFields* fields)
{
    Enemy& e = enemies[index];
    *fields = {&e.life, &e.x, &e.y, &e.speedX, &e.speedY, &e.kind, &e.param};
}

void SpawnColumnEnemies()
{
    if (ToInt(scrollX) % 32 < 16 && columnArmed && bossTimer == 0 && clearTimer <= 0) {
        columnArmed = false;
        int col = ToInt(scrollX / 32 + 20);
        for (int row = 0; row < MAP_ROWS; row++) {
            int32_t code = TileAt(row, col);
            if (IsEnemyMarker(code))
                SpawnMarker(row, col, code - TILE_ENEMY_FIRST);
        }
    }
    if (ToInt(scrollX) % 32 > 15)
        columnArmed = true;
}

int BossColumn()
{
    for (int col = 0; col < stageLength; col++)
        for (int row = 0; row < MAP_ROWS; row++)
            if (TileAt(row, col) == TILE_BOSS)
                return col;
    return -1;
}

void UpdateEnemies()
{
    // Scripts fire in bursts; a full enemy-shot table is searched once, not for every shot.
    FullTableSpan marks;
    for (int i = 0; i < ENEMY_CAPACITY; i++)
        if (enemies[i].life > 0)
            UpdateEnemy(i);
}
