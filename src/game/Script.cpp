#include "game/Script.h"

#include "app/HJKFile.h"
#include "game/ScriptWorld.h"
#include "content/Settings.h"
#include "game/World.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Stage folders are content that players swap, so a script is untrusted: it gets only the
// libraries it needs to steer enemies, source text only, a bounded heap and an instruction budget
// for every call the game makes into it.

namespace {

enum {
    ENEMY_COUNT = 128,
    HOOK_INTERVAL = 1000,          // instructions between budget checks
    LOAD_BUDGET = 10000000,        // the file's top-level run
    CALL_BUDGET = 250000,          // one Enemy%d / Boss%d call: hundreds of times a real one
    NAME_SIZE = 32,
    PATH_SIZE = 64,
};

const size_t MEMORY_LIMIT = 32u << 20;

lua_State* scriptState = nullptr;

// Bytes the interpreter holds; the allocator refuses growth beyond MEMORY_LIMIT.
size_t scriptMemory = 0;

// Instructions the running call may still execute.
long scriptBudget = 0;

void* ScriptAlloc(void*, void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0) {
        free(block);
        scriptMemory -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && scriptMemory - oldSize + newSize > MEMORY_LIMIT)
        return nullptr;
    void* moved = realloc(block, newSize);
    if (!moved && newSize > oldSize)
        return nullptr;
    scriptMemory = scriptMemory - oldSize + newSize;
    // The interpreter relies on shrinking never failing: a shrink realloc refused keeps the block.
    return moved ? moved : block;
}

// Once the budget is spent the hook fires on every instruction, so that a script which catches
// the error with pcall fails again at once instead of going on.
void BudgetHook(lua_State* L, lua_Debug*)
{
    scriptBudget -= lua_gethookcount(L);
    if (scriptBudget > 0)
        return;
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "instruction budget spent");
}

// Protected call of the function below `argCount` arguments, bounded by `budget` instructions.
// Leaves the stack as it was before the function was pushed.
int BudgetedCall(lua_State* L, int argCount, long budget)
{
    int base = lua_gettop(L) - argCount - 1;
    scriptBudget = budget;
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, HOOK_INTERVAL);
    int status = lua_pcall(L, argCount, LUA_MULTRET, 0);
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, base);
    return status;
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
    static const char* const osKept[] = {"clock", "time", "date", "difftime", nullptr};
    TrimLibrary(L, LUA_OSLIBNAME, osKept);
    // Pattern matching backtracks inside C, where the instruction budget cannot stop it: a hostile
    // pattern could freeze the game for hours. Strings keep every other operation, also as methods.
    static const char* const stringKept[] = {"byte", "char", "format", "len", "lower", "rep",
                                             "reverse", "sub", "upper", nullptr};
    TrimLibrary(L, LUA_STRLIBNAME, stringKept);
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
    return 0;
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
    if (start < text.size() && text[start] == LUA_SIGNATURE[0])
        return -1;
    std::string chunkName = "@" + HJKHostPath(path);
    if (luaL_loadbuffer(L, text.data() + start, text.size() - start, chunkName.c_str()) != 0) {
        lua_pop(L, 1);
        return -1;
    }
    return 0;
}

// Loads and runs one script file; definitions made before a run-time error stay.
int RunScriptFile(lua_State* L, const char* path)
{
    if (LoadScriptFile(L, path) != 0)
        return -1;
    return BudgetedCall(L, 0, LOAD_BUDGET) == 0 ? 0 : -1;
}

// --- The functions scripts call -----------------------------------------------------------------

// A number argument truncated toward zero, saturated to int32 (NaN reads as 0).
int32_t IntArg(lua_State* L, int arg)
{
    return ToInt(lua_tonumber(L, arg));
}

// The enemy named by argument 1, or false when the index is outside the table.
bool EnemyArg(lua_State* L, ScriptEnemyFields* enemy)
{
    double value = lua_tonumber(L, 1);
    if (!(value > -1.0 && value < ENEMY_COUNT))
        return false;
    GetScriptEnemyFields(static_cast<int>(value), enemy);
    return true;
}

int PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
    return 1;
}

double LimitSpeed(double value)
{
    if (value > 30.0)
        return 30.0;
    if (value < -30.0)
        return -30.0;
    return value;
}

// GetEnemyX, GetEnemyY, GetSpeedX, GetSpeedY.
template <double* ScriptEnemyFields::*field>
int GetEnemyField(lua_State* L)
{
    ScriptEnemyFields e;
    return PushNumber(L, EnemyArg(L, &e) ? *(e.*field) : 0.0);
}

// SetEnemyX, SetEnemyY (no limit), SetSpeedX, SetSpeedY (limited to -30..30).
template <double* ScriptEnemyFields::*field, bool isSpeed>
int SetEnemyField(lua_State* L)
{
    ScriptEnemyFields e;
    if (EnemyArg(L, &e)) {
        double value = lua_tonumber(L, 2);
        *(e.*field) = isSpeed ? LimitSpeed(value) : value;
    }
    return 0;
}

// GetShotInterval, GetSpeed: a parameter lookup for the enemy's kind.
template <double (*lookup)(int kind)>
int GetKindValue(lua_State* L)
{
    ScriptEnemyFields e;
    return PushNumber(L, EnemyArg(L, &e) ? lookup(*e.kind) : 0.0);
}

int SetShot(lua_State* L)
{
    ScriptEnemyFields e;
    if (EnemyArg(L, &e)) {
        SpawnEnemyShot(ToInt(*e.x), ToInt(*e.y), lua_tonumber(L, 2),
                       EnemyShotSpeed(*e.kind) * lua_tonumber(L, 3));
    }
    return 0;
}

