// The scripts' pattern functions against Lua 5.1's own: every case runs in an interpreter with the
// real string library and in one where ours replace find, match, gmatch and gsub, and the results
// (values, types, error messages) must be the same.

#include "script/PatternStates.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

// Charge total of the replaced pattern functions. It is a global because the charge callback
// receives just the interpreter and a number of units. It runs on across calls, so a test zeroes
// it before each case whose cost it wants to measure or limit.
long stepsTaken = 0;
// Highest total CountSteps lets pass; 0 switches the limit off, and the steps are then still
// counted.
long stepLimit = 0;

// The charge handed to our interpreter's pattern functions. luaL_error does not return: it unwinds
// out of the matcher to the nearest pcall, which is the one RunBody wraps around the body, so a
// spent limit shows up as an ordinary error result.
void CountSteps(lua_State* L, long units)
{
    // Added before the comparison, so the total may reach the limit but not pass it: with a limit
    // of 250000, a total of 250000 goes on and 250001 raises. The total then stays above the
    // limit, and further charges raise too until a test resets it.
    stepsTaken += units;
    if (stepLimit > 0 && stepsTaken > stepLimit)
        luaL_error(L, "steps spent");
}

// Lists every value a call returned as "type:value".
const char* const showResults =
    "function Show(...)\n"
    "  local out = {}\n"
    "  for i = 1, select('#', ...) do\n"
    "    local v = select(i, ...)\n"
    "    out[#out + 1] = type(v) .. ':' .. tostring(v)\n"
    "  end\n"
    "  return table.concat(out, ' ')\n"
    "end\n"
    "all = {} for c = 0, 255 do all[#all + 1] = string.char(c) end all = table.concat(all)\n";

// The results of running `body` as a function's body, or the error it raised.
std::string RunBody(lua_State* L, const std::string& body)
{
    // The inner pcall puts a status in front of the results, giving for example "boolean:true
    // number:3" or "boolean:false string:message". Both interpreters load identical text, so chunk
    // names and line numbers inside error messages agree as well. The line break keeps the closing
    // "end" apart from the body's last line.
    std::string chunk = "return Show(pcall(function() " + body + "\nend))";
    // Errors raised by the body are caught inside the chunk, so this branch is for a body that
    // does not compile or a failure in Show itself. Either call leaves its message on top of the
    // stack.
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        std::string failure = std::string("chunk failed: ") + lua_tostring(L, -1);
        lua_pop(L, 1);
        return failure;
    }
    // The length is passed explicitly because results may contain zero bytes, as in the '\0'
    // cases; a plain C string would be cut at the first one. The copy is made before the pop,
    // while the stack still keeps the Lua string alive.
    std::string result(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_pop(L, 1);
    return result;
}

// Each test gets a fresh pair of interpreters, but the step counters are shared by the whole
// program. Within one test the cases run one after another in the same pair, so a global set by
// one body is visible to the next.
class PatternTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The interpreters already exist here, since members are initialised before SetUp. A limit
        // left by an earlier test cannot disturb their prelude, which calls none of the four
        // replaced functions.
        stepsTaken = 0;
        stepLimit = 0;
    }
    void TearDown() override
    {
        // The fixture owns both states through raw pointers, so they have to be closed by hand.
        lua_close(oracle);
        lua_close(ours);
    }
    // No charge means that Lua's own string functions stay in place; this interpreter supplies the
    // expected results and is not limited by stepLimit.
    lua_State* oracle = NewPatternState(nullptr, showResults);
    lua_State* ours = NewPatternState(CountSteps, showResults);
};

