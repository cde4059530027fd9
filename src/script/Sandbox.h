#pragma once

#include <cstdint>

// The enemy-script interpreter: one at a time, sandboxed, every call bounded by an instruction
// budget and all calls of one frame by another. It knows nothing of the game it runs in: the game
// gives it the functions a script may call, the clock its os functions read and where its failures
// go.

struct lua_State;

// Where failures go: `report` gets each as one line ("file:line: message", a call's prefixed with
// the function's name); none is formatted unless `listening` says someone reads them. The scripts'
// print goes the same way ("file:line: print: values"), to `print` when one is given.
struct ScriptErrorSink {
    bool (*listening)();
    void (*report)(const char* message);
    void (*print)(const char* line) = nullptr;
};

// The scripts' clocks: `frames` counts the frames of the game being played (60 a second; null reads
// as 0), `startTime` is its start in seconds since 1970. os.clock() is the seconds played, os.time()
// the start plus those seconds.
void SetScriptClock(const int32_t* frames, int64_t startTime);

// The seed each interpreter's own random generator (math.random) starts from; the game sets it at
// game start, before the interpreter is opened.
void SetScriptSeed(uint32_t seed);

// Replaces the interpreter by a fresh one that has run the file `path` (or `fallback` when that
// cannot be loaded or fails), then calls `registerFunctions` on it, protected, to give it the
// functions it steers the game through: the scripts' top level cannot reach them.
void OpenScript(const char* path, const char* fallback, int (*registerFunctions)(lua_State*),
                const ScriptErrorSink& sink);
void CloseScript();

// Starts a frame: all script calls of one frame share one instruction budget and one time limit,
// and once either is spent the frame's remaining calls are skipped.
void BeginScriptFrame();

// The clock the scripts' time limits are measured on, in nanoseconds. The sandbox's own is the CPU
// time of the thread running the scripts, so that a busy machine or a stopped process never trips a
// limit.
class IScriptCpuClock {
public:
    virtual ~IScriptCpuClock() = default;
    virtual int64_t Now() = 0;
};
// Null restores the sandbox's own clock.
void SetScriptCpuClock(IScriptCpuClock* clock);

// Calls the script's global "Enemy%d" (kind) or "Boss%d" (section) with (index, age). A missing
// function or an error in the call is ignored; nothing is left on the interpreter's stack.
void CallEnemyScript(int kind, int index, int age);
void CallBossScript(int section, int index, int age);

// Loads and runs a script file alone in a fresh sandbox, as OpenScript does (no fallback, no
// functions registered), to check it; failures go to `sink`. `defined` receives whether
// Enemy0..Enemy3, Boss0..Boss2 are functions afterwards. 0 when the file compiled and ran, 1 when it
// is missing, -1 on a failure.
enum { SCRIPT_FUNCTION_COUNT = 7 };
extern const char* const scriptFunctionNames[SCRIPT_FUNCTION_COUNT];
int TryScriptFile(const char* path, bool defined[SCRIPT_FUNCTION_COUNT], const ScriptErrorSink& sink);
