#include "script/Sandbox.h"

#include "app/HJKFile.h"
#include "archive/MTRandom.h"
#include "content/GameLog.h"
#include "content/Numbers.h"
#include "script/ScriptPatterns.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

// Stage folders are content that players swap, so a script is untrusted: it gets only the
// libraries it needs to steer enemies, source text only, a bounded heap and an instruction budget
// for every call the game makes into it and for all calls of one frame together. The budget is one
// account for every coroutine of the interpreter and stays spent once spent. Work done inside C
// library functions counts against the same budget: bytes allocated, the length of strings and
// tables handed to them, the pieces string.rep copies, the comparisons of table.sort and the steps
// of the pattern functions (ScriptPatterns.h). What one VM instruction does in C (comparing or
// joining long strings, walking __index chains) is bounded by the size of any one block and by a
// time limit on the frame's calls. A script has a random generator of its own, so it can neither
// read nor reseed the game's.

namespace {

enum {
    HOOK_INTERVAL = 1000,            // instructions between budget checks
    CLOCK_HOOKS = 8,                 // budget checks between reads of the clock (a read is a system call)
    LOAD_BUDGET = 10000000,          // the file's top-level run
    CALL_BUDGET = 250000,            // one Enemy%d / Boss%d call: hundreds of times a real one
    FRAME_BUDGET = 1000000,          // all calls of one frame: a few milliseconds
    ALLOC_BYTES_PER_UNIT = 16,       // bytes allocated during a call that cost one instruction
    ARG_BYTES_PER_UNIT = 4,          // string bytes a library function is handed per instruction
    LIBRARY_CALL_COST = 4,           // any charged library function
    CLOCK_CALL_COST = 1000,          // an os function: a system call of a microsecond or more
    COMPARE_COST = 16,               // one comparison of table.sort
    COROUTINE_COST = HOOK_INTERVAL,  // what a new coroutine may run before its own hook first charges it
    DATE_FORMAT_LIMIT = 256,         // longest os.date format
    NAME_SIZE = 32,
};

const size_t MEMORY_LIMIT = 32u << 20;
// The longest text one print call reports, after the file name and line (cut at PRINT_PLACE_SIZE).
const size_t PRINT_SIZE = 200;
const size_t PRINT_PLACE_SIZE = 1024;
// No one block (a string, a table's array or hash part, a stack) grows past this, so that no one
// VM instruction compares, copies or walks more: a string holds at most about 256 KB, a table part
// 16384 array entries or 4096 keys.
const size_t BLOCK_LIMIT = 256u << 10;
// What a call may still allocate once its budget is spent: its error message and the unwinding.
const size_t SPENT_RESERVE = 16u << 10;
// Time limits in nanoseconds of the script clock: all calls of one frame, from the first one's
// start (the instruction budget ends plain Lua within about 7 ms; this catches C work it cannot
// see), and a file's top-level run.
const int64_t FRAME_TIME_LIMIT = 10000000;
const int64_t LOAD_TIME_LIMIT = 1000000000;

lua_State* scriptState = nullptr;

// Where failures go, and the clock the scripts read: given by the game.
ScriptErrorSink errorSink = {nullptr, nullptr};
const int32_t* clockFrames = nullptr;
int64_t clockStart = 0;

bool Reporting()
{
    return errorSink.listening && errorSink.listening();
}

void Report(const char* message)
{
    if (errorSink.report)
        errorSink.report(message);
}

int32_t FramesPlayed()
{
    return clockFrames ? *clockFrames : 0;
}

// The error value on top of the stack, or a fixed text for a value that is no string.
const char* ErrorText(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    return text ? text : "(error value is not a string)";
}

// Bytes one interpreter holds (its allocator's user data); growth beyond MEMORY_LIMIT is refused.
struct ScriptHeap {
    size_t used = 0;
};

// Instructions the running call may still execute; C library work is charged here too.
long scriptBudget = 0;

// Set while the game's call (or the file's top-level run) is running: allocations are charged then.
bool inCall = false;

// Instructions all calls of the current frame may still spend, and whether running out of it was
// logged for the loaded stage.
long frameBudget = FRAME_BUDGET;
bool frameOverrunLogged = false;

// The scripts' math.random generator and the seed each interpreter starts it from.
MTRandom scriptRandom;
uint32_t scriptSeed = 0;

// Set once a call's budget or time is spent: every instruction after it fails at once, no thread
// resumes, and growth comes from a small reserve only.
bool budgetSpent = false;
size_t spentReserve = 0;

// The game thread's CPU time.
class ThreadCpuClock : public IScriptCpuClock {
public:
    int64_t Now() override
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
};
ThreadCpuClock threadCpuClock;
IScriptCpuClock* cpuClock = &threadCpuClock;

// The running call fails once the clock has passed timeStart + timeLimit; timeSpent says it did.
int64_t timeStart = 0;
int64_t timeLimit = 0;
bool timeSpent = false;
int hooksUntilClock = CLOCK_HOOKS;  // counts on across calls, so that short calls read it too

// The frame's calls share one time limit from the first call's start; once it is spent the
// frame's remaining calls are skipped, which is logged once for the loaded stage.
bool frameClockStarted = false;
int64_t frameStart = 0;
bool frameTimeSpent = false;
bool frameTimeLogged = false;

void* ScriptAlloc(void* heapData, void* block, size_t oldSize, size_t newSize)
{
    ScriptHeap* heap = static_cast<ScriptHeap*>(heapData);
    if (newSize == 0) {
        free(block);
        heap->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize) {
        size_t growth = newSize - oldSize;
        if (newSize > BLOCK_LIMIT || heap->used + growth > MEMORY_LIMIT)
            return nullptr;
        if (inCall && budgetSpent) {
            if (growth > spentReserve)
                return nullptr;
            spentReserve -= growth;
        } else if (inCall) {
            // Growth is refused once the budget is spent; the hook ends the call within its interval.
            scriptBudget -= static_cast<long>(growth / ALLOC_BYTES_PER_UNIT);
            if (scriptBudget <= 0)
                return nullptr;
        }
    }
    void* moved = realloc(block, newSize);
    if (!moved && newSize > oldSize)
        return nullptr;
    heap->used = heap->used - oldSize + newSize;
    // The interpreter relies on shrinking never failing: a shrink realloc refused keeps the block.
    return moved ? moved : block;
}

// Lua looks for a hook only between instructions, and for the count hook only every HOOK_INTERVAL
// of them, so C work inside instructions could keep the clock unread for long. While scripts run,
// this thread makes the running coroutine's hook fire at its next instruction once a millisecond;
// lua_sethook is the one interpreter call meant to be made from outside (the stand-alone
// interpreter's Ctrl-C handler does the same).
struct Watcher {
    std::mutex mutex;
    std::condition_variable wake;
    lua_State* running = nullptr;  // the thread executing script code, if any
    unsigned long changes = 0;     // of `running`: a tick that sees none goes idle
    bool idle = true;
    bool quit = false;
    std::thread thread;

