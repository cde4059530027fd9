// Cost of one in-game frame without drawing. "worst" (the default): every table full, 128 scripted
// enemies, homing on. "busy": an ordinary busy frame, 32 scripted enemies, 200 player shots and 100
// enemy shots, default homing. The game is recorded, as every game started from the title is (its
// bits every frame, a world digest every 60). Prints the time per frame and the heap allocations
// per frame, split into those of the script interpreter and all others (which must be none), and a
// digest of the world after the last frame, which changes only when the simulation's results change.
// "fill ENEMIES PERCENT on|off": ENEMIES scripted enemies (a number, or "share" for PERCENT of the
// table), the other tables PERCENT full, homing on or off.
// Not a test: run it by hand or through tools/bench.sh, which counts the instructions of AdvanceGame
// (the world step and the recording after it) under callgrind.
// Usage: bench_world_frame [worst|busy] [frames] | fill ENEMIES PERCENT on|off [frames]

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/ReplayRun.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every heap allocation of the process goes through these; the counts tell the interpreter's own
// apart from the rest by the script calls, which the link wraps.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void __real__Z15CallEnemyScriptiii(int, int, int);
void __real__Z14CallBossScriptiii(int, int, int);
}

namespace {

std::atomic<long> allocations{0};
std::atomic<long> interpreterAllocations{0};
bool inInterpreter = false;

void CountAllocation()
{
    if (inInterpreter)
        interpreterAllocations.fetch_add(1, std::memory_order_relaxed);
    else
        allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size)
{
    CountAllocation();
    return __libc_realloc(block, size);
}
void free(void* block)
{
    __libc_free(block);
}

void __wrap__Z15CallEnemyScriptiii(int kind, int index, int age)
{
    inInterpreter = true;
    __real__Z15CallEnemyScriptiii(kind, index, age);
    inInterpreter = false;
}
void __wrap__Z14CallBossScriptiii(int section, int index, int age)
{
    inInterpreter = true;
    __real__Z14CallBossScriptiii(section, index, age);
    inInterpreter = false;
}
}

namespace {

// Enemies stay spread over the screen, aim at the ship and fire whenever there is room.
const char* const kScript = R"lua(
local function Steer(id, age)
  local a = id * 0.7 + age * 0.01
  SetEnemyX(id, 340 + math.cos(a) * 260)
  SetEnemyY(id, 240 + math.sin(a) * 200)
  SetSpeedX(id, 0)
  SetSpeedY(id, 0)
  SetParam(id, GetParam(id) + 1)
  if CheckGroundHit(id) == 0 and age % 2 == 0 then
    SetShot(id, GetHomingDegree(id), 0.2)
  end
end
Enemy0 = Steer
Enemy1 = Steer
Enemy2 = Steer
Enemy3 = Steer
)lua";

double Spread(int i, int n, double from, double to)
{
    return from + (to - from) * ((i * 7919) % n) / n;
}

// How many slots from the start of each table are kept in use before every frame.
struct Load {
    int enemies, playerShots, enemyShots, effects, items;
};
const Load kWorstCase = {ENEMY_CAPACITY, PLAYER_SHOT_CAPACITY, ENEMY_SHOT_CAPACITY, EFFECT_CAPACITY, ITEM_CAPACITY};
const Load kBusyFrame = {32, 200, 100, 0, 0};

// Fills the free slots of the load again and keeps the ship in play, untouched, in its corner.
void FillTables(const Load& load)
{
    for (int i = 0; i < load.enemies; i++) {
        Enemy& e = enemies[i];
        if (e.life <= 0) {
            e = {};
            e.kind = i % 4;
            e.size = 32;
            e.x = Spread(i, ENEMY_CAPACITY, 100, 600);
            e.y = Spread(i * 3, ENEMY_CAPACITY, 60, 420);
            e.countsForItems = 1;
        }
        e.life = 1 << 30;
    }
    for (int i = 0; i < load.playerShots; i++)
        if (!playerShots[i].active)
            playerShots[i] = {1,
                              0,
                              i % 3,
                              Spread(i, PLAYER_SHOT_CAPACITY, 80, 620),
                              Spread(i * 5, PLAYER_SHOT_CAPACITY, 40, 440),
                              (i % 360) * 3.141592 / 180};
    for (int i = 0; i < load.enemyShots; i++)
        if (!enemyShots[i].active)
            enemyShots[i] = {
                1, 0, Spread(i, ENEMY_SHOT_CAPACITY, 120, 620), Spread(i * 3, ENEMY_SHOT_CAPACITY, 120, 460), 3.0, 0.5};
    for (int i = 0; i < load.effects; i++)
        if (!effects[i].active)
            effects[i] = {1, Spread(i, EFFECT_CAPACITY, 0, 640), 100, 1.0, 0, i % 2};
    for (int i = 0; i < load.items; i++)
        if (!items[i].active)
            items[i] = {1, 400 + i * 5.0, 300, -0.5, 0, 0, i % 3};
    lives = 3;
    shipX = 12;
    shipY = 12;
    shipAge = 1000;
}

