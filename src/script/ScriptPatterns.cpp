#include "script/ScriptPatterns.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

// A backtracking matcher with the rules, results and error messages of Lua 5.1's string library
// (lstrlib.c; Lua is Copyright (C) 1994-2012 Lua.org, PUC-Rio, under the MIT licence), so that
// scripts written for Lua run unchanged. Every recursive match, every character a pattern item is
// tried on and every byte scanned, compared or produced is charged, and the recursion is at most
// MAX_DEPTH deep ("pattern too complex"), so neither time nor the C stack escapes the budget.
// Errors leave by longjmp: nothing here has a destructor to skip.

namespace {

enum {
    MAX_DEPTH = 200,  // nested match calls, far beyond any real pattern
    CAP_UNFINISHED = -1,
    CAP_POSITION = -2,
    // Costs in instructions of the interpreter, set by comparing machine instructions (callgrind)
    // of a frame of hostile pattern calls with a frame of endless loops.
    MATCH_COST = 3,                  // one match call (a try at the rest of the pattern)
    SET_BYTES_PER_STEP = 2,          // pattern bytes of one item's set read per instruction
    REPLACEMENT_BYTES_PER_STEP = 2,  // bytes of gsub's replacement string read per match
    SCAN_BYTES_PER_STEP = 8,         // subject bytes walked one by one (%b), or copied into a result
    COMPARE_BYTES_PER_STEP = 64      // bytes searched or compared by memchr/memcmp
};

const char ESCAPE = '%';
const char* const SPECIALS = "^$*+?.([%-";

struct Capture {
    const char* start;
    ptrdiff_t length;  // or CAP_UNFINISHED, CAP_POSITION
};

struct MatchState {
    lua_State* L;
    PatternCharge charge;
    const char* subject;
    const char* subjectEnd;  // a Lua string: *subjectEnd is its terminating '\0'
    int depthLeft;
    int level;  // captures opened so far
    Capture captures[LUA_MAXCAPTURES];
};

void Step(MatchState* ms, long units)
{
    ms->charge(ms->L, units);
}

PatternCharge ChargeOf(lua_State* L, int upvalue)
{
    return reinterpret_cast<PatternCharge>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

void Begin(MatchState* ms, lua_State* L, PatternCharge charge, const char* subject, size_t length)
{
    ms->L = L;
    ms->charge = charge;
    ms->subject = subject;
    ms->subjectEnd = subject + length;
    ms->depthLeft = MAX_DEPTH;
    ms->level = 0;
}

// The end of the single-character class starting at p: "%x", "[set]" or one character.
const char* ItemEnd(MatchState* ms, const char* p)
{
    switch (*p++) {
    case ESCAPE:
        if (*p == '\0')
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do {  // the first character is part of the set even when it is ']'
            if (*p == '\0')
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*p++ == ESCAPE && *p != '\0')
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// What testing one subject character against the item [p, end) costs.
long ItemCost(const char* p, const char* end)
{
    return 1 + static_cast<long>((end - p) / SET_BYTES_PER_STEP);
}

// %a, %d, ... (upper case: the complement); any other character stands for itself.
bool MatchesClass(int c, int classLetter)
{
    int in;
    switch (tolower(classLetter)) {
    case 'a':
        in = isalpha(c);
        break;
    case 'c':
        in = iscntrl(c);
        break;
    case 'd':
        in = isdigit(c);
        break;
    case 'l':
        in = islower(c);
        break;
    case 'p':
        in = ispunct(c);
        break;
    case 's':
        in = isspace(c);
        break;
    case 'u':
        in = isupper(c);
        break;
    case 'w':
        in = isalnum(c);
        break;
    case 'x':
        in = isxdigit(c);
        break;
    case 'z':
        in = (c == 0);
        break;
    default:
        return classLetter == c;
    }
    return islower(classLetter) ? in != 0 : in == 0;
}

// p at the set's '[', close at its ']'.
bool MatchesSet(int c, const char* p, const char* close)
{
    bool wanted = true;
    if (p[1] == '^') {
        wanted = false;
        p++;
    }
    while (++p < close) {
        if (*p == ESCAPE) {
            p++;
            if (MatchesClass(c, static_cast<unsigned char>(*p)))
                return wanted;
        } else if (p[1] == '-' && p + 2 < close) {
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p))
                return wanted;
        } else if (static_cast<unsigned char>(*p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

bool MatchesItem(int c, const char* p, const char* end)
{
    switch (*p) {
    case '.':
        return true;
    case ESCAPE:
        return MatchesClass(c, static_cast<unsigned char>(p[1]));
    case '[':
        return MatchesSet(c, p, end - 1);
    default:
        return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(MatchState* ms, const char* s, const char* p);

// %bxy at p ("xy"): a balanced run starting at s, or null.
const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (p[0] == '\0' || p[1] == '\0')
        luaL_error(ms->L, "unbalanced pattern");
    if (*s != *p)
        return nullptr;
    char open = p[0];
    char close = p[1];
    int depth = 1;
    long walked = 0;
    while (++s < ms->subjectEnd) {
        if (++walked % SCAN_BYTES_PER_STEP == 0)
            Step(ms, 1);
        if (*s == close) {
            if (--depth == 0)
                return s + 1;
        } else if (*s == open) {
            depth++;
        }
    }
    return nullptr;
}

// As many repetitions of the item [p, end) as match, then fewer until the rest matches.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* end)
{
    long cost = ItemCost(p, end);
    ptrdiff_t count = 0;
    while (s + count < ms->subjectEnd) {
        Step(ms, cost);
        if (!MatchesItem(static_cast<unsigned char>(s[count]), p, end))
            break;
        count++;
    }
    for (; count >= 0; --count) {
        const char* result = Match(ms, s + count, end + 1);
        if (result)
            return result;
    }
    return nullptr;
}

// As few repetitions of the item [p, end) as let the rest match.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* end)
{
    long cost = ItemCost(p, end);
    for (;;) {
        const char* result = Match(ms, s, end + 1);
        if (result)
            return result;
        Step(ms, cost);
        if (s < ms->subjectEnd && MatchesItem(static_cast<unsigned char>(*s), p, end))
            s++;
        else
            return nullptr;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t kind)
{
    int level = ms->level;
    if (level >= LUA_MAXCAPTURES)
        luaL_error(ms->L, "too many captures");
    ms->captures[level].start = s;
    ms->captures[level].length = kind;
    ms->level = level + 1;
    const char* result = Match(ms, s, p);
    if (!result)
        ms->level--;
    return result;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    int level = ms->level - 1;
    while (level >= 0 && ms->captures[level].length != CAP_UNFINISHED)
        level--;
    if (level < 0)
        luaL_error(ms->L, "invalid pattern capture");
    ms->captures[level].length = s - ms->captures[level].start;
    const char* result = Match(ms, s, p);
    if (!result)
        ms->captures[level].length = CAP_UNFINISHED;
    return result;
}

// %1..%9 in a pattern: the text of that (closed) capture again.
const char* MatchBackReference(MatchState* ms, const char* s, int digit)
{
    int index = digit - '1';
    if (index < 0 || index >= ms->level || ms->captures[index].length == CAP_UNFINISHED)
        luaL_error(ms->L, "invalid capture index");
    // A position capture's length reads as huge: it never matches, as in Lua.
    size_t length = static_cast<size_t>(ms->captures[index].length);
    if (static_cast<size_t>(ms->subjectEnd - s) < length)
        return nullptr;
    Step(ms, 1 + static_cast<long>(length / COMPARE_BYTES_PER_STEP));
    return memcmp(ms->captures[index].start, s, length) == 0 ? s + length : nullptr;
}

const char* MatchItems(MatchState* ms, const char* s, const char* p)
{
    for (;;) {
        switch (*p) {
        case '(':
            if (p[1] == ')')
                return StartCapture(ms, s, p + 2, CAP_POSITION);
            return StartCapture(ms, s, p + 1, CAP_UNFINISHED);
        case ')':
            return EndCapture(ms, s, p + 1);
        case '\0':
            return s;
        case '$':
            if (p[1] == '\0')
                return s == ms->subjectEnd ? s : nullptr;
            break;
        case ESCAPE:
            if (p[1] == 'b') {
                s = MatchBalance(ms, s, p + 2);
                if (!s)
                    return nullptr;
                p += 4;
                continue;
            }
            if (p[1] == 'f') {  // frontier: the set does not hold the previous character but holds this one
                p += 2;
                if (*p != '[')
                    luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* end = ItemEnd(ms, p);
                Step(ms, ItemCost(p, end));
                int previous = s == ms->subject ? 0 : static_cast<unsigned char>(s[-1]);
                if (MatchesSet(previous, p, end - 1) || !MatchesSet(static_cast<unsigned char>(*s), p, end - 1))
                    return nullptr;
                p = end;
                continue;
            }
            if (isdigit(static_cast<unsigned char>(p[1]))) {
                s = MatchBackReference(ms, s, static_cast<unsigned char>(p[1]));
                if (!s)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        }
        // A single-character item, perhaps with a quantifier after it.
        const char* end = ItemEnd(ms, p);
        Step(ms, ItemCost(p, end));
        bool matched = s < ms->subjectEnd && MatchesItem(static_cast<unsigned char>(*s), p, end);
        switch (*end) {
        case '?':
            if (matched) {
                const char* result = Match(ms, s + 1, end + 1);
                if (result)
                    return result;
            }
            p = end + 1;
            continue;
        case '*':
            return MaxExpand(ms, s, p, end);
        case '+':
            return matched ? MaxExpand(ms, s + 1, p, end) : nullptr;
        case '-':
            return MinExpand(ms, s, p, end);
        default:
            if (!matched)
                return nullptr;
            s++;
            p = end;
            continue;
        }
    }
}

// The end of the match of pattern p at s, or null.
const char* Match(MatchState* ms, const char* s, const char* p)
{
    if (--ms->depthLeft == 0)
        luaL_error(ms->L, "pattern too complex");
    Step(ms, MATCH_COST);
    const char* result = MatchItems(ms, s, p);
    ms->depthLeft++;
    return result;
}

// Capture i of the match [start, end); capture 0 of a pattern without captures is the match.
void PushCapture(MatchState* ms, int i, const char* start, const char* end)
{
    if (i >= ms->level) {
        if (i != 0)
            luaL_error(ms->L, "invalid capture index");
        lua_pushlstring(ms->L, start, end - start);
        return;
    }
    ptrdiff_t length = ms->captures[i].length;
    if (length == CAP_UNFINISHED)
        luaL_error(ms->L, "unfinished capture");
    if (length == CAP_POSITION)
        lua_pushinteger(ms->L, ms->captures[i].start - ms->subject + 1);
    else
        lua_pushlstring(ms->L, ms->captures[i].start, length);
}

// Pushes the captures (the whole match when there are none and start is given); returns how many.
int PushCaptures(MatchState* ms, const char* start, const char* end)
{
    int count = (ms->level == 0 && start) ? 1 : ms->level;
    luaL_checkstack(ms->L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(ms, i, start, end);
    return count;
}

// The first occurrence of needle in [s, s + length), or null; every candidate is charged.
const char* FindPlain(MatchState* ms, const char* s, size_t length, const char* needle, size_t needleLength)
{
    if (needleLength == 0)
        return s;
    if (needleLength > length)
        return nullptr;
    const char* last = s + (length - needleLength);
    while (s <= last) {
        const char* hit = static_cast<const char*>(memchr(s, needle[0], last - s + 1));
        Step(ms, 1 + static_cast<long>(((hit ? hit : last) - s + needleLength) / COMPARE_BYTES_PER_STEP));
        if (!hit)
            return nullptr;
        if (memcmp(hit + 1, needle + 1, needleLength - 1) == 0)
            return hit;
        s = hit + 1;
    }
    return nullptr;
}

// A string position from a script: negative counts from the end, -1 being the last character.
ptrdiff_t RelativePosition(lua_Integer position, size_t length)
{
    if (position < 0)
        position += static_cast<ptrdiff_t>(length) + 1;
    return position >= 0 ? position : 0;
}

int FindOrMatch(lua_State* L, bool find)
{
    size_t length;
    size_t patternLength;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checklstring(L, 2, &patternLength);
    ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), length) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > length)
        init = static_cast<ptrdiff_t>(length);
    MatchState ms;
    Begin(&ms, L, ChargeOf(L, 1), s, length);
    if (find && (lua_toboolean(L, 4) || strpbrk(p, SPECIALS) == nullptr)) {
        const char* found = FindPlain(&ms, s + init, length - init, p, patternLength);
        if (found) {
            lua_pushinteger(L, found - s + 1);
            lua_pushinteger(L, found - s + static_cast<ptrdiff_t>(patternLength));
            return 2;
        }
    } else {
        bool anchored = *p == '^';
        if (anchored)
            p++;
        const char* start = s + init;
        do {
            ms.level = 0;
            const char* end = Match(&ms, start, p);
            if (end) {
                if (!find)
                    return PushCaptures(&ms, start, end);
                lua_pushinteger(L, start - s + 1);
                lua_pushinteger(L, end - s);
                return PushCaptures(&ms, nullptr, nullptr) + 2;
            }
        } while (start++ < ms.subjectEnd && !anchored);
    }
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L)
{
    return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L)
{
    return FindOrMatch(L, false);
}

// The iterator gmatch returns; upvalues: subject, pattern, next start, charge.
int NextMatch(lua_State* L)
{
    size_t length;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    Begin(&ms, L, ChargeOf(L, 4), s, length);
    for (const char* start = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); start <= ms.subjectEnd;
         start++) {
        ms.level = 0;
        const char* end = Match(&ms, start, p);
        if (end) {
            // An empty match moves on by one, or the iterator would stand still.
            lua_pushinteger(L, end - s + (end == start ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, start, end);
        }
    }
    return 0;
}

int Gmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, NextMatch, 4);
    return 1;
}

// Bytes added to gsub's result are charged like the pieces string.rep copies.
void AddBytes(MatchState* ms, luaL_Buffer* buffer, const char* bytes, size_t length)
{
    Step(ms, 1 + static_cast<long>(length / SCAN_BYTES_PER_STEP));
    luaL_addlstring(buffer, bytes, length);
}

void AddTopValue(MatchState* ms, luaL_Buffer* buffer)
{
    Step(ms, 1 + static_cast<long>(lua_objlen(ms->L, -1) / SCAN_BYTES_PER_STEP));
    luaL_addvalue(buffer);
}

// The replacement string (argument 3) for the match [start, end): %0..%9 are captures, "%x" is x.
void AddReplacementString(MatchState* ms, luaL_Buffer* buffer, const char* start, const char* end)
{
    size_t length;
    const char* text = lua_tolstring(ms->L, 3, &length);
    Step(ms, 1 + static_cast<long>(length / REPLACEMENT_BYTES_PER_STEP));
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != ESCAPE) {
            luaL_addchar(buffer, text[i]);
            continue;
        }
        ++i;  // a '%' ending the text escapes its terminating '\0', as in Lua
        if (!isdigit(static_cast<unsigned char>(text[i]))) {
            luaL_addchar(buffer, text[i]);
        } else if (text[i] == '0') {
            AddBytes(ms, buffer, start, end - start);
        } else {
            PushCapture(ms, text[i] - '1', start, end);
            AddTopValue(ms, buffer);
        }
    }
}

void AddReplacement(MatchState* ms, luaL_Buffer* buffer, const char* start, const char* end)
{
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementString(ms, buffer, start, end);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        int count = PushCaptures(ms, start, end);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        PushCapture(ms, 0, start, end);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false keeps the matched text
        lua_pop(L, 1);
        lua_pushlstring(L, start, end - start);
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    AddTopValue(ms, buffer);
}

int Gsub(lua_State* L)
{
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checkstring(L, 2);
    int replacementType = lua_type(L, 3);
    int maxReplacements = luaL_optint(L, 4, static_cast<lua_Integer>(length) + 1);
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    bool anchored = *p == '^';
    if (anchored)
        p++;
    MatchState ms;
    Begin(&ms, L, ChargeOf(L, 1), s, length);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    int replaced = 0;
    while (replaced < maxReplacements) {
        ms.level = 0;
        const char* end = Match(&ms, s, p);
        if (end) {
            replaced++;
            AddReplacement(&ms, &buffer, s, end);
        }
        if (end && end > s)
            s = end;
        else if (s < ms.subjectEnd)
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored)
            break;
    }
    AddBytes(&ms, &buffer, s, ms.subjectEnd - s);
    luaL_pushresult(&buffer);
    lua_pushinteger(L, replaced);
    return 2;
}

}  // namespace

void AddPatternFunctions(lua_State* L, PatternCharge charge)
{
    static const luaL_Reg functions[] = {
        {"find", Find},
        {"match", MatchFunction},
        {"gmatch", Gmatch},
        {"gsub", Gsub},
    };
    for (const luaL_Reg& function : functions) {
        lua_pushlightuserdata(L, reinterpret_cast<void*>(charge));
        lua_pushcclosure(L, function.func, 1);
        lua_setfield(L, -2, function.name);
    }
}