    ~Watcher()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
    }
} watcher;

void BudgetHook(lua_State* L, lua_Debug*);

void WatchScripts()
{
    std::unique_lock<std::mutex> lock(watcher.mutex);
    unsigned long seen = watcher.changes;
    while (!watcher.quit) {
        if (watcher.idle) {
            watcher.wake.wait(lock, [] { return !watcher.idle || watcher.quit; });
            seen = watcher.changes;
            continue;
        }
        watcher.wake.wait_for(lock, std::chrono::milliseconds(1));
        if (watcher.running)
            lua_sethook(watcher.running, BudgetHook, LUA_MASKCOUNT, 1);
        else if (watcher.changes == seen)
            watcher.idle = true;
        seen = watcher.changes;
    }
}

// Tells the watcher which thread now executes script code (null: none).
void SetRunning(lua_State* L)
{
    std::lock_guard<std::mutex> lock(watcher.mutex);
    watcher.running = L;
    watcher.changes += 1;
    if (L && watcher.idle) {
        if (!watcher.thread.joinable())
            watcher.thread = std::thread(WatchScripts);
        watcher.idle = false;
        watcher.wake.notify_one();
    }
}

// Once the budget is spent the hook fires on every instruction, so that a script which catches
// the error with pcall fails again at once instead of going on.
// The message names the script line that was running: the innermost Lua function (level 0 inside
// the hook, 1 when charged from a C library function), else none.
// The file a stack level runs in by its whole name, not the cut short_src, so that the game can
// shorten it its own way; spent budgets and print lines name it alike.
const char* SourceName(const lua_Debug& where)
{
    return where.source[0] == '@' ? where.source + 1 : where.short_src;
}

void RaiseBudgetSpent(lua_State* L, const char* message = "instruction budget spent")
{
    if (!budgetSpent) {
        budgetSpent = true;
        spentReserve = SPENT_RESERVE;
    }
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
    lua_Debug where;
    for (int level = 0; level < 4 && lua_getstack(L, level, &where); ++level) {
        if (lua_getinfo(L, "Sl", &where) && where.currentline > 0) {
            lua_pushfstring(L, "%s:%d: %s", SourceName(where), where.currentline, message);
            lua_error(L);
        }
    }
    lua_pushstring(L, message);
    lua_error(L);
}