int Share(int capacity, int percent)
{
    return capacity * std::min(std::max(percent, 0), 100) / 100;
}

// Under callgrind the interpreter runs some fifty times slower than the game would: the scripts'
// time limit would skip calls and change the results, so their clock stands still here.
struct StoppedClock : IScriptCpuClock {
    int64_t Now() override { return 0; }
};

}  // namespace

int main(int argc, char** argv)
{
    StoppedClock stoppedClock;
    SetScriptCpuClock(&stoppedClock);
    bool busy = argc > 1 && strcmp(argv[1], "busy") == 0;
    bool fill = argc > 4 && strcmp(argv[1], "fill") == 0;
    Load load = busy ? kBusyFrame : kWorstCase;
    bool homing = !busy;
    if (fill) {
        int percent = atoi(argv[3]);
        int count = strcmp(argv[2], "share") == 0 ? Share(ENEMY_CAPACITY, percent) : atoi(argv[2]);
        load = {std::min(std::max(count, 0), int(ENEMY_CAPACITY)), Share(PLAYER_SHOT_CAPACITY, percent),
                Share(ENEMY_SHOT_CAPACITY, percent), Share(EFFECT_CAPACITY, percent), Share(ITEM_CAPACITY, percent)};
        homing = strcmp(argv[4], "on") == 0;
    }
    const int kFrames = fill ? (argc > 5 ? atoi(argv[5]) : 2000) : (argc > 2 ? atoi(argv[2]) : 2000);
    ScriptedInput input;
    CountingSound sound;
    RecordingDraw draw;
    inputModule = &input;
    soundModule = &sound;
    drawModule = &draw;
    ScratchDirectory folder;
    folder.Write("stage_edit\\stage.dat", StageFile(2000, 105, 305, nullptr));
    folder.Write("stage_edit\\enemy.lua", kScript);
    ResetWorldState();
    stageChoice = -2;
    customSettings = 1;
    if (!busy) {
        homingStrength = homing ? 1.0 : 0.0;
        optionCount = 100;
    }
    NewGame();
    sceneCode = SCENE_IN_GAME;
    input.keys[HJK_KEY_Z] = 2;
    input.keys[HJK_KEY_UP] = 2;
    BeginRecording(0);

    // The counters at work: loading a game allocates (the interpreter, the script, the file buffers).
    long loadAllocations = allocations;
    const int kWarmUp = 60;
    for (int f = 0; f < kWarmUp; f++) {
        FillTables(load);
        AdvanceGame();
    }
    double seconds = 0;
    long outside = 0, inside = 0;
    for (int f = 0; f < kFrames; f++) {
        FillTables(load);
        long a0 = allocations, i0 = interpreterAllocations;
        auto t0 = std::chrono::steady_clock::now();
        AdvanceGame();
        auto t1 = std::chrono::steady_clock::now();
        outside += allocations - a0;
        inside += interpreterAllocations - i0;
        seconds += std::chrono::duration<double>(t1 - t0).count();
    }
    CloseScript();
    if (fill)
        std::printf("in-game frame without drawing, %d scripted enemies, the other tables %s %% full, homing %s\n",
                    load.enemies, argv[3], homing ? "on" : "off");
    else if (busy)
        std::printf("in-game frame without drawing, busy: 32 scripted enemies, 200 player shots, 100 enemy shots\n");
    else
        std::printf("in-game frame without drawing, every table full, 128 scripted enemies, homing on\n");
    std::printf("  %.1f microseconds per frame over %d frames (a frame lasts 16667 at 60 per second)\n",
                seconds / kFrames * 1e6, kFrames);
    std::printf("  replay recording on: %d frames recorded, %d world digests\n", kWarmUp + kFrames,
                recordedReplay.digestCount);
    std::printf("  heap allocations before play (loading): %ld\n", loadAllocations);
    std::printf("  heap allocations per frame: %.3f outside the script interpreter, %.3f inside it\n",
                double(outside) / kFrames, double(inside) / kFrames);
    std::printf("  world digest after the last frame: %016llx\n", static_cast<unsigned long long>(WorldDigest(sound)));
    return outside == 0 ? 0 : 1;
}
