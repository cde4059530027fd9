/*
 * Runs Lua enemy scripts through the real interpreter while a fake world records what they do. A
 * test writes script text into a scratch folder, calls LoadScript, which compiles the text and
 * runs its top level, then calls CallEnemyScript or CallBossScript and reads the world's enemies,
 * shots and spawns. Scripts must be written before LoadScript, and BeginScriptFrame gives the
 * calls after it a new frame's budget. One group of tests covers the functions a script can use
 * and their conversions; the other covers scripts that fail, loop or hoard memory, which must lose
 * their own call and leave the game running.
 */
#include "content/Settings.h"
#include "content/StageErrors.h"
#include "fakes/LogFile.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptFakes.h"
#include "world/Script.h"
#include "world/ScriptWorld.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// Script functions report what they see through the enemy's param (SetParam), which the fake
// world keeps. The script clock stands still unless a test moves it, so that the instruction
// budget alone ends calls.
class ScriptTest : public testing::Test {
protected:
    // The world is a global shared by the tests, so it is put back first. Every param starts at 0,
    // which the tests read as "this enemy's function did not run or did not get as far as
    // SetParam".
    void SetUp() override
    {
        world.Reset();
        for (FakeEnemy& e : world.enemies)
            e = FakeEnemy{100, 0.0, 0.0, -2.0, 0.0, 0, 0};
        SetScriptCpuClock(&clock);
    }
    // The clock is a member of the fixture and dies with it, so the interpreter is closed and the
    // pointer withdrawn before that. Some tests have closed the script themselves by then; closing
    // twice is allowed.
    void TearDown() override
    {
        CloseScript();
        SetScriptCpuClock(nullptr);
    }

    // This is the path LoadScript(0) reads. The text only takes effect at the next LoadScript, so
    // a test may replace it between two loads.
    void StageScript(const std::string& text) { scratch.Write("data\\stage\\stage00\\enemy.lua", text); }
    void SharedScript(const std::string& text) { scratch.Write("data\\enemy.lua", text); }

    ScratchDirectory scratch;
    // Its step is the time that passes at each read, in nanoseconds: 1000000 makes every read 1 ms
    // later than the one before.
    FakeScriptCpuClock clock;
};

TEST_F(ScriptTest, CallsTheKindsFunctionWithIndexAndAge)
{
    StageScript("function Enemy1(id, age) SetParam(id, age * 1000 + id) end");
    LoadScript(0);
    CallEnemyScript(1, 5, 42);
    // 42 x 1000 + 5: the age and the index can be told apart in one number, so swapped arguments
    // would show.
    EXPECT_EQ(42005, world.enemies[5].param);
    CallEnemyScript(0, 6, 42);  // no Enemy0
    EXPECT_EQ(0, world.enemies[6].param);
}

TEST_F(ScriptTest, CallsTheSectionsBossFunction)
{
    // The age passed is 0, so the function stores age + 1; a plain age could not be told from a
    // call that never happened.
    StageScript("function Boss2(id, age) SetParam(id, age + 1) end");
    LoadScript(0);
    CallBossScript(2, 9, 0);
    EXPECT_EQ(1, world.enemies[9].param);
}

TEST_F(ScriptTest, TestStageScriptComesFromTheTestFolder)
{
    scratch.Write("stage_edit\\enemy.lua", "function Enemy0(id) SetParam(id, 7) end");
    LoadScript(-2);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(7, world.enemies[0].param);
}

TEST_F(ScriptTest, MissingStageScriptFallsBackToTheSharedOne)
{
    SharedScript("function Enemy0(id) SetParam(id, 2) end");
    LoadScript(3);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(2, world.enemies[0].param);
}

TEST_F(ScriptTest, SyntaxErrorFallsBackToTheSharedOne)
{
    // A file is compiled as a whole before its first statement runs, so the valid Enemy0 ahead of
    // the broken line is lost too.
    StageScript("function Enemy0(id) SetParam(id, 1) end\nfunction (");
    SharedScript("function Enemy1(id) SetParam(id, 2) end");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(0, world.enemies[0].param) << "nothing of a file that does not compile runs";
    EXPECT_EQ(2, world.enemies[1].param);
}

TEST_F(ScriptTest, RunTimeErrorKeepsEarlierDefinitionsAndRunsTheSharedOneToo)
{
    // This file compiles, so its statements run in order up to the error: Enemy0 is defined by
    // then and Enemy1 is not. The shared script then adds its functions to the same globals, which
    // is why Enemy0 and Enemy2 can both be called afterwards.
    StageScript("function Enemy0(id) SetParam(id, 1) end\n"
                "error('broken')\n"
                "function Enemy1(id) SetParam(id, 9) end\n");
    SharedScript("function Enemy2(id) SetParam(id, 2) end");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    CallEnemyScript(2, 2, 0);
    EXPECT_EQ(1, world.enemies[0].param);
    EXPECT_EQ(0, world.enemies[1].param);
    EXPECT_EQ(2, world.enemies[2].param);
}

TEST_F(ScriptTest, TopLevelCannotCallTheGameFunctions)
{
    // Lua looks up a global when the statement using it runs. GetStage is therefore needed while
    // the file loads and fails, while the SetParam inside a function is looked up only when that
    // function is called.
    StageScript("section = GetStage()\nfunction Enemy0(id) SetParam(id, 1) end\n");
    SharedScript("function Enemy1(id) SetParam(id, 2) end");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(0, world.enemies[0].param) << "the call failed before Enemy0 was defined";
    EXPECT_EQ(2, world.enemies[1].param) << "and the shared script was loaded";
}

