#pragma once

#include "content/Numbers.h"
#include "world/ScriptWorld.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The in-game world: fixed entity tables, the scalar game state, and the operations of one frame.
// Every record lives in its table for the whole run; nothing here allocates while playing.

// In-game scene: world reset (the per-frame step is StepWorld).
void NewGame();

enum {
    ENEMY_CAPACITY = 128,
    PLAYER_SHOT_CAPACITY = 2000,
    ENEMY_SHOT_CAPACITY = 1000,
    EFFECT_CAPACITY = 1000,
    ITEM_CAPACITY = 32,
    TRAIL_LENGTH = 10000,
    // The enemy grid and the homing cache cover 32-pixel screen cells -3..22 across and -3..17 down.
    GRID_WIDTH = 26,
    GRID_HEIGHT = 21,
    GRID_ORIGIN = 3,
    CELL_SIZE = 32,
    MAX_OPTIONS = 100,
};

enum EnemyKind { KIND_BOSS = 4 };
enum ShotKind { SHOT_NORMAL = 0, SHOT_BOMB = 1, SHOT_STRONG = 2 };
enum ItemKind { ITEM_POWER = 0, ITEM_BOMB = 1, ITEM_OPTION = 2 };
enum EffectKind { EFFECT_SPARK = 0, EFFECT_BLAST = 1 };

// Boss timer phases and ages.
enum {
    BOSS_FIGHT_AGE = 180,    // the boss stops, takes damage, harms the ship and runs its script
    BOSS_FALL_FRAMES = 120,  // bossTimer runs from -120 up to 0 while the boss falls
    SHIP_SAFE_AGE = 240,     // a ship younger than this cannot be hit
};

struct Enemy {
    int32_t life;  // in use while > 0
    double x, y;
    double speedX, speedY;
    int32_t size;  // diameter: 32, the boss 96
    int32_t age;   // negative while held back
    int32_t kind;  // 0..3 ordinary, 4 the boss
    uint8_t countsForItems;
    uint8_t defeated;  // boss only: its life ran out and it is falling
    int32_t param;     // owned by the enemy script
};

struct PlayerShot {
    uint8_t active;
    int32_t age;
    int32_t kind;  // ShotKind
    double x, y;
    double angle;
};

struct EnemyShot {
    uint8_t active;
    int32_t age;
    double x, y;
    double angle;
    double speed;
};

struct Effect {
    uint8_t active;
    double x, y;
    double scale;
    int32_t age;
    int32_t kind;  // row of the explosion sprite
};

struct Item {
    uint8_t active;
    double x, y;
    double speedX, speedY;
    int32_t attract;
    int32_t kind;  // ItemKind
};

struct TrailPoint {
    double x, y;
};

extern Enemy enemies[ENEMY_CAPACITY];
extern PlayerShot playerShots[PLAYER_SHOT_CAPACITY];
extern EnemyShot enemyShots[ENEMY_SHOT_CAPACITY];
extern Effect effects[EFFECT_CAPACITY];
extern Item items[ITEM_CAPACITY];
extern TrailPoint trail[TRAIL_LENGTH];
extern int32_t trailHead;  // next trail point to write

// Allocation cursors: where the search for a free slot starts; kept across games.
extern int32_t enemyCursor;
extern int32_t playerShotCursor;
extern int32_t enemyShotCursor;
extern int32_t effectCursor;
extern int32_t itemCursor;

// Enemies listed per 32-pixel cell, rebuilt every frame; cell (gx, gy) is screen cell (gx - 3, gy - 3).
extern int16_t enemyGrid[GRID_WIDTH][GRID_HEIGHT][ENEMY_CAPACITY];
extern int16_t enemyGridCount[GRID_WIDTH][GRID_HEIGHT];

// Nearest homing target per cell: below -2 not computed this frame, -1 none, else an enemy index.
enum { HOMING_NOT_COMPUTED = -3, HOMING_NO_TARGET = -1 };
extern int16_t homingCache[GRID_WIDTH][GRID_HEIGHT];

// Scalar game state, by lifetime.
// Kept across games (like the allocation cursors): the column trigger.
extern bool columnArmed;
// Kept across games, set only by the shell for test play (false otherwise): nothing hits the ship.
extern bool shipInvincible;
// One game's, set by NewGame.
extern int32_t lives;  // ships left including the one in play; 0 = no ship
extern int32_t power;  // weapon level = power / 4
extern int32_t optionCount;
extern int32_t shotCooldown;
extern int32_t score;
extern double scrollX;
extern int32_t gameFrame;
extern int32_t bossTimer;   // 0 none, > 0 frames since the boss appeared, < 0 falling
extern int32_t clearTimer;  // >= 1 frames of the clear sequence
extern int32_t gameOverTimer;
extern int32_t bossCreditTimer;  // 0 not shown yet, > 0 showing, -1 shown
extern double itemMeter;
extern int32_t itemCounter;
extern bool demoPlay;
// One ship's, set by ShipReset (with shipX and shipY, declared with the script's view of the world,
// and the trail's points).
extern int32_t shipTilt;  // 0 level, 1 moving down, 2 moving up
extern int32_t shipAge;
extern int32_t bombs;

