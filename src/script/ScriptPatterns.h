#pragma once

// The string pattern functions of the scripts (find, match, gmatch, gsub) with Lua 5.1's rules,
// on a matcher of our own that charges every step it takes: Lua's own matcher backtracks inside
// one C call, where a crafted pattern runs for hours out of the instruction budget's reach.

struct lua_State;

// Charges `units` steps of work to the running call's budget; raises a Lua error once it is spent.
using PatternCharge = void (*)(lua_State* L, long units);

// Sets find, match, gmatch and gsub in the table on top of the stack; their work is charged
// through `charge`.
void AddPatternFunctions(lua_State* L, PatternCharge charge);