void BudgetHook(lua_State* L, lua_Debug*)
{
    int count = lua_gethookcount(L);
    scriptBudget -= count;
    if (budgetSpent || scriptBudget <= 0)
        RaiseBudgetSpent(L);
    // A count of 1 is the watcher's: read the clock now, then go back to the interval.
    if (count == 1 || --hooksUntilClock <= 0) {
        hooksUntilClock = CLOCK_HOOKS;
        if (cpuClock->Now() - timeStart >= timeLimit) {
            timeSpent = true;
            RaiseBudgetSpent(L, "time limit spent");
        }
        if (count == 1)
            lua_sethook(L, BudgetHook, LUA_MASKCOUNT, static_cast<int>(std::min<long>(scriptBudget, HOOK_INTERVAL)));
    }
}

// Work done in C on the script's behalf: `units` instructions' worth.
void Charge(lua_State* L, long units)
{
    scriptBudget -= units;
    if (budgetSpent || scriptBudget <= 0)
        RaiseBudgetSpent(L);
}

// Protected call of the function below `argCount` arguments, bounded by `budget` instructions and
// by the script clock passing `start` + `limit`, keeping `resultCount` results (LUA_MULTRET: all).
// Leaves the stack as it was before the function was pushed. Returns the status and stores the
// instructions spent (C work included) in *spent. A failure is reported, named after `caller` (the
// script function's name) when one is given.
int BudgetedCall(lua_State* L, int argCount, int resultCount, long budget, int64_t start, int64_t limit,
                 const char* caller, long* spent)
{
    int base = lua_gettop(L) - argCount - 1;
    scriptBudget = budget;
    budgetSpent = false;
    timeStart = start;
    timeLimit = limit;
    timeSpent = false;
    inCall = true;
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, static_cast<int>(std::min<long>(budget, HOOK_INTERVAL)));
    SetRunning(L);
    int status = lua_pcall(L, argCount, resultCount, 0);
    SetRunning(nullptr);
    lua_sethook(L, nullptr, 0, 0);
    if (status != 0 && Reporting()) {
        char message[512];
        if (caller)
            snprintf(message, sizeof message, "%s: %s", caller, ErrorText(L));
        else
            snprintf(message, sizeof message, "%s", ErrorText(L));
        Report(message);
    }
    inCall = false;
    lua_settop(L, base);
    // The hook takes its instructions a whole interval at a time; what the call spent is at least
    // what it was granted once it ran out.
    *spent = budget - std::max(scriptBudget, 0L);
    return status;
}

// coroutine.create: a new coroutine inherits its creator's hook with a fresh count, so its first
// instructions are charged only when its own hook fires; creating one costs that interval at once.
int CreateCoroutine(lua_State* L)
{
    Charge(L, COROUTINE_COST);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// coroutine.resume through the library's own (upvalue 1): nothing resumes once the budget is
// spent, and a coroutine that spent it fails its resumer too.
int ResumeCoroutine(lua_State* L)
{
    if (budgetSpent)
        RaiseBudgetSpent(L);
    lua_State* thread = lua_tothread(L, 1);
    int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (thread)
        SetRunning(thread);
    int status = lua_pcall(L, count, LUA_MULTRET, 0);
    SetRunning(L);
    if (budgetSpent)
        RaiseBudgetSpent(L);
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

// The function coroutine.wrap returns: resume (upvalue 1) of its coroutine (upvalue 2), raising
// the coroutine's error as the library's does.
int ResumeWrapped(lua_State* L)
{
    int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_insert(L, 1);
    lua_call(L, count + 1, LUA_MULTRET);
    if (!lua_toboolean(L, 1)) {
        lua_settop(L, 2);
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }
    return lua_gettop(L) - 1;
}

// coroutine.wrap on the charged create (upvalue 1) and resume (upvalue 2).
int WrapCoroutine(lua_State* L)
{
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_pushcclosure(L, ResumeWrapped, 2);
    return 1;
}

void InstallCoroutines(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_COLIBNAME);
    lua_getfield(L, -1, "create");
    lua_pushcclosure(L, CreateCoroutine, 1);
    lua_getfield(L, -2, "resume");
    lua_pushcclosure(L, ResumeCoroutine, 1);
    lua_pushvalue(L, -2);
    lua_setfield(L, -4, "create");
    lua_pushvalue(L, -1);
    lua_setfield(L, -4, "resume");
    lua_pushcclosure(L, WrapCoroutine, 2);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
}

// string.rep in the script's budget: an empty piece or a count below 1 gives "" at once (the
// library would loop up to 2^31 times appending nothing), a result beyond the heap limit is refused
// before anything is copied, and every piece copied is charged.
int Repeat(lua_State* L)
{
    size_t length = 0;
    const char* piece = luaL_checklstring(L, 1, &length);
    lua_Number count = luaL_checknumber(L, 2);
    if (length == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    if (count * length > BLOCK_LIMIT)
        return luaL_error(L, "string.rep: result too large");
    size_t pieces = static_cast<size_t>(count);
    Charge(L, static_cast<long>((pieces + pieces * length) / 8));
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (size_t i = 0; i < pieces; ++i)
        luaL_addlstring(&buffer, piece, length);
    luaL_pushresult(&buffer);
    return 1;
}

// table.sort as a heap sort whose comparisons are charged: the library's quicksort compares in C
// where no budget sees it, and crafted orders drive it quadratic.
bool SortLess(lua_State* L, int i, int j)
{
    Charge(L, COMPARE_COST);
    if (lua_isnil(L, 2)) {
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, j);
        bool less = lua_lessthan(L, -2, -1) != 0;
        lua_pop(L, 2);
        return less;
    }
    lua_pushvalue(L, 2);
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, j);
    lua_call(L, 2, 1);
    bool less = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return less;
}

