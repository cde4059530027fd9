#pragma once

#include <cstdint>

// The enemy-script interpreter: one per game. LoadScript runs the stage's "enemy.lua" (or the
// shared "data\enemy.lua" when that cannot be loaded or fails) and then registers the functions
// through which the script steers the enemies (see ScriptWorld.h for what they reach).

// Replaces the interpreter: stage negative uses "stage_edit\enemy.lua", else
// "data\stage\stage%02d\enemy.lua".
void LoadScript(int stage);
void CloseScript();

// The seed each interpreter's own random generator (math.random) starts from; the game sets it at
// game start, before LoadScript.
void SetScriptSeed(uint32_t seed);

// Starts a frame: all script calls of one frame share one instruction budget and one time limit,
// and once either is spent the frame's remaining calls are skipped.
void BeginScriptFrame();

// The clock the scripts' time limits are measured on, in nanoseconds. The game's is the CPU time of
// the thread running the scripts, so that a busy machine or a stopped process never trips a limit.
class IScriptClock {
public:
    virtual ~IScriptClock() = default;
    virtual int64_t Now() = 0;
};
// Null restores the game's clock.
void SetScriptClock(IScriptClock* clock);

// Calls the script's global "Enemy%d" (kind) or "Boss%d" (section) with (index, age). A missing
// function or an error in the call is ignored; nothing is left on the interpreter's stack.
void CallEnemyScript(int kind, int index, int age);
void CallBossScript(int section, int index, int age);

// Loads and runs a script file alone in a fresh sandbox, as LoadScript runs a stage's (no fallback,
// the game's functions not registered), to check it: failures go to the stage error handler
// (content/StageErrors.h), where every script failure goes. `defined`
// receives whether Enemy0..Enemy3, Boss0..Boss2 are functions afterwards. 0 when the file
// compiled and ran, 1 when it is missing, -1 on a failure.
enum { SCRIPT_FUNCTION_COUNT = 7 };
extern const char* const scriptFunctionNames[SCRIPT_FUNCTION_COUNT];
int TryScriptFile(const char* path, bool defined[SCRIPT_FUNCTION_COUNT]);