TEST_F(ScriptTest, SpeedsAreLimitedPositionsAreNot)
{
    // Enemy0 goes past both speed limits, 100 to 30 and -100 to -30, and sets positions of the
    // same size that must stay as given. Enemy1 stays within the limits and shows that the
    // fractions of a speed survive.
    StageScript("function Enemy0(id) SetSpeedX(id, 100) SetSpeedY(id, -100) SetEnemyX(id, 100) "
                "SetEnemyY(id, -5000) end\n"
                "function Enemy1(id) SetSpeedX(id, 12.5) SetSpeedY(id, -29.75) end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_DOUBLE_EQ(30.0, world.enemies[0].speedX);
    EXPECT_DOUBLE_EQ(-30.0, world.enemies[0].speedY);
    EXPECT_DOUBLE_EQ(100.0, world.enemies[0].x);
    EXPECT_DOUBLE_EQ(-5000.0, world.enemies[0].y);
    CallEnemyScript(1, 1, 0);
    EXPECT_DOUBLE_EQ(12.5, world.enemies[1].speedX);
    EXPECT_DOUBLE_EQ(-29.75, world.enemies[1].speedY);
}

TEST_F(ScriptTest, LifeOfAnUntouchedEnemyIsHundredPercent)
{
    StageScript("function Enemy0(id) SetParam(id, GetLife(id)) end");
    LoadScript(0);
    // Full life is 10 x 10.0 = 100 here, so a life of 100 reads as 100 percent and a life of 25 as
    // 25.
    world.lifePerKind = 10.0;
    world.enemies[3].life = 100;  // spawned with 10 x EnemyLife
    CallEnemyScript(0, 3, 0);
    EXPECT_EQ(100, world.enemies[3].param);
    world.enemies[3].life = 25;
    CallEnemyScript(0, 3, 0);
    EXPECT_EQ(25, world.enemies[3].param);
}

TEST_F(ScriptTest, GettersReadTheWorld)
{
    // The results go into the params of enemies 0 to 12 while the values are read from enemy 20,
    // so no result overwrites a value still to be read. Param holds whole numbers, hence the
    // factors of 10 and 1000: a speed of -1.5 arrives as -15, and a position of 300.9 without a
    // factor as 300.
    StageScript("function Enemy0(id)\n"
                "  SetParam(0, GetEnemyX(id)) SetParam(1, GetEnemyY(id))\n"
                "  SetParam(2, GetSpeedX(id) * 10) SetParam(3, GetSpeedY(id) * 10)\n"
                "  SetParam(4, GetPlayerX()) SetParam(5, GetPlayerY())\n"
                "  SetParam(6, GetHomingDegree(id) * 1000) SetParam(7, GetSpeed(id) * 10)\n"
                "  SetParam(8, GetStageSpeed() * 10) SetParam(9, CheckGroundHit(id))\n"
                "  SetParam(10, GetShotInterval(id)) SetParam(11, GetStage())\n"
                "  SetParam(12, GetParam(id))\n"
                "end\n");
    LoadScript(0);
    FakeEnemy& e = world.enemies[20];
    e = FakeEnemy{100, 300.9, 200.2, -1.5, 0.5, 1, 77};
    shipX = 100.0;
    shipY = 400.0;
    world.speedPerKind = 2.5;
    world.shotIntervalPerKind = 12.0;
    world.section = 2;
    world.groundX = 300;  // the enemy's position, truncated
    world.groundY = 200;
    scrollSpeed = 1.5;
    CallEnemyScript(0, 20, 0);
    EXPECT_EQ(300, world.enemies[0].param);
    EXPECT_EQ(200, world.enemies[1].param);
    EXPECT_EQ(-15, world.enemies[2].param);
    EXPECT_EQ(5, world.enemies[3].param);
    EXPECT_EQ(100, world.enemies[4].param);
    EXPECT_EQ(400, world.enemies[5].param);
    // The angle runs from the enemy to the ship and is in radians, whatever the function's name
    // says: 199.8 down and 200.9 to the left give about 2.36, stored as thousandths.
    EXPECT_EQ(static_cast<int>(atan2(400.0 - 200.2, 100.0 - 300.9) * 1000), world.enemies[6].param);
    EXPECT_EQ(25, world.enemies[7].param);
    EXPECT_EQ(15, world.enemies[8].param);
    EXPECT_EQ(1, world.enemies[9].param);
    EXPECT_EQ(12, world.enemies[10].param);
    EXPECT_EQ(2, world.enemies[11].param);
    EXPECT_EQ(77, world.enemies[12].param);
}

TEST_F(ScriptTest, ShotsAndNewEnemies)
{
    StageScript("function Enemy0(id) SetShot(id, 1.25, 2) SetEnemy(-10.7, 20.9, 2.8) end");
    LoadScript(0);
    world.enemies[4] = FakeEnemy{100, -12.9, 33.7, 0.0, 0.0, 0, 0};
    world.shotSpeedPerKind = 3.0;
    CallEnemyScript(0, 4, 0);
    ASSERT_EQ(1u, world.spawnedShots.size());
    // Truncation goes towards zero, so -12.9 becomes -12 and not -13. The same holds below for the
    // new enemy's x, -10.7 to -10, and for its kind, 2.8 to 2.
    EXPECT_EQ(-12, world.spawnedShots[0].x);
    EXPECT_EQ(33, world.spawnedShots[0].y);
    EXPECT_DOUBLE_EQ(1.25, world.spawnedShots[0].angle);
    // The script gives a multiple of the enemy kind's shot speed: 2 x 3.0.
    EXPECT_DOUBLE_EQ(6.0, world.spawnedShots[0].speed);
    ASSERT_EQ(1u, world.spawnedEnemies.size());
    EXPECT_EQ(-10, world.spawnedEnemies[0].x);
    EXPECT_EQ(20, world.spawnedEnemies[0].y);
    EXPECT_EQ(2, world.spawnedEnemies[0].kind);
    EXPECT_EQ(0, world.spawnedEnemies[0].delay);
    // Enemies made by a script do not feed the item meter.
    EXPECT_FALSE(world.spawnedEnemies[0].countsForItems);
}

TEST_F(ScriptTest, FarAwayPositionsSaturateWhenTruncated)
{
    // In Lua 1e300 is a finite double, -1/0 is minus infinity and 0/0 is not a number. Converting
    // any of them to a 32-bit integer with a plain C++ cast is undefined, so the conversion has to
    // settle them itself: the nearest limit for the first two and 0 for the last.
    StageScript("function Enemy0(id) SetEnemyX(id, 1e300) SetEnemyY(id, -1/0) SetShot(id, 0, 1) "
                "SetParam(id, CheckGroundHit(id) + 5) SetEnemy(1e300, 0/0, 1) end");
    LoadScript(0);
    world.groundX = INT32_MAX;
    world.groundY = INT32_MIN;
    CallEnemyScript(0, 0, 0);
    ASSERT_EQ(1u, world.spawnedShots.size());
    EXPECT_EQ(INT32_MAX, world.spawnedShots[0].x);
    EXPECT_EQ(INT32_MIN, world.spawnedShots[0].y);
    // 1 for the hit plus 5. A miss would give 5 and a call that failed earlier 0, so the three
    // outcomes stay apart.
    EXPECT_EQ(6, world.enemies[0].param);
    ASSERT_EQ(1u, world.spawnedEnemies.size());
    EXPECT_EQ(INT32_MAX, world.spawnedEnemies[0].x);
    EXPECT_EQ(0, world.spawnedEnemies[0].y);
}

TEST_F(ScriptTest, IndexesOutsideTheTableReachNothing)
{
    // The indexes cover both ends of the table, 0 to 127, from just outside (-1 and 128) to values
    // no integer can hold. The 1000 added to the sum separates "every getter gave 0" from a call
    // that stopped half way.
    StageScript("function Enemy0(id)\n"
                "  local sum = GetEnemyX(-1) + GetEnemyY(128) + GetSpeedX(1e300) + GetLife(0/0)\n"
                "           + GetParam(-1.5) + GetSpeed(200) + GetShotInterval(-100) + CheckGroundHit(128)\n"
                "           + GetHomingDegree(500)\n"
                "  SetSpeedX(128, 5) SetSpeedY(-1, 5) SetEnemyX(-1, 5) SetEnemyY(1000, 5) SetParam(128, 5)\n"
                "  SetShot(128, 0, 1) SetShot(-1, 0, 1) SetEnemy(10, 10, -1) SetEnemy(10, 10, -0.5)\n"
                "  SetParam(id, sum + 1000)\n"
                "end\n");
    LoadScript(0);
    // Non-zero values in every slot make a stray read show up in the sum and a stray write show up
    // in the loop below. The ground point lies on the enemies' position for the same reason: a
    // ground check that reached a slot would find a hit.
    for (FakeEnemy& e : world.enemies)
        e = FakeEnemy{100, 1.0, 1.0, 1.0, 1.0, 0, 3};
    world.groundX = 1;
    world.groundY = 1;
    CallEnemyScript(0, 127, 0);
    EXPECT_EQ(1000, world.enemies[127].param) << "every getter gave 0";
    for (int i = 0; i < 127; ++i) {
        const FakeEnemy& e = world.enemies[i];
        ASSERT_TRUE(e.x == 1.0 && e.y == 1.0 && e.speedX == 1.0 && e.speedY == 1.0 && e.param == 3) << i;
    }
    EXPECT_TRUE(world.spawnedShots.empty());
    ASSERT_EQ(1u, world.spawnedEnemies.size()) << "-0.5 truncates to kind 0; -1 creates nothing";
    EXPECT_EQ(0, world.spawnedEnemies[0].kind);
}

TEST_F(ScriptTest, NonNumbersReadAsZero)
{
    // 'x' and nil stand where the index belongs and become 0, so both calls act on enemy 0
    // although the function is called for enemy 1. The 5.0 set beforehand makes the written zeros
    // visible.
    StageScript("function Enemy0(id) SetEnemyX('x', {}) SetSpeedY(nil, 'y') end");
    LoadScript(0);
    world.enemies[0].x = 5.0;
    world.enemies[0].speedY = 5.0;
    CallEnemyScript(0, 1, 0);
    EXPECT_DOUBLE_EQ(0.0, world.enemies[0].x);
    EXPECT_DOUBLE_EQ(0.0, world.enemies[0].speedY);
}

TEST_F(ScriptTest, FailingCallsLeaveNothingBehind)
{
    StageScript("function Enemy1(id) error('every frame') end\n"
                "function Enemy3(id) SetParam(id, GetParam(id) + 1) end\n");
    LoadScript(0);
    // A leaked error value per failed call would overflow the interpreter's stack long before this.
    for (int frame = 0; frame < 100000; ++frame) {
        // Without a new frame the failing calls would use up one frame's budget and the rest would
        // be skipped, so they would no longer test anything. Each frame takes two paths: kind 2
        // has no function, and kind 1 raises an error.
        BeginScriptFrame();
        CallEnemyScript(2, 0, frame);
        CallEnemyScript(1, 0, frame);
    }
    CallEnemyScript(3, 5, 0);
    EXPECT_EQ(1, world.enemies[5].param);
}

// One way for a script to run away. The name becomes part of the test's name, where Google Test
// accepts only letters, digits and underscores, and must be unique; the function text is pasted
// into the body of Enemy0 after its SetParam.
struct RunawayCase {
    const char* name;
    const char* function;
};

class RunawayScriptTest : public ScriptTest, public testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayScriptTest, FailsThatCallAndTheGameGoesOn)
{
    // Enemy0 marks its start and then runs away, while Enemy1 counts its calls. The four calls
    // below share one frame, so two runaway calls must leave enough of that frame's budget for
    // Enemy1 to run after each of them and reach 2.
    StageScript(std::string("function Enemy0(id) SetParam(id, 1) ") + GetParam().function +
                " end\n"
                "function Enemy1(id) SetParam(id, GetParam(id) + 1) end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(1, world.enemies[0].param);
    CallEnemyScript(1, 1, 0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(2, world.enemies[1].param);
}

// Several cases catch errors inside their own loop. If the error for a spent budget were an
// ordinary one, pcall or xpcall would swallow it and the loop would go on, so it has to get
// through to the game. The recursions and the two memory cases can also hit other limits than the
// instruction count, and must end just as cleanly.
INSTANTIATE_TEST_SUITE_P(
    Loops, RunawayScriptTest,
    testing::Values(RunawayCase{"endlessLoop", "while true do end"},
                    RunawayCase{"loopCatchingItsErrors", "while true do pcall(function() while true do end end) end"},
                    RunawayCase{"xpcallHandlerLoops",
                                "while true do xpcall(function() while true do end end, function() "
                                "while true do end end) end"},
                    RunawayCase{"loopInACoroutine",
                                "while true do coroutine.resume(coroutine.create(function() while true do end "
                                "end)) end"},
                    RunawayCase{"endlessRecursion", "local function f() return 1 + f() end f()"},
                    RunawayCase{"nestedCoroutines", "local function f() coroutine.wrap(f)() end f()"},
                    RunawayCase{"recursionThroughMetamethods",
                                "local t = setmetatable({}, {}) getmetatable(t).__index = function(t, k) "
                                "return t[k] end local x = t.a"},
                    RunawayCase{"memoryHog", "local t = {} local s = string.rep('x', 1000000) "
                                             "for i = 1, 1000 do t[i] = s .. i end"},
                    RunawayCase{"hugeString", "local s = string.rep('x', 2000000000)"}),
    [](const testing::TestParamInfo<RunawayCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptTest, EndlessTopLevelFallsBackToTheSharedScript)
{
    // The loop comes after Enemy0, so that definition has already run and stays, as with any other
    // error at the top level. The clock stands still here, which leaves the instruction budget to
    // end the loop.
    StageScript("function Enemy0(id) SetParam(id, 1) end\nwhile true do end\n");
    SharedScript("function Enemy1(id) SetParam(id, 2) end");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(1, world.enemies[0].param);
    EXPECT_EQ(2, world.enemies[1].param);
}

TEST_F(ScriptTest, OnlyTheSteeringLibrariesAreOpen)
{
    // The lists are walked with fixed counts, 19 and 11, because Lua's length operator is not
    // dependable for a table with nils in it. Of collectgarbage only the 'count' query works;
    // collecting, stopping and the call without an argument raise errors that pcall turns into 0.
    StageScript("function Enemy0(id)\n"
                "  local missing = { io, package, debug, require, module, dofile, loadfile, load, loadstring,\n"
                "                     getfenv, setfenv, newproxy, os.execute, os.remove, os.rename, os.exit,\n"
                "                     os.getenv, os.tmpname, os.setlocale }\n"
                "  local n = 0\n"
                "  for i = 1, 19 do if missing[i] == nil then n = n + 1 end end\n"
                "  SetParam(0, n)\n"
                "  local present = { os.clock, os.time, os.date, os.difftime, string.format, table.insert,\n"
                "                    math.sin, pcall, pairs, tostring, coroutine.create }\n"
                "  local m = 0\n"
                "  for i = 1, 11 do if present[i] ~= nil then m = m + 1 end end\n"
                "  SetParam(1, m)\n"
                "  SetParam(2, collectgarbage('count') > 0 and 1 or 0)\n"
                "  SetParam(3, pcall(collectgarbage, 'collect') and 1 or 0)\n"
                "  SetParam(4, pcall(collectgarbage) and 1 or 0)\n"
                "  SetParam(5, pcall(collectgarbage, 'stop') and 1 or 0)\n"
                "end\n");
    LoadScript(0);
    // Starting from -1 lets an expected 0 prove that the script stored it.
    for (FakeEnemy& e : world.enemies)
        e.param = -1;
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(19, world.enemies[0].param);
    EXPECT_EQ(11, world.enemies[1].param);
    EXPECT_EQ(1, world.enemies[2].param);
    EXPECT_EQ(0, world.enemies[3].param);
    EXPECT_EQ(0, world.enemies[4].param);
    EXPECT_EQ(0, world.enemies[5].param);
}

// The stage errors reported since it was last cleared, a line each.
std::string lastStageError;

// Calls Enemy<first>..Enemy<last> for enemies of their numbers, each in a frame of its own; each sets
// its param to 1, then must fail on a spent budget before it sets it again. Failures must reach
// KeepStageError.
void ExpectKindsSpendTheBudget(int first, int last)
{
    for (int kind = first; kind <= last; ++kind) {
        SCOPED_TRACE(kind);
        // A message left over from the kind before would satisfy the search below.
        lastStageError.clear();
        // Each kind has to fail on its own spending, so it starts with a full frame and not with
        // what the last kind left over.
        BeginScriptFrame();
        CallEnemyScript(kind, kind, 0);
        EXPECT_EQ(1, world.enemies[kind].param);
        EXPECT_NE(std::string::npos, lastStageError.find("instruction budget spent")) << lastStageError;
    }
}

// The params of enemies 0, 1, ... as the script set them.
void ExpectParams(std::initializer_list<int32_t> expected)
{
    int index = 0;
    for (int32_t value : expected) {
        EXPECT_EQ(value, world.enemies[index].param) << "enemy " << index;
        index += 1;
    }
}

// Collects the reports for the tests that install it as the stage error handler. It receives
// nothing but the message, so the text goes to a variable outside the tests. Messages are
// appended, not replaced, since one frame can report several; whoever searches the text clears it
// first.
void KeepStageError(const char* message)
{
    lastStageError += message;
    lastStageError += '\n';
}

// The pattern functions are there, also as string methods, and charge their steps to the call's
// budget: a pattern that backtracks for hours in Lua's own matcher ends the call like a loop does.
TEST_F(ScriptTest, PatternFunctionsWorkWithinTheBudget)
{
    StageScript(
        "function Enemy0(id)\n"
        "  local a, b = ('speed=3'):find('=(%d)')\n"
        "  local n = 0\n"
        "  for w in string.gmatch('1 2 3', '%d') do n = n + tonumber(w) end\n"
        "  SetParam(0, a * 100 + b * 10 + tonumber(('x7'):match('%d')))\n"
        "  SetParam(1, n * 10 + select(2, ('aXbX'):gsub('X', '')))\n"
        "end\n"
        "function Enemy1(id) SetParam(id, 1) string.find(string.rep('a', 40), 'a-a-a-a-a-a-a-a-b') SetParam(id, 2) end\n"
        "function Enemy2(id) SetParam(id, 1) local s = ('x'):rep(1e5):gsub('.-.-.-y', '') SetParam(id, 2) end\n"
        "function Enemy3(id)\n"
        "  SetParam(id, 1)\n"
        "  for i = 1, 1e9 do pcall(string.find, ('a'):rep(5000), '.-.-.-b') end\n"
        "  SetParam(id, 2)\n"
        "end\n");
    SetStageErrorHandler(KeepStageError);
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    // '=' is the 6th character of 'speed=3' and the digit the 7th, and 'x7' gives 7: 600 + 70 + 7.
    EXPECT_EQ(677, world.enemies[0].param);
    // 1 + 2 + 3 = 6 from gmatch, times 10, plus the 2 replacements that gsub reports.
    EXPECT_EQ(62, world.enemies[1].param);
    // The patterns end in a letter their text does not contain, so the matcher tries split after
    // split before it can give up. Enemy3 also catches each failure and starts again, which must
    // not earn it a new budget.
    ExpectKindsSpendTheBudget(1, 3);
    SetStageErrorHandler(nullptr);
}

TEST_F(ScriptTest, XpcallStillReportsThroughItsHandler)
{
    StageScript("function Enemy0(id)\n"
                "  local ok, a, b = xpcall(function() return 4, 5 end, function(e) return 'handled' end)\n"
                "  SetParam(0, (ok and 1 or 0) + a * 10 + b * 100)\n"
                "  local ok2, m = xpcall(function() error('x') end, function(e) return 7 end)\n"
                "  SetParam(1, (ok2 and 1 or 0) + m * 10)\n"
                "  local ok3, m3 = xpcall(function() error('x') end, function(e) error('again') end)\n"
                "  SetParam(2, (ok3 and 1 or 0) + (type(m3) == 'string' and 10 or 0))\n"
                "end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    // Success 1, plus 4 x 10 and 5 x 100: xpcall passes on every result of a function that
    // succeeds. In the next check the 0 for failure and the handler's 7 give 70; in the last, a
    // handler that fails itself still leaves a string as the message, giving 10.
    EXPECT_EQ(541, world.enemies[0].param);
    EXPECT_EQ(70, world.enemies[1].param);
    EXPECT_EQ(10, world.enemies[2].param);
}

TEST_F(ScriptTest, CallingIoOrOsExecuteFails)
{
    // The library io and the function os.execute are nil, so using them raises an ordinary Lua
    // error and the second SetParam is not reached.
    StageScript("function Enemy0(id) SetParam(id, 1) io.open('x', 'w') SetParam(id, 2) end\n"
                "function Enemy1(id) SetParam(id, 1) os.execute('true') SetParam(id, 2) end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(1, world.enemies[0].param);
    EXPECT_EQ(1, world.enemies[1].param);
}

// Writer for lua_dump, which may hand over the compiled chunk in several pieces, so each is
// appended. Returning 0 tells it to go on; another value would stop the dump.
int CollectChunk(lua_State*, const void* data, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

TEST_F(ScriptTest, PrecompiledChunksAreRefused)
{
    // A plain interpreter of the test's own compiles the function, and lua_dump writes out the one
    // on top of its stack. The check of the first byte makes sure that the result really is a
    // compiled chunk; a source text here would let the test pass or fail for the wrong reason.
    lua_State* compiler = luaL_newstate();
    ASSERT_EQ(0, luaL_loadstring(compiler, "function Enemy0(id) SetParam(id, 1) end"));
    std::string binary;
    ASSERT_EQ(0, lua_dump(compiler, CollectChunk, &binary));
    lua_close(compiler);
    ASSERT_EQ(LUA_SIGNATURE[0], binary[0]);

    StageScript(binary);
    SharedScript("function Enemy1(id) SetParam(id, 2) end");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(0, world.enemies[0].param);
    EXPECT_EQ(2, world.enemies[1].param) << "refused like a file that does not compile";

    // The chunk's signature is now no longer at the start of the file, so a check of the first
    // byte alone would miss it.
    StageScript("#!/usr/bin/lua\n" + binary);
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(0, world.enemies[0].param) << "also behind a first '#' line";
}

TEST_F(ScriptTest, FirstLineStartingWithHashIsSkipped)
{
    StageScript("#!/usr/bin/lua\nfunction Enemy0(id) SetParam(id, 4) end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(4, world.enemies[0].param);
}

TEST_F(ScriptTest, GlobalsMetatableCannotStopTheGame)
{
    // Lua calls __newindex when a missing global is assigned and __index when one is read. Storing
    // the game's functions by ordinary assignment would therefore enter the endless loop, and
    // looking up the missing Enemy2 raises an error before there is a function to call. That
    // lookup has to be protected like the call itself, as the later call for enemy 2 shows.
    StageScript("function Enemy0(id) SetParam(id, 3) end\n"
                "setmetatable(_G, { __newindex = function() while true do end end,\n"
                "                   __index = function() error('no such global') end })\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(3, world.enemies[0].param) << "the game's functions were registered past __newindex";
    CallEnemyScript(2, 1, 0);  // the lookup itself raises an error
    CallEnemyScript(0, 2, 0);
    EXPECT_EQ(3, world.enemies[2].param);
}

TEST_F(ScriptTest, GlobalsSurviveBetweenCallsButNotAcrossGames)
{
    StageScript("count = 0\nfunction Enemy0(id) count = count + 1 SetParam(id, count) end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(0, 0, 0);
    // Both calls used the same global count. After the next LoadScript it starts from 0 again, so
    // one call gives 1.
    EXPECT_EQ(2, world.enemies[0].param);
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(1, world.enemies[0].param);
}

TEST_F(ScriptTest, NoScriptAtAllIsHarmless)
{
    // Neither a stage script nor a shared one exists in the scratch folder. Calls must do nothing
    // both with such a load and after CloseScript.
    LoadScript(7);
    CallEnemyScript(0, 0, 0);
    CloseScript();
    CallEnemyScript(0, 0, 0);
    CallBossScript(0, 0, 0);
    EXPECT_EQ(0, world.enemies[0].param);
}

std::string HostileFile(const char* name)
{
    return ReadWholeFile((std::string(HJK_HOSTILE_DIR) + "/" + name).c_str());
}

// Runs one frame as the game does: 128 enemies and the boss (index 0 again). Each call first counts
// itself in its enemy's param, so the counts tell how many calls ran.
int CallsRunInOneFrame()
{
    for (FakeEnemy& e : world.enemies)
        e.param = 0;
    BeginScriptFrame();
    for (int i = 0; i < 128; ++i)
        CallEnemyScript(0, i, 0);
    CallBossScript(0, 0, 0);
    int ran = 0;
    for (const FakeEnemy& e : world.enemies)
        ran += e.param;
    // At most 129: one for each of the 128 enemies, and a second one for enemy 0 from the boss
    // call. This needs a script whose Enemy0 adds 1 to the param before anything else and whose
    // Boss0 is the same function; then a call cut short still counts and a skipped one does not.
    return ran;
}

// The stalling scripts of the hostile set, and other ways of spending the budget inside C: every
// call ends, and once a frame's budget is spent the frame's remaining calls are skipped.
TEST_F(ScriptTest, StallingScriptsSpendOnlyTheFramesBudget)
{
    // The loops differ in where the work hides: building strings, sorting with and without a Lua
    // comparison, shifting a growing table at each insert, or scanning long text. Much of it
    // happens inside a single library call, where counting Lua instructions alone would see next
    // to nothing.
    const char* const bodies[] = {
        "local t = os.clock() while os.clock() - t < 1 do end",
        "local keep = {} for i = 1, 8 do keep[i] = string.rep('y', 200 * 1024 + i) end",
        "while true do local s = string.rep('ab', 100000) end",
        "local t = {} for i = 1, 60000 do t[i] = (i * 7919) % 60013 end while true do table.sort(t) end",
        "local t = {} for i = 1, 2000 do t[i] = i end "
        "while true do table.sort(t, function(a, b) return a > b end) end",
        "big = big or {} while true do table.insert(big, 1, 0) end",
        "local s = string.rep('x', 200000) while true do local u = s:upper() end",
        "while true do print(string.rep('p', 1000)) end",
        "while true do local d = os.date(string.rep('%c', 10000)) end",
        "string.find(string.rep('a', 40), 'a-a-a-a-a-a-a-a-b')",
        "while true do local s = string.rep('ab', 50000):gsub('(.)', '%1%1%1%1') end",
        "local s = string.rep('a', 20000) while true do s:find(string.rep('a', 10000) .. 'b', 1, true) end",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        StageScript(std::string("function Enemy0(id) SetParam(id, GetParam(id) + 1) ") + body +
                    " end\nBoss0 = Enemy0\n");
        LoadScript(0);
        int ran = CallsRunInOneFrame();
        EXPECT_GE(ran, 1);
        EXPECT_LT(ran, 129) << "the frame's budget ran out before its last call";
        // The counts can be compared exactly because the clock stands still, so the point where
        // the budget runs out does not depend on the speed of the machine.
        EXPECT_EQ(ran, CallsRunInOneFrame()) << "every frame gets the budget anew";
        CloseScript();
    }
}

TEST_F(ScriptTest, HostileSetScriptsEndEveryCall)
{
    for (const char* name :
         {"lua-hang-string-rep-empty.lua", "lua-slow-os-clock-busy-call.lua", "lua-slow-rep-4mb-per-call.lua"}) {
        SCOPED_TRACE(name);
        // Enemy1 starts on a line of its own, so it still counts as code if the file ends in a
        // comment without a line break.
        StageScript(HostileFile(name) + "\nfunction Enemy1(id) SetParam(id, 1) end\n");
        LoadScript(0);
        BeginScriptFrame();
        CallEnemyScript(0, 0, 0);
        CallEnemyScript(1, 1, 0);
        EXPECT_EQ(1, world.enemies[1].param) << "the game goes on calling";
        CloseScript();
    }
}

// Every coroutine draws on the one budget: creating one is charged, and once a coroutine has spent
// the budget its resumer fails at once, also under pcall.
TEST_F(ScriptTest, CoroutinesShareTheCallsBudget)
{
    // Enemy0 uses many small coroutines, harmless one by one but about 270000 instructions
    // together. Enemy1 and Enemy2 wrap the spent budget in pcall, and Enemy2 keeps resuming and
    // creating coroutines afterwards. Enemy3 starts two more coroutines from each one, so their
    // number doubles with every level. With a budget per coroutine instead of per call, none of
    // these would be stopped in time.
    StageScript("function Enemy0(id)\n"  // 300 coroutines of about 900 instructions each
                "  SetParam(id, 1)\n"
                "  for i = 1, 300 do coroutine.wrap(function() for j = 1, 450 do end end)() end\n"
                "  SetParam(id, 2)\n"
                "end\n"
                "function Enemy1(id)\n"
                "  SetParam(id, 1)\n"
                "  pcall(coroutine.wrap(function() while true do end end))\n"
                "  SetParam(id, 2)\n"
                "end\n"
                "function Enemy2(id)\n"
                "  SetParam(id, 1)\n"
                "  local co = coroutine.create(function() while true do end end)\n"
                "  for i = 1, 1e9 do pcall(coroutine.resume, co) pcall(coroutine.create, print) end\n"
                "  SetParam(id, 2)\n"
                "end\n"
                "function Enemy3(id)\n"
                "  local function f() for i = 1, 300 do end pcall(coroutine.wrap(f)) pcall(coroutine.wrap(f)) end\n"
                "  SetParam(id, 1) f()\n"
                "end\n");
    SetStageErrorHandler(KeepStageError);
    LoadScript(0);
    ExpectKindsSpendTheBudget(0, 3);
    SetStageErrorHandler(nullptr);
}

TEST_F(ScriptTest, CoroutinesKeepTheirResults)
{
    StageScript(
        "function Enemy0(id)\n"
        "  local gen = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) coroutine.yield(b * 2) end)\n"
        "  SetParam(0, gen(4) * 100 + gen(5))\n"
        "  local co = coroutine.create(function(x) error('inner') end)\n"
        "  local ok, message = coroutine.resume(co, 1)\n"
        "  local again, dead = coroutine.resume(co)\n"
        "  SetParam(1, (ok and 1 or 0) + (message:find('inner') and 10 or 0) + (again and 100 or 0)\n"
        "              + (dead == 'cannot resume dead coroutine' and 1000 or 0))\n"
        "  local wrapped = coroutine.wrap(function() error('in wrap') end)\n"
        "  local ok2, m2 = pcall(wrapped)\n"
        "  SetParam(2, (ok2 and 1 or 0) + (m2:find('in wrap') and 10 or 0))\n"
        "  SetParam(3, coroutine.status(co) == 'dead' and 1 or 0)\n"
        "  SetParam(4, select('#', coroutine.resume(coroutine.create(function() return 1, 2, 3 end))))\n"
        "end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    // In order: gen(4) yields 5 and gen(5) yields 10, so 510; a failed resume with its message
    // gives 10 and the dead coroutine's message 1000; the wrapped error gives 10; the status is
    // 'dead'; and resume returns true plus three values, so 4.
    ExpectParams({510, 1010, 10, 1, 4});
}

// C work is charged by what it touches: each of these stays under the call's instruction count
// but not under its charges.
TEST_F(ScriptTest, LibraryWorkInCIsChargedByItsSize)
{
    // Few instructions, much work: the first and the last go through 5 x 200000 characters, the
    // second pushes 40 x 4000 values. The param must stay at 1, which means the call ended before
    // its second SetParam.
    const char* const bodies[] = {
        "local s = string.rep('x', 200000) for i = 1, 5 do local u = s:upper() end",
        "local t = {} for i = 1, 4000 do t[i] = i end for i = 1, 40 do local n = select('#', unpack(t)) end",
        "local s = string.rep('ab', 100000) for i = 1, 5 do local n = tonumber(s) end",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        StageScript(std::string("function Enemy0(id) SetParam(id, 1) ") + body + " SetParam(id, 2) end\n");
        LoadScript(0);
        BeginScriptFrame();
        CallEnemyScript(0, 0, 0);
        EXPECT_EQ(1, world.enemies[0].param);
    }
}

// No one string or table part grows past 256 KB, and an os.date format is short.
TEST_F(ScriptTest, BlocksAreBounded)
{
    // 256 KB are 262144 bytes. 300000 characters are too many, and so are 200000 joined to
    // themselves, though each half is allowed. A table's array part grows by doubling, so 16384
    // entries still fit while 40000 need larger blocks that are refused. Each attempt runs under
    // pcall, as a refusal is an ordinary error that the script may catch.
    StageScript("function Enemy0(id)\n"
                "  local big = string.rep('x', 200000)\n"
                "  SetParam(0, pcall(string.rep, 'x', 300000) and 1 or 0)\n"
                "  SetParam(1, pcall(function() return big .. big end) and 1 or 0)\n"
                "  SetParam(2, pcall(function() local t = {} for i = 1, 16384 do t[i] = i end end) and 1 or 0)\n"
                "  SetParam(3, pcall(function() local t = {} for i = 1, 40000 do t[i] = i end end) and 1 or 0)\n"
                "  SetParam(4, pcall(os.date, string.rep('%c', 200)) and 1 or 0)\n"
                "  SetParam(5, pcall(os.date, '%Y-%m-%d') and 1 or 0)\n"
                "end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    ExpectParams({0, 0, 1, 0, 0, 1});
}

// The frame's calls share one time limit on the script clock (here 1 ms a read): the call that
// passes it fails, the frame's remaining calls are skipped (said once), and the next frame runs.
TEST_F(ScriptTest, FramesTimeLimitSkipsTheRestOfTheFrame)
{
    StageScript("function Enemy0(id) SetParam(id, GetParam(id) + 1) for i = 1, 2000 do end end\nBoss0 = Enemy0\n");
    SetStageErrorHandler(KeepStageError);
    LoadScript(0);
    // Set after LoadScript, so that loading does not use up time on the moving clock.
    clock.step = 1000000;
    int reports = 0;
    for (int frame = 0; frame < 3; ++frame) {
        lastStageError.clear();
        int ran = CallsRunInOneFrame();
        EXPECT_GE(ran, 2);
        EXPECT_LT(ran, 60) << "the clock is read about every fourth call";
        // Adds 1 for a frame whose reports contain the message, so three limited frames with one
        // notice give 1.
        reports += lastStageError.find("the frame's time limit is spent") != std::string::npos;
    }
    EXPECT_EQ(1, reports) << "the skipping is said once";
    // With the clock standing still again the full 129 calls run: a frame that was cut short has
    // no effect on later ones.
    clock.step = 0;
    EXPECT_EQ(129, CallsRunInOneFrame());
    SetStageErrorHandler(nullptr);
}

// The hook reads the clock only every few thousand instructions; the watcher thread makes it read
// it between any two instructions of a call that runs on, so C work inside instructions cannot
// hide from the limit. Each call here is a few hundred instructions of long concatenations whose
// result exists (nothing is allocated), so no count hook ever fires.
TEST_F(ScriptTest, WatcherMakesShortCallsReadTheClock)
{
    // The global b keeps the joined string alive. Lua stores equal strings once, so each a .. a
    // finds b and allocates nothing, yet has to put together 200000 characters first: 120 rounds
    // copy 24 million in a few hundred instructions.
    StageScript("a = string.rep('x', 100000) b = a .. a\n"
                "function Enemy0(id) SetParam(id, GetParam(id) + 1) for i = 1, 120 do local c = a .. a end end\n"
                "Boss0 = Enemy0\n");
    LoadScript(0);
    clock.step = 1000000;
    EXPECT_LT(CallsRunInOneFrame(), 129);
}

TEST_F(ScriptTest, TopLevelHasATimeLimit)
{
    StageScript("function Enemy0(id) SetParam(id, 1) end\nwhile true do end\n");
    SharedScript("function Enemy1(id) SetParam(id, 2) end");
    SetStageErrorHandler(KeepStageError);
    // Unlike in the frame tests, the clock has to move before LoadScript, since the load itself is
    // what is timed.
    clock.step = 200000000;  // 0.2 s a read: the 1 s limit passes long before the 10 M instructions
    lastStageError.clear();
    LoadScript(0);
    EXPECT_NE(std::string::npos, lastStageError.find("enemy.lua:2: time limit spent")) << lastStageError;
    EXPECT_NE(std::string::npos, lastStageError.find("enemy.lua: failed; data\\enemy.lua runs instead"))
        << lastStageError;
    // Stops the clock, or the calls below could run into the frame's own time limit.
    clock.step = 0;
    CallEnemyScript(0, 0, 0);
    CallEnemyScript(1, 1, 0);
    EXPECT_EQ(1, world.enemies[0].param);
    EXPECT_EQ(2, world.enemies[1].param);
    SetStageErrorHandler(nullptr);
}

// Work inside single instructions and trees of coroutines, on the real clock: every frame ends with
// its calls cut short by the budget or the time limit, and the game goes on calling.
TEST_F(ScriptTest, HostileScriptsEndWithinTheFrame)
{
    // Some of these hide their work in one instruction: comparing two strings of 200000
    // characters, next() passing over thousands of emptied slots, or a lookup that climbs 99
    // tables through __index, just under the 100 steps at which Lua itself gives up. Others create
    // coroutines or strings without end.
    const char* const bodies[] = {
        "local function f() for i = 1, 300 do end pcall(coroutine.wrap(f)) pcall(coroutine.wrap(f)) end f()",
        "local a = string.rep('x', 120000) local b = a .. a while true do local c = a .. a end",
        "local a = string.rep('\\0', 200000) local b = a .. '' while true do local c = a < b end",
        "if not emptied then emptied = {} for i = 1, 4000 do emptied['k' .. i] = i end "
        "for k in pairs(emptied) do emptied[k] = nil end end while true do local k = next(emptied) end",
        "local t = {} for i = 1, 4000 do t[i] = i end local function f(...) return select('#', ...) end "
        "while true do f(unpack(t)) end",
        "while true do pcall(os.date, string.rep('%c', 100000)) end",
        "local t = {} for i = 1, 99 do t = setmetatable({}, {__index = t}) end while true do local x = t.missing end",
        "local s = string.rep('x', 250000) while true do local u = s:upper() end",
        "keep = {} for i = 1, 1e6 do keep[i] = 'k' .. i end",
    };
    // Null selects the real clock. The number of calls then depends on the machine, so the test
    // checks bounds and does not compare the two frames with each other.
    SetScriptCpuClock(nullptr);
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        StageScript(std::string("function Enemy0(id) SetParam(id, GetParam(id) + 1) ") + body +
                    " end\nBoss0 = Enemy0\nfunction Enemy1(id) SetParam(id, 7) end\n");
        LoadScript(0);
        // The second frame meets what the first left in the script's globals, such as the emptied
        // table or a large keep.
        for (int frame = 0; frame < 2; ++frame) {
            int ran = CallsRunInOneFrame();
            EXPECT_GE(ran, 1);
            EXPECT_LT(ran, 129);
        }
        // The frame before spent its budget, so Enemy1 would be skipped without a new one.
        BeginScriptFrame();
        CallEnemyScript(1, 3, 0);
        EXPECT_EQ(7, world.enemies[3].param) << "the game goes on calling";
        CloseScript();
    }
}

TEST_F(ScriptTest, CheapCallsNeverRunOutOfTheFramesBudget)
{
    // The counterpart of the tests for stalling scripts: 129 calls that each draw 50 numbers, sort
    // them and build a short string have to fit into one frame. Raising a charge or lowering a
    // budget must leave this passing, or ordinary stages would lose calls.
    StageScript("function Enemy0(id, age)\n"
                "  SetParam(id, GetParam(id) + 1)\n"
                "  local t = {}\n"
                "  for i = 1, 50 do t[i] = math.random(1, 100) end\n"
                "  table.sort(t)\n"
                "  local s = string.rep('ab', 20) .. tostring(age)\n"
                "end\nBoss0 = Enemy0\n");
    LoadScript(0);
    for (int frame = 0; frame < 100; ++frame)
        ASSERT_EQ(129, CallsRunInOneFrame()) << frame;
}

TEST_F(ScriptTest, LibraryFunctionsKeepTheirResults)
{
    StageScript("function Enemy0(id)\n"
                "  local t = {5, 3, 9, 1, 7, 3}\n"
                "  table.sort(t)\n"
                "  SetParam(0, tonumber(table.concat(t)))\n"
                "  table.sort(t, function(a, b) return a > b end)\n"
                "  SetParam(1, tonumber(table.concat(t)))\n"
                "  SetParam(2, #string.rep('abc', 4) * 100 + #('x'):rep(0) * 10 + #string.rep('', 5))\n"
                "  SetParam(3, pcall(string.rep, 'x', 2^40) and 1 or 0)\n"
                "  table.insert(t, 1, 4)\n"
                "  SetParam(4, t[1] * 10 + #t)\n"
                "  SetParam(5, table.maxn == nil and 1 or 0)\n"
                "  SetParam(6, select('#', unpack({1, 2, 3})))\n"
                "end\n");
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    // The sorted digits joined in both directions; 12 characters x 100 with two empty strings; a
    // refused length of 2^40; 4 x 10 plus the 7 entries after the insert; table.maxn missing; and
    // three unpacked values.
    ExpectParams({133579, 975331, 1200, 0, 47, 1, 3});
}

// The scripts' generator is their own: reseeding it leaves the game's rand() alone, the same seed
// gives the same draws, and the ranges are Lua's.
TEST_F(ScriptTest, ScriptsHaveARandomGeneratorOfTheirOwn)
{
    StageScript(
        "function Enemy0(id)\n"
        "  math.randomseed(42)\n"
        "  local ok = 1\n"
        "  for i = 1, 1000 do\n"
        "    local r, m, n = math.random(), math.random(6), math.random(-3, 3)\n"
        "    if r < 0 or r >= 1 or m < 1 or m > 6 or m % 1 ~= 0 or n < -3 or n > 3 or n % 1 ~= 0 then ok = 0 end\n"
        "  end\n"
        "  SetParam(0, ok)\n"
        "  SetParam(1, pcall(math.random, 0) and 1 or 0)\n"
        "  SetParam(2, pcall(math.random, 3, 2) and 1 or 0)\n"
        "end\n"
        "function Enemy1(id) SetParam(id, math.random(1000000)) end\n");
    // Draws the number that seed 7 gives first and seeds again, so the game's next rand() is
    // known. Had a script drawn from or reseeded that generator, the comparison below would fail.
    srand(7);
    int expected = rand();
    srand(7);
    // An interpreter takes its seed when it is created, so this has to come before LoadScript.
    SetScriptSeed(99);
    LoadScript(0);
    CallEnemyScript(0, 0, 0);
    EXPECT_EQ(expected, rand()) << "math.randomseed did not touch the game's generator";
    EXPECT_EQ(1, world.enemies[0].param);
    // A range with nothing in it, 1 to 0 here and 3 to 2 next, raises an error as in standard Lua.
    EXPECT_EQ(0, world.enemies[1].param);
    EXPECT_EQ(0, world.enemies[2].param);

    // The game before reseeded with 42 and drew 3000 numbers. A new load forgets that and starts
    // from 99 again, so the two loads below must agree on their first draw.
    LoadScript(0);
    CallEnemyScript(1, 5, 0);
    int first = world.enemies[5].param;
    LoadScript(0);
    CallEnemyScript(1, 5, 0);
    EXPECT_EQ(first, world.enemies[5].param) << "each game's interpreter starts from the seed";
    SetScriptSeed(100);
    LoadScript(0);
    CallEnemyScript(1, 5, 0);
    EXPECT_NE(first, world.enemies[5].param);
}

}  // namespace