void SortSwap(lua_State* L, int i, int j)
{
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, j);
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

void SiftDown(lua_State* L, int root, int count)
{
    for (;;) {
        int child = 2 * root;
        if (child > count)
            return;
        if (child < count && SortLess(L, child, child + 1))
            child += 1;
        if (!SortLess(L, root, child))
            return;
        SortSwap(L, root, child);
        root = child;
    }
}

int Sort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    int count = luaL_getn(L, 1);
    if (!lua_isnoneornil(L, 2))
        luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    luaL_checkstack(L, 8, "table.sort");
    for (int root = count / 2; root >= 1; --root)
        SiftDown(L, root, count);
    for (int last = count; last > 1; --last) {
        SortSwap(L, 1, last);
        SiftDown(L, 1, last - 1);
    }
    return 0;
}

// A library function called through this closure is charged for its arguments and for the strings
// and tables among them, whose length bounds the work it does in C (string.upper reads and writes
// every byte, table.insert moves the elements after its position, table.concat visits every
// element, select copies the values it is handed).
int ChargedLibraryCall(lua_State* L)
{
    int count = lua_gettop(L);
    long units = static_cast<long>(lua_tonumber(L, lua_upvalueindex(2))) + count;
    for (int i = 1; i <= count; ++i) {
        int type = lua_type(L, i);
        if (type == LUA_TSTRING)
            units += static_cast<long>(lua_objlen(L, i) / ARG_BYTES_PER_UNIT);
        else if (type == LUA_TTABLE)
            units += static_cast<long>(lua_objlen(L, i));
    }
    Charge(L, units);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps every function of the global table `library` ("" for the globals themselves) named in
// `names` in ChargedLibraryCall, each call costing `cost` besides its arguments.
void ChargeLibrary(lua_State* L, const char* library, const char* const* names, long cost)
{
    if (*library)
        lua_getfield(L, LUA_GLOBALSINDEX, library);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (; *names; ++names) {
        lua_getfield(L, -1, *names);
        lua_pushnumber(L, cost);
        lua_pushcclosure(L, ChargedLibraryCall, 2);
        lua_setfield(L, -2, *names);
    }
    lua_pop(L, 1);
}

// math.random with Lua's ranges, from the script's own generator: no arguments [0, 1), (m) the
// integers 1..m, (m, n) the integers m..n.
int Random(lua_State* L)
{
    double r = scriptRandom.NextRes53();
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        return 1;
    case 1: {
        double upper = luaL_checknumber(L, 1);
        luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(L, floor(r * floor(upper)) + 1);
        return 1;
    }
    case 2: {
        double lower = floor(luaL_checknumber(L, 1));
        double upper = floor(luaL_checknumber(L, 2));
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        lua_pushnumber(L, floor(r * (upper - lower + 1)) + lower);
        return 1;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

int RandomSeed(lua_State* L)
{
    scriptRandom.Seed(static_cast<uint32_t>(ToInt(luaL_checknumber(L, 1))));
    return 0;
}

// print goes where failures go, as one line "file:line: print: values" (spaced) of about PRINT_SIZE
// bytes, and only while someone reads them: otherwise it does nothing. The values are converted by
// the script's own tostring, charged like the library's work; the error sink limits the rate.
int Print(lua_State* L)
{
    if (!Reporting())
        return 0;
    int count = lua_gettop(L);
    // A plain buffer: an error raised below unwinds past this frame without destructors.
    char line[PRINT_PLACE_SIZE + PRINT_SIZE];
    size_t used = 0;
    lua_Debug where;
    if (lua_getstack(L, 1, &where) && lua_getinfo(L, "Sl", &where) && where.currentline > 0)
        used = std::min<size_t>(PRINT_PLACE_SIZE - 1,
                                snprintf(line, PRINT_PLACE_SIZE, "%s:%d: ", SourceName(where), where.currentline));
    size_t limit = used + PRINT_SIZE;
    used += snprintf(line + used, sizeof line - used, "print:");
    for (int i = 1; i <= count && used + 1 < limit; ++i) {
        lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (!text)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        Charge(L, LIBRARY_CALL_COST + static_cast<long>(length / ARG_BYTES_PER_UNIT));
        line[used++] = ' ';  // a tab would draw as a box on the overlay
        size_t taken = std::min(length, limit - 1 - used);
        memcpy(line + used, text, taken);
        used += taken;
        lua_pop(L, 1);
    }
    line[used] = '\0';
    if (errorSink.print)
        errorSink.print(line);
    else
        Report(line);
    return 0;
}

// collectgarbage("count") only: the other options would let a script stop or steer the collector.
int CountGarbage(lua_State* L)
{
    const char* option = luaL_optstring(L, 1, "collect");
    if (strcmp(option, "count") != 0)
        return luaL_error(L, "collectgarbage: only \"count\" is available");
    lua_pushnumber(L, lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0);
    return 1;
}

// xpcall whose handler runs once the failed call has unwound. The interpreter would run it at the
// point of the error, which for an error from the budget hook is inside the hook, where no hook
// fires: a looping handler could never be stopped.
int HandledCall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);  // handler, function
    if (lua_pcall(L, 0, LUA_MULTRET, 0) == 0) {
        lua_pushboolean(L, 1);
        lua_replace(L, 1);
        return lua_gettop(L);
    }
    lua_pcall(L, 1, 1, 0);  // the handler's result, or its own error value
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

void RemoveGlobal(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// Replaces the global table `library` by one holding only `keep` of its functions.
void TrimLibrary(lua_State* L, const char* library, const char* const* keep)
{
    lua_getfield(L, LUA_GLOBALSINDEX, library);
    lua_newtable(L);
    for (; *keep; ++keep) {
        lua_getfield(L, -2, *keep);
        lua_setfield(L, -2, *keep);
    }
    lua_setfield(L, LUA_GLOBALSINDEX, library);
    lua_pop(L, 1);
}

// The scripts' clocks run on the game's frames, so that a game and its replay see the same values:
// os.clock() is the seconds played, os.time() the game's start plus those seconds, and os.date and
// os.time with a date table work in UTC, whatever the machine's time zone.
int64_t ScriptNow()
{
    return clockStart + FramesPlayed() / 60;
}

int ScriptClock(lua_State* L)
{
    lua_pushnumber(L, FramesPlayed() / 60.0);
    return 1;
}

int DateField(lua_State* L, const char* key, int fallback)
{
    lua_getfield(L, 1, key);
    int value = fallback;
    if (lua_isnumber(L, -1))
        value = ToInt(lua_tonumber(L, -1));
    else if (fallback < 0)
        return luaL_error(L, "field '%s' missing in date table", key);
    lua_pop(L, 1);
    return value;
}

int ScriptTime(lua_State* L)
{
    if (lua_isnoneornil(L, 1)) {
        lua_pushnumber(L, static_cast<double>(ScriptNow()));
        return 1;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    // Fields far out of range would overflow inside timegm: they are clamped to a few thousand years.
    auto clamp = [](int v, int limit) { return v < -limit ? -limit : v > limit ? limit : v; };
    struct tm date = {};
    date.tm_sec = clamp(DateField(L, "sec", 0), 1 << 20);
    date.tm_min = clamp(DateField(L, "min", 0), 1 << 20);
    date.tm_hour = clamp(DateField(L, "hour", 12), 1 << 20);
    date.tm_mday = clamp(DateField(L, "day", -1), 1 << 20);
    date.tm_mon = clamp(DateField(L, "month", -1), 1 << 16) - 1;
    date.tm_year = clamp(DateField(L, "year", -1), 10000) - 1900;
    time_t value = timegm(&date);
    if (value == static_cast<time_t>(-1))
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<double>(value));
    return 1;
}

// os.date through the library's own, always in UTC ("!"), at the game's time unless one is given.
int ScriptDate(lua_State* L)
{
    size_t length = 0;
    const char* format = luaL_optlstring(L, 1, "%c", &length);
    if (length > DATE_FORMAT_LIMIT)
        return luaL_error(L, "os.date: format longer than %d bytes", static_cast<int>(DATE_FORMAT_LIMIT));
    if (*format == '!')
        format++;
    double when = luaL_optnumber(L, 2, static_cast<double>(ScriptNow()));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushfstring(L, "!%s", format);
    lua_pushnumber(L, when);
    lua_call(L, 2, 1);
    return 1;
}

void InstallClocks(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_OSLIBNAME);
    lua_pushcfunction(L, ScriptClock);
    lua_setfield(L, -2, "clock");
    lua_pushcfunction(L, ScriptTime);
    lua_setfield(L, -2, "time");
    lua_getfield(L, -1, "date");
    lua_pushcclosure(L, ScriptDate, 1);
    lua_setfield(L, -2, "date");
    lua_pop(L, 1);
}

int OpenLibraries(lua_State* L)
{
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_OSLIBNAME, luaopen_os},
    };
    for (const luaL_Reg& library : libraries) {
        lua_pushcfunction(L, library.func);
        lua_pushstring(L, library.name);
        lua_call(L, 1, 0);
    }
    // Loading code from files or strings and swapping environments would get round everything
    // here; newproxy would allow finalizers, which run outside the instruction budget.
    static const char* const removed[] = {"dofile",  "loadfile", "load",     "loadstring",
                                          "getfenv", "setfenv",  "newproxy", nullptr};
    for (const char* const* name = removed; *name; ++name)
        RemoveGlobal(L, *name);
    lua_register(L, "collectgarbage", CountGarbage);
    lua_register(L, "xpcall", HandledCall);
    InstallCoroutines(L);
    static const char* const osKept[] = {"clock", "time", "date", "difftime", nullptr};
    TrimLibrary(L, LUA_OSLIBNAME, osKept);
    InstallClocks(L);
    // The library's pattern functions backtrack inside C, where the instruction budget cannot stop
    // them: a hostile pattern could freeze the game for hours. Ours charge every step instead.
    static const char* const stringKept[] = {"byte", "char",    "format", "len",   "lower",
                                             "rep",  "reverse", "sub",    "upper", nullptr};
    TrimLibrary(L, LUA_STRLIBNAME, stringKept);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    AddPatternFunctions(L, Charge);
    lua_pop(L, 1);

    // Library work in C counts against the budget.
    static const char* const stringCharged[] = {"byte",    "char", "format", "len",  "lower",
                                                "reverse", "sub",  "upper",  nullptr};
    ChargeLibrary(L, LUA_STRLIBNAME, stringCharged, LIBRARY_CALL_COST);
    static const char* const tableCharged[] = {"concat", "foreach", "foreachi", "getn",
                                               "insert", "remove",  "setn",     nullptr};
    ChargeLibrary(L, LUA_TABLIBNAME, tableCharged, LIBRARY_CALL_COST);
    static const char* const osCharged[] = {"clock", "time", "date", "difftime", nullptr};
    ChargeLibrary(L, LUA_OSLIBNAME, osCharged, CLOCK_CALL_COST);
    static const char* const baseCharged[] = {"tostring", "tonumber", "unpack", "select", nullptr};
    ChargeLibrary(L, "", baseCharged, LIBRARY_CALL_COST);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    lua_pushcfunction(L, Repeat);
    lua_setfield(L, -2, "rep");
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
    lua_pushcfunction(L, Sort);
    lua_setfield(L, -2, "sort");
    lua_pushnil(L);  // scans the whole table in C and has no length to charge by
    lua_setfield(L, -2, "maxn");
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_MATHLIBNAME);
    lua_pushcfunction(L, Random);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, RandomSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
    lua_register(L, "print", Print);

    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
    return 0;
}

