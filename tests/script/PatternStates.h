#pragma once

// Interpreters for comparing the scripts' pattern functions with Lua's own: every standard library
// open, with ours in place of string.find, match, gmatch and gsub when a charge is given, and the
// `prelude` run (it must not fail).

#include "script/ScriptPatterns.h"

#include <lua.hpp>

#include <cstdlib>

inline lua_State* NewPatternState(PatternCharge ours, const char* prelude)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (ours) {
        lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
        AddPatternFunctions(L, ours);
        lua_pop(L, 1);
    }
    if (luaL_dostring(L, prelude) != 0)
        abort();
    return L;
}