// Function bodies run in both interpreters. For example, find('l', -2) on 'hello' starts at
// position 4 and gives "boolean:true number:4 number:4". A body should not return a table or
// function itself: tostring would print its address, which differs between the interpreters.
// Backslashes are doubled so that Lua, not C++, reads the escape.
const char* const sameAsLua[] = {
    // find: plain searches, init (negative, past either end, fractional), the plain flag
    "return ('hello world'):find('o w')",
    "return ('hello'):find('l')",
    "return ('hello'):find('xyz')",
    "return ('a.b'):find('.', 1, true)",
    "return ('a+b'):find('+', 1, true)",
    "return ('a.b'):find('.', 2)",
    "return ('hello'):find('l', -2)",
    "return ('hello'):find('l', -100)",
    "return ('hello'):find('', 10)",
    "return ('hello'):find('', 6)",
    "return ('hello'):find('h', 0)",
    "return string.find('abcb', 'b', 2.7)",
    "return ('aab'):find('ab', 1, true)",
    "return (''):find('')",
    "return ('abc'):find('abcd', 1, true)",
    "return ('a\\0b'):find('\\0', 1, true)",
    "return ('a\\0b'):find('a\\0b')",
    "return ('a\\0b'):find('%z')",
    "return ('a\\0b'):match('a\\0.')",
    "return ('a\\0b'):find('%w\\0b')",
    "return string.find(12345, 34)",
    // captures, position captures, anchors
    "return ('hello'):find('(l)(l)')",
    "return ('hello'):find('()ll()')",
    "return ('hello'):match('()ll()')",
    "return ('abcd'):match('((a)(b))c')",
    "return ('abc'):find('^b')",
    "return ('abc'):find('^a')",
    "return ('abc'):find('b', 1, false)",
    "return ('abc'):match('^(a)')",
    "return ('abc'):match('c$')",
    "return ('abc'):match('b$')",
    "return ('a$c'):match('a$c')",
    "return ('abc'):match('^abc$')",
    "return ('a^b'):match('a^b')",
    "return ('abc'):match('')",
    "return ('abcabc'):match('b', 3)",
    "return ('abc'):match('c', -1)",
    "return ('abc'):match('x*', 10)",
    // quantifiers
    "return ('aaab'):match('a*')",
    "return ('aaab'):match('a-b')",
    "return ('aaab'):match('a+b')",
    "return ('b'):match('a?b')",
    "return ('ab'):match('a?b')",
    "return ('<a><b>'):match('<(.-)>')",
    "return ('<a><b>'):match('<(.*)>')",
    "return ('x = 12.5e3;'):match('^(%w+)%s*=%s*([%d%.e]+)(;?)$')",
    "return ('key: '):match('(%a+):%s*(.-)%s*$')",
    "return ('aaa'):match('a-$')",
    "return ('aaa'):match('^(a+)(a*)$')",
    "return ('ab'):match('a**')",
    "return ('*a'):match('*a')",
    // classes over every byte, sets, escapes
    "local out = {}\n"
    "for _, c in ipairs{'a','c','d','l','p','s','u','w','x','z','A','C','D','L','P','S','U','W','X','Z','.','%','g'} do\n"
    "  out[#out + 1] = (all:gsub('%' .. c, ''))\n"
    "end\n"
    "return table.concat(out, '|')",
    "local out = {}\n"
    "for _, s in ipairs{'[%a_]', '[^%d]', '[a-f]', '[%]]', '[]]', '[^]]', '[a-]', '[-a]', '[%a-z]', '[z-a]',\n"
    "                   '[a-%%]', '[%-]', '[^%s%p]', '[.]', '[^]', '[a%]', '[\\200-\\255]', '.', '[%z]'} do\n"
    "  out[#out + 1] = (all:gsub(s, ''))\n"
    "end\n"
    "return table.concat(out, '|')",
    "return ('2024-01-31'):match('(%d+)-(%d%d)-(%d%d)')",
    "return ('a.b'):match('%.(.)')",
    // back-references, balances, frontiers
    "return ([[say \"hello\" and 'x']]):match('([\"\\'])(.-)%1')",
    "return ('abab'):match('(ab)%1')",
    "return ('abac'):match('(ab)%1')",
    "return ('aa'):match('()a%1')",
    "return ('f(a(b)c) d'):match('%b()')",
    "return ('((x)'):match('%b()')",
    "return ('x)'):match('%b()')",
    "return ('[[a]]'):match('%b[]')",
    "return ('aXbXc'):match('%bXX')",
    "return ('THE (quick) fox'):gsub('%f[%a]%a+', 'W')",
    "return ('hello'):find('%f[%l]')",
    "return ('abc'):find('%f[%z]')",
    "return ('a b'):match('%f[%s](.*)')",
    "return ('foo bar'):gsub('%f[%w]%w+%f[%W]', '<%0>')",
    // gmatch
    "local t = {} for w in ('one two  three'):gmatch('%a+') do t[#t + 1] = w end return table.concat(t, ',')",
    "local t = {} for k, v in ('k=v, x=y'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end return table.concat(t, ',')",
    "local n = 0 for m in ('abc'):gmatch('x*') do n = n + 1 end return n",
    "local t = {} for m in ('a,b,,c'):gmatch('([^,]*)') do t[#t + 1] = '<' .. m .. '>' end return table.concat(t)",
    "local t = {} for m in ('a^b^'):gmatch('^b') do t[#t + 1] = m end return table.concat(t)",
    "local t = {} for p in ('banana'):gmatch('()a') do t[#t + 1] = p end return table.concat(t, ',')",
    "local it = ('ab'):gmatch('.') return it(), it(), it(), it()",
    "return pcall(string.gmatch, 'a')",
    "local t = {} for a in string.gmatch(1234, '%d%d') do t[#t + 1] = a end return table.concat(t, ',')",
    // gsub: replacement strings, counts, anchors, empty matches
    "return ('hello world'):gsub('o', '0')",
    "return ('hello world'):gsub('o', '0', 1)",
    "return ('hello world'):gsub('o', '0', 0)",
    "return ('hello world'):gsub('o', '0', -1)",
    "return ('hello world'):gsub('o', '0', 2.9)",
    "return ('hello world'):gsub('o', '0', 2^31)",
    "return ('hello world'):gsub('o', '0', 2^32 + 1)",
    "return ('hello world'):gsub('o', '0', 1/0)",
    "return ('abc'):gsub('', '-')",
    "return ('abc'):gsub('^', '>')",
    "return ('aaa'):gsub('^a', 'b')",
    "return ('abc'):gsub('$', '<')",
    "return ('abc'):gsub('b*', '-')",
    "return ('hello world'):gsub('(%w+)', '<%1>')",
    "return ('hello world'):gsub('(%w+) (%w+)', '%2 %1')",
    "return ('abc'):gsub('%w', '%0%0')",
    "return ('abc'):gsub('%w', '%1.')",
    "return ('abc'):gsub('b', '100%%')",
    "return ('abc'):gsub('b', 'x%')",
    "return ('abc'):gsub('b', '%x%.')",
    "return ('abc'):gsub('()b', '%1')",
    "return ('abc'):gsub('b', 5)",
    "return (''):gsub('', 'x')",
    "return string.gsub(12321, 2, 0)",
    // gsub: tables and functions
    "return ('$a and $b and $c'):gsub('%$(%w+)', {a = 'one', b = 2, c = false})",
    "return ('ab'):gsub('%w', {a = 'x'})",
    "return ('key=val'):gsub('(%w+)=(%w+)', function(k, v) return v .. '=' .. k end)",
    "return ('abc'):gsub('%w', function(c) if c == 'b' then return nil end return c:upper() end)",
    "return ('abc'):gsub('()b()', function(p, q) return p * 10 + q end)",
    "return ('abc'):gsub('%w', function() return 1.5 end)",
    "local seen = {} ('a1b2'):gsub('%d', function(d) seen[#seen + 1] = d end) return table.concat(seen)",
    "return ('a'):gsub('a', setmetatable({}, {__index = function(t, k) return k .. k end}))",
    // errors
    "return ('a'):find('%')",
    "return ('a'):find('[a')",
    "return ('a'):find('[a%')",
    "return ('a'):find('[')",
    "return ('a'):find('[^')",
    "return ('a'):find('(a')",
    "return ('a'):match('(()')",
    "return ('a'):find('a)')",
    "return ('a'):find('%1')",
    "return ('a'):find('%0')",
    "return ('aa'):find('(a%1)')",
    "return ('a'):find('%b')",
    "return ('a'):find('%ba')",
    "return ('a'):find('%f')",
    "return ('a'):find('%fa')",
    "return ('a'):find('%f[a')",
    "return ('a'):find(string.rep('()', 33))",
    "return ('a'):find(string.rep('()', 32))",
    "return ('abc'):gsub('%w', '%2')",
    "return ('abc'):gsub('(%w)', '%2')",
    "return ('abc'):gsub('b', true)",
    "return ('abc'):gsub('b')",
    "return ('abc'):gsub('b', {b = true})",
    "return ('abc'):gsub('b', function() return {} end)",
    "return ('abc'):gsub('b', function() error('inside') end)",
    "return string.find()",
    "return string.find('a')",
    "return string.find('a', 'a', 'x')",
    "return string.gsub('a', 'a', 'b', 'x')",
    "return string.match({}, 'a')",
    "return ('a'):find({})",
};

