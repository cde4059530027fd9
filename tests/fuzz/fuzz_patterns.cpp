// The scripts' pattern functions against Lua 5.1's own on random inputs: every result and error
// message must be the same, unless ours stopped first (steps spent, pattern too complex), which Lua
// would only reach later or never. Input: a byte choosing the call, a byte of init, then subject,
// pattern and replacement separated by '\1'.
#include "script/PatternStates.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

lua_State* oracle = nullptr;
lua_State* ours = nullptr;
// Running total of units that CountSteps adds up; it is a global because the hook receives only
// the state and the units.
long steps = 0;

void CountSteps(lua_State* L, long units)
{
    steps += units;
    // luaL_error does not return: it unwinds to the pcall around the string function in the probe
    // script, so the message ends up in the result text, where the caller looks for it. A total of
    // exactly 200000 still passes.
    if (steps > 200000)
        luaL_error(L, "steps spent");
}

// pcall turns errors into ordinary results that can be compared, and show puts the type before
// each value, so the number 1 and the string "1" differ. The lookup table answers by key length: 3
// gives false (gsub keeps the match), 4 gives the number 4, 5 gives the key doubled.
const char* const probe =
    "local function show(...)\n"
    "  local out = {}\n"
    "  for i = 1, select('#', ...) do local v = select(i, ...) out[i] = type(v) .. ':' .. tostring(v) end\n"
    "  return table.concat(out, ' ')\n"
    "end\n"
    "local function each(s, p)\n"
    "  local out = {}\n"
    "  for a, b in string.gmatch(s, p) do\n"
    "    out[#out + 1] = tostring(a) .. ',' .. tostring(b)\n"
    "    if #out > 1000 then break end\n"
    "  end\n"
    "  return table.concat(out, ';')\n"
    "end\n"
    "local function count(...) return select('#', ...) .. tostring((...)) end\n"
    "local lookup = setmetatable({}, {__index = function(t, k) if #k % 3 == 0 then return false end\n"
    "                                           if #k % 3 == 1 then return #k end return k .. k end})\n"
    "function Probe(op, s, p, r, init)\n"
    "  if op == 0 then return show(pcall(string.find, s, p, init))\n"
    "  elseif op == 1 then return show(pcall(string.find, s, p, init, true))\n"
    "  elseif op == 2 then return show(pcall(string.match, s, p, init))\n"
    "  elseif op == 3 then return show(pcall(each, s, p))\n"
    "  elseif op == 4 then return show(pcall(string.gsub, s, p, r))\n"
    "  elseif op == 5 then return show(pcall(string.gsub, s, p, r, init))\n"
    "  elseif op == 6 then return show(pcall(string.gsub, s, p, count))\n"
    "  else return show(pcall(string.gsub, s, p, lookup)) end\n"
    "end\n";

std::string Probe(lua_State* L, int op, const std::string& s, const std::string& p, const std::string& r, int init)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "Probe");
    lua_pushinteger(L, op);
    // Pushed with explicit lengths, so zero bytes inside a piece reach the pattern functions.
    lua_pushlstring(L, s.data(), s.size());
    lua_pushlstring(L, p.data(), p.size());
    lua_pushlstring(L, r.data(), r.size());
    lua_pushinteger(L, init);
    if (lua_pcall(L, 5, 1, 0) != 0) {
        std::string failure = std::string("probe failed: ") + lua_tostring(L, -1);
        lua_pop(L, 1);
        return failure;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Copied before the pop, because Lua may free the string once it has left the stack.
    std::string result(text, length);
    lua_pop(L, 1);
    // Both states live through all inputs; a full collection keeps one input's garbage from piling
    // up into the next.
    lua_gc(L, LUA_GCCOLLECT, 0);
    return result;
}

// The next piece of the input up to '\1' (or its end).
std::string Piece(const uint8_t*& data, const uint8_t* end)
{
    const uint8_t* start = data;
    // The separator is skipped but not returned. Once the input is used up, further pieces are
    // empty: "ab\1a" gives "ab", "a" and "".
    while (data < end && *data != 1)
        data++;
    std::string piece(reinterpret_cast<const char*>(start), data - start);
    if (data < end)
        data++;
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oracle = NewPatternState(nullptr, probe);
    ours = NewPatternState(CountSteps, probe);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t* end = data + size;
    int op = data[0] % 8;
    // Read as signed, so 0xFF becomes -1 and starts from the subject's end are tried too.
    int init = static_cast<int8_t>(data[1]);
    data += 2;
    std::string s = Piece(data, end);
    std::string p = Piece(data, end);
    std::string r = Piece(data, end);
    steps = 0;
    // Ours runs first, with its count cleared: the oracle has no step hook, so a pattern that
    // exhausts ours must not reach it.
    std::string mine = Probe(ours, op, s, p, r, init);
    if (mine.find("steps spent") != std::string::npos || mine.find("pattern too complex") != std::string::npos)
        return 0;
    std::string theirs = Probe(oracle, op, s, p, r, init);
    if (mine != theirs) {
        fprintf(stderr, "call %d differs:\n  Lua:  %s\n  ours: %s\n", op, theirs.c_str(), mine.c_str());
        abort();
    }
    return 0;
}