// Slot allocation, the same for every table: search from the cursor upward (wrapping) for a slot
// not in use; the cursor moves to the slot found. -1 when the table is full (the cursor stays).
inline bool SlotInUse(const Enemy& e)
{
    return e.life > 0;
}
template <typename Record>
inline bool SlotInUse(const Record& r)
{
    return r.active != 0;
}
template <typename Record, int Capacity>
int AllocateSlot(Record (&table)[Capacity], int32_t& cursor)
{
    // The wrapped search as two plain runs: full tables are scanned often (bombs, blasts).
    for (int slot = cursor; slot < Capacity; slot++) {
        if (!SlotInUse(table[slot]))
            return cursor = slot;
    }
    for (int slot = 0; slot < cursor; slot++) {
        if (!SlotInUse(table[slot]))
            return cursor = slot;
    }
    return -1;
}

// Within a marking span (the steps that create records in bursts) a table found full refuses
// further records at once instead of being searched again for every one, until one of its slots is
// freed: every free of these tables clears its mark. Outside a span (loading, tests writing the
// tables directly) every creation searches, so the marks can never hide a free slot.
extern bool effectsFull;
extern bool enemyShotsFull;
extern bool fullTableMarking;
class FullTableSpan {
public:
    FullTableSpan() { Reset(true); }
    ~FullTableSpan() { Reset(false); }
    FullTableSpan(const FullTableSpan&) = delete;
    FullTableSpan& operator=(const FullTableSpan&) = delete;

private:
    static void Reset(bool marking)
    {
        fullTableMarking = marking;
        effectsFull = enemyShotsFull = false;
    }
};
template <typename Record, int Capacity>
int AllocateSlot(Record (&table)[Capacity], int32_t& cursor, bool& full)
{
    if (full)
        return -1;
    int slot = AllocateSlot(table, cursor);
    if (slot < 0)
        full = fullTableMarking;
    return slot;
}

// World.cpp: the tables and the game state, effects.
void SpawnEffect(int x, int y, int kind, double scale);
void UpdateEffects();
void StartSound(int slot);

// Frame.cpp: steps 1 to 14 of the frame on the frame's action bits `input` (GameInput.h); false when
// the scene ended in this frame (nothing is drawn then).
bool StepWorld(uint16_t input);

// Ship.cpp: the ship step, volleys, bombs, options, losing a ship and putting the next one in.
void ShipReset(bool refillLives);
void UpdateShip();
void FireVolley();
void DropBomb();
// Options the trail can place: optionCount, at most as many as the trail has distinct places for.
int PlacedOptionCount();
void OptionPosition(int k, double* x, double* y);
void LoseShip();
// Giving up (Escape held): the ship in play becomes the last one and is lost.
void GiveUp();
// The ship is hit by an enemy, a shot or the ground: lost, unless shipInvincible.
void HitShip();

// PlayerShots.cpp. The Spawn/Create operations that return int give the slot, or -1 when the table
// was full (or, for enemies, the kind has no parameters).
int SpawnPlayerShot(double x, double y, int angleDegrees, int kind);
void UpdatePlayerShots();
double AngleDiff(double a, double b);
// atan2 within 1e-7 in a fraction of its time; NaN when both arguments are zero or infinite.
double RoughAtan2(double y, double x);

// The cosine and sine of a moving record's angle, kept beside its table and computed again only
// when the angle's bits change: a record that keeps its angle moves by exactly the same values
// without the cost of computing them every frame. It starts as the entry of angle +0.
struct Direction {
    uint64_t angleBits = 0;
    double cos = 1, sin = 0;
    void Follow(double angle)
    {
        uint64_t bits;
        std::memcpy(&bits, &angle, sizeof bits);
        if (bits == angleBits)
            return;
        angleBits = bits;
        cos = std::cos(angle);
        sin = std::sin(angle);
    }
};

// Enemies.cpp: parameter lookups (declared with the script's view), spawning, update.
double EnemyItemWeight(int kind);
int CreateEnemy(int x, int y, int kind, int delay, bool countsForItems);
void SpawnColumnEnemies();
// The first map column with the boss's marker, -1 when the map has none.
int BossColumn();
void UpdateEnemies();

// EnemyShots.cpp
void UpdateEnemyShots();

// Items.cpp and Score.cpp
void SpawnItem(int x, int y, int kind);
void DropItemFor(const Enemy& e);
void UpdateItems();
void AddScore(double points);
int32_t* HiScoreSlot();
int64_t ExtraEnemiesDivisor();

// Boss.cpp: boss behaviour, its fall, music and warning.
void UpdateBoss(int index);
void BossFalls(Enemy& boss);
void UpdateBossMusic();

// StageEnd.cpp: the clear sequence and the game-over wait; true when the scene ended.
bool RunClearSequence();
bool RunGameOverWait();

// Collision.cpp
// Circles by integer centres and diameters; computed in 64 bits so that far-apart points cannot
// overflow the squares. Inline: the shots test it against every enemy listed in their cell.
inline bool HitCircle(int ax, int ay, int ad, int bx, int by, int bd)
{
    int64_t r = (int64_t(ad) + bd) / 2;
    int64_t dx = std::llabs(int64_t(ax) - bx);
    int64_t dy = std::llabs(int64_t(ay) - by);
    if (dx >= std::llabs(r) || dy >= std::llabs(r))
        return false;
    return dx * dx + dy * dy < r * r;
}
int32_t TileAt(int row, int column);
void ClearEnemyGrid();
void RegisterEnemy(int index);
void ResolveShotHit(PlayerShot& shot, int cx, int cy);
