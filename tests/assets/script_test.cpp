// The enemy scripts load the way the game loads them (run first, the game's functions registered
// afterwards) and use those functions: every entry point runs without an error through all
// sections and life levels, and the patterns change with GetStage and GetLife.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "ContentPaths.h"

#include <cmath>
#include <map>
#include <string>

namespace {

// What the stand-in game answers and what the script asked of it.
struct FakeWorld {
    // GetStage, GetLife and CheckGroundHit answer with these three; the tests change them between
    // frames to steer a script.
    int section = 0;
    int life = 100;
    int ground = 0;
    // Written by SetParam and read by GetParam. Reading a number the script never set inserts a 0
    // and answers 0.
    std::map<int, int> params;
    // Counts calls by function name, so the tests can ask how often a script used SetShot or
    // whether it used GetLife at all.
    std::map<std::string, int> calls;
};

// Lua calls Stub with nothing but its state, so the current world reaches it through this pointer.
// It must be set before a script function runs, because Stub dereferences it unchecked.
FakeWorld* world = nullptr;

// Lua numbers are floating point here; the cast drops the fraction, so 2.7 becomes 2. An argument
// that is missing or not a number counts as 0.
int Number(lua_State* L, int index)
{
    return static_cast<int>(lua_tonumber(L, index));
}

// Stands behind every name in kFunctions. The constructor of Script binds the name as upvalue 1,
// and Stub picks its answer by it. The positions agree with each other: with the enemy at (400,
// 240) and the player at (100, 200), GetHomingDegree gives atan2(-40, -300), about -3.01 radians.
int Stub(lua_State* L)
{
    std::string name = lua_tostring(L, lua_upvalueindex(1));
    // Counted before the answer is chosen, so functions that return nothing are counted as well.
    world->calls[name] += 1;
    double result;
    if (name == "GetShotInterval")
        result = 10;
    else if (name == "GetEnemyX")
        result = 400;
    else if (name == "GetEnemyY")
        result = 240;
    else if (name == "GetSpeedX")
        result = -2;
    else if (name == "GetSpeedY")
        result = 0;
    else if (name == "GetPlayerX")
        result = 100;
    else if (name == "GetPlayerY")
        result = 200;
    else if (name == "GetHomingDegree")
        result = std::atan2(200.0 - 240.0, 100.0 - 400.0);
    else if (name == "GetSpeed")
        result = 2;
    else if (name == "GetStageSpeed")
        result = 1.5;
    else if (name == "CheckGroundHit")
        result = world->ground;
    else if (name == "GetParam")
        result = world->params[Number(L, 1)];
    else if (name == "GetLife")
        result = world->life;
    else if (name == "GetStage")
        result = world->section;
    else {
        // SetParam is the one setter with an effect; the others are only counted, so moving an
        // enemy does not change what GetEnemyX answers.
        if (name == "SetParam")
            world->params[Number(L, 1)] = Number(L, 2);
        return 0;
    }
    lua_pushnumber(L, result);
    return 1;
}

// A function called by a script but absent here would be a nil global, and the call would come
// back as an error. A new name that has to return a value also needs a branch in Stub, or the
// script receives nothing.
const char* const kFunctions[] = {
    "GetShotInterval", "SetShot",       "SetEnemy",        "GetEnemyX", "GetEnemyY", "GetSpeedX", "GetSpeedY",
    "GetPlayerX",      "GetPlayerY",    "GetHomingDegree", "SetSpeedX", "SetSpeedY", "SetEnemyX", "SetEnemyY",
    "GetSpeed",        "GetStageSpeed", "CheckGroundHit",  "SetParam",  "GetParam",  "GetLife",   "GetStage"};

class Script {
public:
    explicit Script(const std::string& path) : L(luaL_newstate())
    {
        luaL_openlibs(L);
        // The chunk runs before the game's functions exist, so a script that calls one of them at
        // its top level fails to load. If either step fails, its message is left on top of the
        // stack for the next lines to read.
        loaded = luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
        if (!loaded)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        // Drops the error message, already copied, or whatever values the chunk returned, since
        // LUA_MULTRET keeps them all.
        lua_settop(L, 0);
        for (const char* name : kFunctions) {
            // lua_pushcclosure takes this string off the stack as the upvalue, and lua_setfield
            // then takes the closure, so each round leaves the stack as it was. A global of the
            // same name defined by the script is replaced.
            lua_pushstring(L, name);
            lua_pushcclosure(L, Stub, 1);
            lua_setfield(L, LUA_GLOBALSINDEX, name);
        }
    }
    // The object owns the Lua state, and a copy would close it a second time; pass a Script by
    // reference, as ShotsFired does.
    ~Script() { lua_close(L); }

    bool Defines(const char* name)
    {
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        bool isFunction = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return isFunction;
    }

    // Calls name(id, age) as the game does; returns the error text, empty on success.
    std::string Call(const char* name, int id, int age)
    {
        // If the name is not defined this pushes nil, and lua_pcall reports the attempt to call it
        // as an ordinary error text.
        lua_getfield(L, LUA_GLOBALSINDEX, name);
        lua_pushnumber(L, id);
        lua_pushnumber(L, age);
        if (lua_pcall(L, 2, 0, 0) == 0)
            return "";
        // The text is copied before the pop, because Lua may free its string once it is off the
        // stack.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return text;
    }