// The name a script file goes by in Lua's messages. Lua keeps at most LUA_IDSIZE - 1 characters of
// it and cuts a longer one from the front ("...ge/enemy.lua"); a path that long is named by its
// folder and file instead, which an author still recognises.
std::string ChunkName(const std::string& hostPath)
{
    const size_t kept = LUA_IDSIZE - 2;  // without the '@' and the terminating zero
    if (hostPath.size() <= kept)
        return hostPath;
    size_t file = hostPath.rfind('/');
    size_t folder = file == std::string::npos || file == 0 ? std::string::npos : hostPath.rfind('/', file - 1);
    std::string named = folder == std::string::npos ? hostPath : hostPath.substr(folder + 1);
    return named.size() <= kept || file == std::string::npos ? named : hostPath.substr(file + 1);
}

// Reads and compiles a script file; precompiled chunks are refused. 0 on success with the chunk
// on the stack, else non-zero with nothing pushed.
int LoadScriptFile(lua_State* L, const char* path)
{
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return -1;
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);

    // A first line starting with '#' is skipped, as the stand-alone interpreter does; its line
    // feed stays so that line numbers in messages still match.
    size_t start = 0;
    if (!text.empty() && text[0] == '#') {
        start = text.find('\n');
        if (start == std::string::npos)
            start = text.size();
    }
    std::string hostPath = HJKHostPath(path);
    if (start < text.size() && text[start] == LUA_SIGNATURE[0]) {
        Report((hostPath + ": precompiled chunks are refused").c_str());
        return -1;
    }
    std::string chunkName = "@" + ChunkName(hostPath);
    if (luaL_loadbuffer(L, text.data() + start, text.size() - start, chunkName.c_str()) != 0) {
        Report(ErrorText(L));
        lua_pop(L, 1);
        return -1;
    }
    return 0;
}