TEST_F(PatternTest, ResultsAndErrorsAreLuas)
{
    for (const char* body : sameAsLua) {
        SCOPED_TRACE(body);
        // The limit applies to a running total, so without this reset the later cases would pay
        // for the earlier ones.
        stepsTaken = 0;
        stepLimit = 10000000;  // a matcher gone wrong fails instead of looping
        std::string expected = RunBody(oracle, body);
        // A body that does not compile would fail alike in both interpreters and compare as equal.
        // Requiring the status at the very start rules that out, while "boolean:false" still
        // passes because many cases expect an error.
        ASSERT_EQ(0u, expected.find("boolean:")) << expected;
        EXPECT_EQ(expected, RunBody(ours, body));
    }
}

// Patterns whose backtracking is exponential or quadratic in Lua's matcher end once their steps
// are spent, and a nesting too deep for the C stack is refused before it gets there.
TEST_F(PatternTest, HostilePatternsSpendTheirStepsAndStop)
{
    // The cost comes from different places. The unclosed '(' makes '%b()' scan to the end from
    // each start, roughly 20000 * 20000 / 2 = 200 million characters. The '(.)' case hardly
    // backtracks, but its 40000 matches each write 16 characters, 640000 in all.
    const char* const hostile[] = {
        "return string.find(string.rep('a', 40), 'a-a-a-a-a-a-a-a-b')",
        "return (('x'):rep(1e5):gsub('.-.-.-y', ''))",
        "return string.rep('a', 5000):find('.-.-.-.-.-.-.-b')",
        "return string.rep('a', 3000):match(string.rep('a*', 30) .. 'b')",
        "return string.rep('(', 20000):find('%b()')",
        "return string.rep('a', 20000):find(string.rep('a', 10000) .. 'b', 1, true)",
        "return string.rep('a', 30000):gsub('[' .. string.rep('b', 4000) .. ']*', 'x')",
        "return string.rep('ab', 20000):gsub('(.)', '%1%1%1%1%1%1%1%1%1%1%1%1%1%1%1%1')",
        "local n = 0 for a in string.rep('a', 3000):gmatch('a-a-a-b') do n = n + 1 end return n",
    };
    for (const char* body : hostile) {
        SCOPED_TRACE(body);
        stepsTaken = 0;
        stepLimit = 250000;
        // Only our interpreter runs these, as nothing would stop the real library. The message is
        // searched for anywhere in the result because the status, and possibly a position, comes
        // before it.
        EXPECT_NE(std::string::npos, RunBody(ours, body).find("steps spent"));
    }
    // With the limit off, only the refusal of deep nesting can produce the errors expected below.
    stepLimit = 0;
    // Short subjects with 300 quantified items each, one list entry per quantifier: '?', '*' and
    // '-'. The depth comes from the pattern's length, not from the text.
    for (const char* body :
         {"return string.rep('a', 300):match(string.rep('a?', 300))", "return ('a'):match(string.rep('a*', 300))",
          "return ('b'):match(string.rep('a-', 300) .. 'b')"}) {
        SCOPED_TRACE(body);
        std::string result = RunBody(ours, body);
        EXPECT_EQ(0u, result.find("boolean:false")) << result;
        EXPECT_NE(std::string::npos, result.find("pattern too complex")) << result;
    }
    // The refusal must not come too early: 150 items still have to match as in Lua, where the
    // first 'a*' takes the 'a' and the others match nothing. For 'a*' the cut-off therefore has to
    // lie between 150 and 300 items.
    EXPECT_EQ(RunBody(oracle, "return ('a'):match(string.rep('a*', 150))"),
              RunBody(ours, "return ('a'):match(string.rep('a*', 150))"));
}

// What a step costs stays small for the patterns stage authors write.
TEST_F(PatternTest, OrdinaryPatternsTakeFewSteps)
{
    stepsTaken = 0;
    // Three pairs match, so n ends at 3; the leading "boolean:true" is the status from pcall.
    EXPECT_EQ("boolean:true number:3",
              RunBody(ours, "local n = 0\n"
                            "for k, v in ('speed=3, angle=45, count=12'):gmatch('(%w+)=(%d+)') do n = n + 1 end\n"
                            "return n"));
    // The subject has 27 characters, so the bound leaves about 37 steps for each, enough for
    // retries at every start but not for runaway backtracking.
    EXPECT_LT(stepsTaken, 1000);
}

}  // namespace
