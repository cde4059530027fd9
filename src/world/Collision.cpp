#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int16_t enemyGrid[GRID_WIDTH][GRID_HEIGHT][ENEMY_CAPACITY];
int16_t enemyGridCount[GRID_WIDTH][GRID_HEIGHT];

namespace {

int ShotDamage(int kind)
{
    if (kind == SHOT_BOMB)
        return 20;
    if (kind == SHOT_STRONG)
        return 15;
    return 10;
}

// The first live, undefeated enemy of the shot's grid cell that the shot touches, or null.
Enemy* FindHitEnemy(const PlayerShot& shot, int gx, int gy)
{
    int x = ToInt(shot.x), y = ToInt(shot.y);
    const int16_t* listed = enemyGrid[gx][gy];
    for (int n = 0, count = enemyGridCount[gx][gy]; n < count; n++) {
        Enemy& e = enemies[listed[n]];
        if (e.life <= 0 || e.defeated)
            continue;
        // Most listed enemies are clearly out of reach: centres further apart than the radius and
        // two pixels (what truncating both can take off) cannot touch once truncated either.
        double reach = double(std::llabs((int64_t(32) + e.size) / 2)) + 2;
        if (std::fabs(e.x - shot.x) >= reach || std::fabs(e.y - shot.y) >= reach)
            continue;
        if (HitCircle(x, y, 32, ToInt(e.x), ToInt(e.y), e.size))
            return &e;
    }
    return nullptr;
}

void DestroyEnemy(Enemy& e)
{
    if (e.kind == KIND_BOSS) {
        BossFalls(e);
        return;
    }
    if (e.countsForItems)
        AddScore(double(int64_t(e.kind + 2) * 100 / ExtraEnemiesDivisor()));
    StartSound(SOUND_EXPLOSION);
    SpawnEffect(ToInt(e.x), ToInt(e.y), EFFECT_BLAST, 1.0);
}

bool InGrid(int gx, int gy)
{
    return gx >= 0 && gx < GRID_WIDTH && gy >= 0 && gy < GRID_HEIGHT;
}

}  // namespace

// Columns outside the map hold nothing.
int32_t TileAt(int row, int column)
{
    if (row < 0 || row >= MAP_ROWS || column < 0 || column >= MAP_COLUMNS)
        return 0;
    return tileMap[row][column];
}

bool IsGround(int x, int y)
{
    if (y < 0 || y >= 480)
        return false;
    int column = static_cast<int>((int64_t(x) + ToInt(scrollX)) / CELL_SIZE);
    int32_t code = TileAt(y / CELL_SIZE, column);
    return code >= TILE_GROUND_FIRST && code <= TILE_GROUND_LAST;
}

// Entries past a cell's count are always -1 once the whole grid has been emptied the first time, so
// emptying it again touches only the entries that were listed (the grid is 140 KB, the entries of a
// frame a few hundred).
void ClearEnemyGrid()
{
    static bool emptiedOnce = false;
    if (!emptiedOnce) {
        std::fill(&enemyGrid[0][0][0], &enemyGrid[0][0][0] + sizeof(enemyGrid) / sizeof(int16_t), int16_t(-1));
        emptiedOnce = true;
    }
    for (int gx = 0; gx < GRID_WIDTH; gx++) {
        for (int gy = 0; gy < GRID_HEIGHT; gy++) {
            int16_t& count = enemyGridCount[gx][gy];
            std::fill(enemyGrid[gx][gy], enemyGrid[gx][gy] + std::clamp<int>(count, 0, ENEMY_CAPACITY), int16_t(-1));
            count = 0;
        }
    }
}

// An enemy is listed in the cells from one left of and above its own to size / 32 right and below.
void RegisterEnemy(int index)
{
    const Enemy& e = enemies[index];
    int gx0 = ToInt(e.x / CELL_SIZE) + GRID_ORIGIN - 1;
    int gy0 = ToInt(e.y / CELL_SIZE) + GRID_ORIGIN - 1;
    int n = e.size / CELL_SIZE + 1;
    for (int i = 0; i <= n; i++) {
        for (int j = 0; j <= n; j++) {
            int gx = gx0 + i, gy = gy0 + j;
            if (!InGrid(gx, gy) || enemyGridCount[gx][gy] >= ENEMY_CAPACITY)
                continue;
            enemyGrid[gx][gy][enemyGridCount[gx][gy]++] = static_cast<int16_t>(index);
        }
    }
}

void ResolveShotHit(PlayerShot& shot, int cx, int cy)
{
    int gx = cx + GRID_ORIGIN, gy = cy + GRID_ORIGIN;
    if (!InGrid(gx, gy))
        return;
    Enemy* hit = FindHitEnemy(shot, gx, gy);
    if (!hit)
        return;
    Enemy& e = *hit;
    shot.active = 0;
    // The boss cannot be damaged before it has flown in.
    if (e.kind != KIND_BOSS || e.age >= BOSS_FIGHT_AGE)
        e.life -= ShotDamage(shot.kind);
    if (e.life > 0) {
        StartSound(SOUND_HIT);
        SpawnEffect(ToInt(shot.x), ToInt(shot.y), EFFECT_SPARK, 1.0);
        return;
    }
    DestroyEnemy(e);
    DropItemFor(e);
}