// Loads and runs one script file; definitions made before a run-time error stay. 1 when the file
// cannot be opened.
int RunScriptFile(lua_State* L, const char* path)
{
    FILE* probe = HJKOpenFile(path, "rb");
    if (!probe)
        return 1;
    fclose(probe);
    if (LoadScriptFile(L, path) != 0)
        return -1;
    long spent = 0;
    return BudgetedCall(L, 0, LUA_MULTRET, LOAD_BUDGET, cpuClock->Now(), LOAD_TIME_LIMIT, nullptr, &spent) == 0 ? 0
                                                                                                                : -1;
}

void CloseSandbox(lua_State* L)
{
    void* heap = nullptr;
    lua_getallocf(L, &heap);
    lua_close(L);
    delete static_cast<ScriptHeap*>(heap);
}

// A fresh sandboxed interpreter with a heap of its own, or null.
lua_State* NewSandbox()
{
    ScriptHeap* heap = new ScriptHeap;
    lua_State* L = lua_newstate(ScriptAlloc, heap);
    if (!L) {
        delete heap;
        return nullptr;
    }
    if (lua_cpcall(L, OpenLibraries, nullptr) != 0) {
        CloseSandbox(L);
        return nullptr;
    }
    return L;
}

// Fetches the global named by argument 1 and calls it with arguments 2 and 3. Running inside the
// protected call keeps errors from the lookup itself (a metatable on the globals, no memory) from
// reaching the unprotected side.
int CallNamedFunction(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, static_cast<const char*>(lua_touserdata(L, 1)));
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

