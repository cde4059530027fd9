// The functions a stage's enemy script calls, over the world's tables (ScriptWorld.h), and the
// script's place in the world: where its file is and where its failures go.

#include "content/Numbers.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "world/Script.h"
#include "world/ScriptWorld.h"

#include <lua.hpp>

#include <cmath>

namespace {

// Bounds the index in EnemyArg; it has to agree with the 0..127 that GetScriptEnemyFields accepts.
enum { ENEMY_COUNT = 128 };

// Shared by LoadScript and TryScriptFile, so failures from either path end at the same handler.
const ScriptErrorSink kStageErrors = {HasStageErrorHandler, ReportStageError};

// A number argument truncated toward zero, saturated to int32 (NaN reads as 0).
int32_t IntArg(lua_State* L, int arg)
{
    return ToInt(lua_tonumber(L, arg));
}

// The enemy named by argument 1, or false when the index is outside the table.
bool EnemyArg(lua_State* L, ScriptEnemyFields* enemy)
{
    double value = lua_tonumber(L, 1);
    // The lower bound is -1 because the cast below truncates toward zero: -0.5 becomes slot 0 and
    // 127.9 slot 127, while -1 and 128 are refused. NaN fails the comparison and so never reaches
    // the cast. An argument that is not a number reads as 0 and names slot 0.
    if (!(value > -1.0 && value < ENEMY_COUNT))
        return false;
    GetScriptEnemyFields(static_cast<int>(value), enemy);
    return true;
}

// The returned 1 tells Lua how many results are on the stack, so getters can return this call
// directly.
int PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
    return 1;
}

// NaN passes both tests and is returned unchanged.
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
    // An index outside the table gives the script 0 rather than a Lua error.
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
        // The third argument is a factor on the kind's own shot speed: 0.5 fires at half of it.
        SpawnEnemyShot(ToInt(*e.x), ToInt(*e.y), lua_tonumber(L, 2), EnemyShotSpeed(*e.kind) * lua_tonumber(L, 3));
    }
    return 0;
}

int SetEnemy(lua_State* L)
{
    int32_t kind = IntArg(L, 3);
    // A negative kind spawns nothing. The final false is countsForItems, the flag DropItemFor
    // tests before it adds to the item meter.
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
    // The result is in radians despite the name; y grows downward, so a ship straight below the
    // enemy gives about 1.57.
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
    // The answer is a number, and Lua treats 0 as true, so a script must compare it with 0.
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
    // Life is given in tenths of the kind's full life: 50 left of 200 reads as 2.5. Multiplying by
    // 10.0 first keeps the arithmetic in doubles.
    return PushNumber(L, EnemyArg(L, &e) ? *e.life * 10.0 / EnemyLife(*e.kind) : 0.0);
}

int GetStage(lua_State* L)
{
    // This is the section reached by scrolling, 0 to 2, not the stage number.
    return PushNumber(L, StageSection());
}

}  // namespace

int RegisterScriptFunctions(lua_State* L)
{
    // Scripts look these names up as globals, so renaming an entry breaks the scripts that call
    // it.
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
        // Pops the name and the closure pushed above, leaving the stack as it was before each
        // entry.
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    return 0;
}

void LoadScript(int stage)
{
    OpenScript(StageFilePath(stage, "enemy.lua").c_str(), "data\\enemy.lua", RegisterScriptFunctions, kStageErrors);
}

int TryScriptFile(const char* path, bool defined[SCRIPT_FUNCTION_COUNT])
{
    // The fourth argument selects the sandbox's overload, so this does not call itself.
    return TryScriptFile(path, defined, kStageErrors);
}