    bool loaded;
    std::string error;

private:
    lua_State* L;
};

const char* const kEntryPoints[] = {"Enemy0", "Enemy1", "Enemy2", "Enemy3", "Boss0", "Boss1", "Boss2"};

// Runs one entry point over `ages` frames for enemy 5; returns the shots it fired.
int ShotsFired(Script& script, const char* name, int section, int life, int ages)
{
    // Parameters and call counts start afresh for each run, but the script's own Lua globals carry
    // over from earlier runs of the same Script.
    FakeWorld w;
    w.section = section;
    w.life = life;
    world = &w;
    int shots = 0;
    for (int age = 0; age < ages; ++age) {
        w.ground = age >= 20;  // the turret finds the ground after a short fall
        std::string error = script.Call(name, 5, age);
        EXPECT_EQ(error, "") << name << " section " << section << " life " << life << " age " << age;
        if (!error.empty())
            break;
    }
    // Counts SetShot calls, several in one frame included. After an error it holds the shots up to
    // that frame.
    shots = w.calls["SetShot"];
    // w ends with this function, so the pointer must not outlive it.
    world = nullptr;
    return shots;
}

// Stages from 0 up have numbered folders, so 3 gives data/stage/stage03/enemy.lua; -1 and -2
// select the two scripts outside them.
std::string ScriptPath(int stage)
{
    if (stage == -1)
        return GameFile("data/enemy.lua");
    if (stage == -2)
        return GameFile("stage_edit/enemy.lua");
    char name[64];
    std::snprintf(name, sizeof name, "data/stage/stage%02d/enemy.lua", stage);
    return GameFile(name);
}

class EnemyScripts : public ::testing::TestWithParam<int> {};

TEST_P(EnemyScripts, LoadWithoutFallingBackAndDefineEveryEntryPoint)
{
    Script script(ScriptPath(GetParam()));
    ASSERT_TRUE(script.loaded) << script.error;
    for (const char* name : kEntryPoints)
        EXPECT_TRUE(script.Defines(name)) << name;
}

// Seven entry points, three sections and three life levels make 63 runs of 700 frames, all in one
// Lua state.
TEST_P(EnemyScripts, RunInEverySectionAndLifeWithoutErrors)
{
    Script script(ScriptPath(GetParam()));
    ASSERT_TRUE(script.loaded) << script.error;
    for (const char* name : kEntryPoints)
        for (int section = 0; section < 3; ++section)
            for (int life : {100, 60, 20})
                ShotsFired(script, name, section, life, 700);
}

INSTANTIATE_TEST_SUITE_P(AllScripts, EnemyScripts, ::testing::Values(0, 1, 2, 3, -1, -2));

class StageScripts : public ::testing::TestWithParam<int> {};

// Each stage's own script uses the interface well: aimed shots, spawning, ground turrets, state,
// and patterns that change with the section and with the remaining life.
TEST_P(StageScripts, UseTheScriptFunctionsAndChangeWithSectionAndLife)
{
    Script script(ScriptPath(GetParam()));
    ASSERT_TRUE(script.loaded) << script.error;
    // One world serves all the runs, so the counts add up over every entry point and section: a
    // function passes if any of them uses it.
    FakeWorld all;
    world = &all;
    for (const char* name : kEntryPoints)
        for (int section = 0; section < 3; ++section) {
            all.section = section;
            for (int age = 0; age < 700; ++age) {
                all.ground = age >= 20;
                // Life drops from 100 to 20 halfway through the 700 frames, so branches for both
                // levels are reached within one run.
                all.life = age < 350 ? 100 : 20;
                script.Call(name, 7, age);
            }
        }
    world = nullptr;
    for (const char* used : {"GetHomingDegree", "SetShot", "SetEnemy", "CheckGroundHit", "SetParam", "GetParam",
                             "GetLife", "GetStage", "GetShotInterval", "GetStageSpeed"})
        EXPECT_GT(all.calls[used], 0) << used;

    // Sums over the four enemy kinds at full life, so a single kind may fire no more than before
    // as long as the total grows.
    int enemiesEarly = 0, enemiesLate = 0;
    for (const char* name : {"Enemy0", "Enemy1", "Enemy2", "Enemy3"}) {
        enemiesEarly += ShotsFired(script, name, 0, 100, 600);
        enemiesLate += ShotsFired(script, name, 2, 100, 600);
    }
    EXPECT_GT(enemiesLate, enemiesEarly) << "enemies fire more in section 2";
    // Only the number of shots is compared; a boss that changed just its angles or speeds at low
    // life would not pass.
    EXPECT_NE(ShotsFired(script, "Boss2", 2, 100, 600), ShotsFired(script, "Boss2", 2, 20, 600))
        << "the boss changes with its life";
}

INSTANTIATE_TEST_SUITE_P(Stages, StageScripts, ::testing::Values(0, 1, 2, 3));

}  // namespace