// Registry references of CallNamedFunction and of the names in scriptFunctionNames, made once per
// interpreter so that calls allocate nothing and format no names.
int callNamedRef = LUA_NOREF;
int nameRefs[SCRIPT_FUNCTION_COUNT];

// Says once for the loaded stage why the rest of a frame's calls are skipped: the stage script `why`.
void SaySkipped(bool* said, const char* why, const char* report)
{
    if (*said)
        return;
    *said = true;
    GameLog(HJK_LOG_LIB_ERROR, "LoadScript", "the stage script %s; calls are skipped for the rest of such frames", why);
    if (Reporting())
        Report(report);
}

// Calls the global `name` (its registry reference `nameRef`, or LUA_NOREF) with (index, age).
void CallScriptFunction(const char* name, int nameRef, int index, int age)
{
    if (!scriptState)
        return;
    // Once the frame's budget is spent the remaining calls of the frame are skipped: the enemies go
    // on with the values they have.
    if (frameBudget <= 0) {
        SaySkipped(&frameOverrunLogged, "spends its whole frame budget",
                   "the frame's script time is spent: the rest of the frame's calls are skipped");
        return;
    }
    if (frameTimeSpent) {
        SaySkipped(&frameTimeLogged, "runs past its frame's time limit",
                   "the frame's time limit is spent: the rest of the frame's calls are skipped");
        return;
    }
    if (!frameClockStarted) {
        frameClockStarted = true;
        frameStart = cpuClock->Now();
    }
    lua_State* L = scriptState;
    long budget = std::min<long>(CALL_BUDGET, frameBudget);
    long spent = 0;
    if (nameRef != LUA_NOREF) {
        // A global that is there is what the lookup through the globals' metamethods would give, and
        // a raw lookup neither fails nor allocates, so it is called directly.
        lua_rawgeti(L, LUA_REGISTRYINDEX, nameRef);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            lua_pushnumber(L, index);
            lua_pushnumber(L, age);
            BudgetedCall(L, 2, 0, budget, frameStart, FRAME_TIME_LIMIT, name, &spent);
            frameBudget -= spent;
            frameTimeSpent = timeSpent;
            return;
        }
        lua_pop(L, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, callNamedRef);
    lua_pushlightuserdata(L, const_cast<char*>(name));
    lua_pushnumber(L, index);
    lua_pushnumber(L, age);
    BudgetedCall(L, 3, 0, budget, frameStart, FRAME_TIME_LIMIT, name, &spent);
    frameBudget -= spent;
    frameTimeSpent = timeSpent;
}