int SetEnemy(lua_State* L)
{
    int32_t kind = IntArg(L, 3);
    if (kind >= 0)
        SpawnEnemy(IntArg(L, 1), IntArg(L, 2), kind, 0, false);
    return 0;
}

int GetPlayerX(lua_State* L)
{
    return PushNumber(L, shipX);
}

int GetPlayerY(lua_State* L)
{
    return PushNumber(L, shipY);
}

int GetHomingDegree(lua_State* L)
{
    ScriptEnemyFields e;
    return PushNumber(L, EnemyArg(L, &e) ? atan2(shipY - *e.y, shipX - *e.x) : 0.0);
}

int GetStageSpeed(lua_State* L)
{
    return PushNumber(L, scrollSpeed);
}

int CheckGroundHit(lua_State* L)
{
    ScriptEnemyFields e;
    bool ground = EnemyArg(L, &e) && IsGround(ToInt(*e.x), ToInt(*e.y));
    return PushNumber(L, ground ? 1.0 : 0.0);
}

int SetParam(lua_State* L)
{
    ScriptEnemyFields e;
    if (EnemyArg(L, &e))
        *e.param = IntArg(L, 2);
    return 0;
}

int GetParam(lua_State* L)
{
    ScriptEnemyFields e;
    return PushNumber(L, EnemyArg(L, &e) ? *e.param : 0.0);
}

int GetLife(lua_State* L)
{
    ScriptEnemyFields e;
    return PushNumber(L, EnemyArg(L, &e) ? *e.life * 10.0 / EnemyLife(*e.kind) : 0.0);
}

int GetStage(lua_State* L)
{
    return PushNumber(L, StageSection());
}

int RegisterFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"GetShotInterval", GetKindValue<EnemyShotInterval>},
        {"SetShot", SetShot},
        {"SetEnemy", SetEnemy},
        {"GetEnemyX", GetEnemyField<&ScriptEnemyFields::x>},
        {"GetEnemyY", GetEnemyField<&ScriptEnemyFields::y>},
        {"GetSpeedX", GetEnemyField<&ScriptEnemyFields::speedX>},
        {"GetSpeedY", GetEnemyField<&ScriptEnemyFields::speedY>},
        {"GetPlayerX", GetPlayerX},
        {"GetPlayerY", GetPlayerY},
        {"GetHomingDegree", GetHomingDegree},
        {"SetSpeedX", SetEnemyField<&ScriptEnemyFields::speedX, true>},
        {"SetSpeedY", SetEnemyField<&ScriptEnemyFields::speedY, true>},
        {"SetEnemyX", SetEnemyField<&ScriptEnemyFields::x, false>},
        {"SetEnemyY", SetEnemyField<&ScriptEnemyFields::y, false>},
        {"GetSpeed", GetKindValue<EnemySpeed>},
        {"GetStageSpeed", GetStageSpeed},
        {"CheckGroundHit", CheckGroundHit},
        {"SetParam", SetParam},
        {"GetParam", GetParam},
        {"GetLife", GetLife},
        {"GetStage", GetStage},
    };
    // Raw sets: a metatable the script put on its globals gets no say.
    for (const luaL_Reg& function : functions) {
        lua_pushstring(L, function.name);
        lua_pushcclosure(L, function.func, 0);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    return 0;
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

// Registry reference of CallNamedFunction, pushed once per interpreter so calls allocate nothing.
int callNamedRef = LUA_NOREF;

void CallScriptFunction(const char* format, int number, int index, int age)
{
    if (!scriptState)
        return;
    char name[NAME_SIZE];
    snprintf(name, sizeof name, format, number);
    lua_rawgeti(scriptState, LUA_REGISTRYINDEX, callNamedRef);
    lua_pushlightuserdata(scriptState, name);
    lua_pushnumber(scriptState, index);
    lua_pushnumber(scriptState, age);
    BudgetedCall(scriptState, 3, CALL_BUDGET);
}

int PrepareCalls(lua_State* L)
{
    lua_pushcfunction(L, CallNamedFunction);
    callNamedRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

}  // namespace

void CloseScript()
{
    if (!scriptState)
        return;
    lua_close(scriptState);
    scriptState = nullptr;
    callNamedRef = LUA_NOREF;
}

void LoadScript(int stage)
{
    CloseScript();
    lua_State* L = lua_newstate(ScriptAlloc, nullptr);
    if (!L)
        return;
    if (lua_cpcall(L, OpenLibraries, nullptr) != 0 || lua_cpcall(L, PrepareCalls, nullptr) != 0) {
        lua_close(L);
        return;
    }

    char path[PATH_SIZE];
    if (stage < 0)
        snprintf(path, sizeof path, "stage_edit\\enemy.lua");
    else
        snprintf(path, sizeof path, "data\\stage\\stage%02d\\enemy.lua", stage);
    if (RunScriptFile(L, path) != 0)
        RunScriptFile(L, "data\\enemy.lua");

    // Registered only now: the scripts' top level cannot reach the game.
    if (lua_cpcall(L, RegisterFunctions, nullptr) != 0) {
        lua_close(L);
        return;
    }
    scriptState = L;
}

void CallEnemyScript(int kind, int index, int age)
{
    CallScriptFunction("Enemy%d", kind, index, age);
}

void CallBossScript(int section, int index, int age)
{
    CallScriptFunction("Boss%d", section, index, age);
}
