/*
 * Gives world tests a known starting point and small helpers for stepping and inspecting the real
 * game state. WorldTest::SetUp installs the fake input, sound and draw modules and then resets the
 * global world, so nothing carries over from an earlier test. Frames runs the world through the
 * same input reading as live play, the Active counters scan the global arrays, and StageFile
 * builds stage data in memory.
 */
#include "world/WorldTestSupport.h"

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldDigest.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

void ResetWorldState()
{
    CloseScript();
    // Must come before the ship, power and option values below, since power and optionCount are
    // copied from the settings.
    ResetSettings(true);
    memset(tileMap, 0, sizeof tileMap);
    stageLength = 500;
    section1Column = 105;
    section2Column = 305;
    for (StageParams& p : kindParams)
        p = StageParams{};
    for (StageParams& p : bossParams)
        p = StageParams{};
    for (StageParams& p : sectionParams)
        p = StageParams{};
    effectSprite = {0, 96, 32, 3, 8};
    bossSprite = {128, 128, 96, 1, 8};
    currentStage = 0;
    memset(&saveData, 0, sizeof saveData);

    memset(enemies, 0, sizeof enemies);
    memset(playerShots, 0, sizeof playerShots);
    memset(enemyShots, 0, sizeof enemyShots);
    memset(effects, 0, sizeof effects);
    memset(items, 0, sizeof items);
    enemyCursor = playerShotCursor = enemyShotCursor = effectCursor = itemCursor = 0;
    ShipReset(true);
    trailHead = 0;
    itemMeter = 0.0;
    itemCounter = 1;
    power = startPower;
    optionCount = startOptions;
    gameOverTimer = score = bossTimer = shotCooldown = clearTimer = gameFrame = bossCreditTimer = 0;
    scrollX = 0.0;
    columnArmed = true;
    demoPlay = false;
    sceneCode = SCENE_IN_GAME;
    ClearEnemyGrid();
    // A fixed seed keeps random draws the same from test to test.
    srand(1);
}

void WorldTest::SetUp()
{
    input.Clear();
    sound.Clear();
    inputModule = &input;
    soundModule = &sound;
    drawModule = &draw;
    ResetWorldState();
}

bool WorldTest::Frames(int n)
{
    // Stops at the first step that returns false, so the remaining frames are not run.
    for (int i = 0; i < n; i++)
        if (!StepWorld(ReadLiveInput()))
            return false;
    return true;
}

void WorldTest::ShipReady(double x, double y)
{
    shipX = x;
    shipY = y;
    shipAge = 1000;
}

int WorldTest::ActiveShots() const
{
    int n = 0;
    for (const PlayerShot& s : playerShots)
        n += s.active != 0;
    return n;
}

int WorldTest::ActiveEnemies() const
{
    int n = 0;
    // An enemy slot counts as in use by its life, not by a flag as with shots, effects and items.
    for (const Enemy& e : enemies)
        n += e.life > 0;
    return n;
}

int WorldTest::ActiveEffects(int kind) const
{
    int n = 0;
    for (const Effect& f : effects)
        n += f.active && f.kind == kind;
    return n;
}

int WorldTest::ActiveItems() const
{
    int n = 0;
    for (const Item& i : items)
        n += i.active != 0;
    return n;
}

// Lays out three header words and then 15 rows of length cells, row by row. Row 7, column 132 of a
// 150-column stage is word 3 + 7 * 150 + 132 = 1185. A null tiles gives an empty map; otherwise
// the list must end with a negative row, and rows must stay below 15 and columns below length.
std::string StageFile(int length, int section1, int section2, const int* tiles)
{
    std::vector<int32_t> words(3 + 15 * size_t(length), 0);
    words[0] = length;
    words[1] = section1;
    words[2] = section2;
    for (const int* t = tiles; t && t[0] >= 0; t += 3)
        words[3 + size_t(t[0]) * length + t[1]] = t[2];
    // Little-endian like the machines the files come from.
    std::string bytes;
    for (int32_t w : words)
        for (int b = 0; b < 4; b++)
            bytes.push_back(char(uint32_t(w) >> (8 * b) & 0xFF));
    return bytes;
}

namespace {

}  // namespace

uint64_t WorldDigest(const CountingSound& sound)
{
    Digest d;
    DigestWorld(d);
    // The sound counters are added so that two runs with equal worlds but different sound calls
    // still get different digests.
    d.Bytes(sound.plays, sizeof sound.plays);
    d.Bytes(sound.stops, sizeof sound.stops);
    d.Bytes(sound.volumes, sizeof sound.volumes);
    return d.value;
}

int32_t Enemy0Param()
{
    // With every other enemy dead, the first living slot found below is the one just spawned; -1
    // means that none is alive.
    for (Enemy& e : enemies)
        e.life = 0;
    SpawnEnemy(100, 100, 0, 0, false);
    for (int i = 0; i < ENEMY_CAPACITY; ++i) {
        if (enemies[i].life > 0) {
            CallEnemyScript(0, i, 0);
            return enemies[i].param;
        }
    }
    return -1;
}