// Calls "<prefix><number>"; `first` is the number's entry in scriptFunctionNames, `count` how many follow.
void CallNumberedFunction(const char* prefix, int first, int count, int number, int index, int age)
{
    if (number >= 0 && number < count) {
        CallScriptFunction(scriptFunctionNames[first + number], nameRefs[first + number], index, age);
        return;
    }
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "%s%d", prefix, number);
    CallScriptFunction(name, LUA_NOREF, index, age);
}

int PrepareCalls(lua_State* L)
{
    lua_pushcfunction(L, CallNamedFunction);
    callNamedRef = luaL_ref(L, LUA_REGISTRYINDEX);
    for (int i = 0; i < SCRIPT_FUNCTION_COUNT; ++i) {
        lua_pushstring(L, scriptFunctionNames[i]);
        nameRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return 0;
}

}  // namespace

const char* const scriptFunctionNames[SCRIPT_FUNCTION_COUNT] = {"Enemy0", "Enemy1", "Enemy2", "Enemy3",
                                                                "Boss0",  "Boss1",  "Boss2"};

int TryScriptFile(const char* path, bool defined[SCRIPT_FUNCTION_COUNT], const ScriptErrorSink& sink)
{
    std::fill(defined, defined + SCRIPT_FUNCTION_COUNT, false);
    ScriptErrorSink kept = errorSink;
    errorSink = sink;
    lua_State* L = NewSandbox();
    if (!L) {
        Report("no memory for a script interpreter");
        errorSink = kept;
        return -1;
    }
    int status = RunScriptFile(L, path);
    for (int i = 0; i < SCRIPT_FUNCTION_COUNT; ++i) {
        lua_getfield(L, LUA_GLOBALSINDEX, scriptFunctionNames[i]);
        defined[i] = lua_isfunction(L, -1);
        lua_pop(L, 1);
    }
    CloseSandbox(L);
    errorSink = kept;
    return status;
}

void CloseScript()
{
    if (!scriptState)
        return;
    CloseSandbox(scriptState);
    scriptState = nullptr;
    callNamedRef = LUA_NOREF;
    std::fill(nameRefs, nameRefs + SCRIPT_FUNCTION_COUNT, LUA_NOREF);
}

void SetScriptSeed(uint32_t seed)
{
    scriptSeed = seed;
}

void SetScriptClock(const int32_t* frames, int64_t startTime)
{
    clockFrames = frames;
    clockStart = startTime;
}

void SetScriptCpuClock(IScriptCpuClock* clock)
{
    cpuClock = clock ? clock : &threadCpuClock;
}

void BeginScriptFrame()
{
    frameBudget = FRAME_BUDGET;
    frameClockStarted = false;
    frameTimeSpent = false;
}

void OpenScript(const char* path, const char* fallback, lua_CFunction registerFunctions, const ScriptErrorSink& sink)
{
    CloseScript();
    errorSink = sink;
    scriptRandom.Seed(scriptSeed);
    BeginScriptFrame();
    frameOverrunLogged = false;
    frameTimeLogged = false;
    lua_State* L = NewSandbox();
    if (!L)
        return;
    if (lua_cpcall(L, PrepareCalls, nullptr) != 0) {
        CloseSandbox(L);
        return;
    }

    int status = RunScriptFile(L, path);
    if (status != 0) {
        if (Reporting()) {
            std::string said = HJKHostPath(path) + (status == 1 ? ": cannot be opened" : ": failed") + "; " + fallback +
                               " runs instead";
            Report(said.c_str());
        }
        RunScriptFile(L, fallback);
    }

    // Registered only now: the scripts' top level cannot reach the game.
    if (lua_cpcall(L, registerFunctions, nullptr) != 0) {
        CloseSandbox(L);
        return;
    }
    scriptState = L;
}

void CallEnemyScript(int kind, int index, int age)
{
    CallNumberedFunction("Enemy", 0, 4, kind, index, age);
}

void CallBossScript(int section, int index, int age)
{
    CallNumberedFunction("Boss", 4, 3, section, index, age);
}
