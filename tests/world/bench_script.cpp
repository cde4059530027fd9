// The cost of one frame's script calls: 128 enemies, each steered by its kind's function with a few
// calls into the game, as a stage script does it.

#include "fakes/LogFile.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptFakes.h"
#include "world/Script.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Each function stands for one kind of load. Enemy2 aims only while its parameter is 0 and then
// sets it to 1, so later calls stop after the first comparison. Enemy3 loops over eight directions
// on every 30th age.
const char* const stageScript = "function Enemy0(id, age)\n"
                                "  if age % GetShotInterval(id) == 0 then SetShot(id, GetHomingDegree(id), 1) end\n"
                                "end\n"
                                "function Enemy1(id, age)\n"
                                "  SetSpeedY(id, math.sin(age * 0.05) * GetSpeed(id))\n"
                                "  if CheckGroundHit(id) == 1 then SetSpeedY(id, -GetSpeedY(id)) end\n"
                                "end\n"
                                "function Enemy2(id, age)\n"
                                "  local p = GetParam(id)\n"
                                "  if p == 0 and GetEnemyX(id) < GetPlayerX() + 200 then\n"
                                "    SetParam(id, 1)\n"
                                "    local a = GetHomingDegree(id)\n"
                                "    SetSpeedX(id, math.cos(a) * GetSpeed(id) * 1.5)\n"
                                "    SetSpeedY(id, math.sin(a) * GetSpeed(id) * 1.5)\n"
                                "  end\n"
                                "end\n"
                                "function Enemy3(id, age)\n"
                                "  if age % 30 == 0 then\n"
                                "    for i = 0, 7 do SetShot(id, i * math.pi / 4 + age * 0.01, 0.8) end\n"
                                "  end\n"
                                "  if GetLife(id) < 50 then SetSpeedX(id, GetSpeedX(id) * 1.02) end\n"
                                "end\n";

void BM_ScriptFrame(benchmark::State& state)
{
    ScratchDirectory scratch;
    scratch.Write("data\\stage\\stage00\\enemy.lua", stageScript);
    LoadScript(0);
    // i % 4 deals the 128 enemies out evenly, 32 to each of the four functions.
    for (int i = 0; i < 128; ++i)
        world.enemies[i] = FakeEnemy{100, 600.0 - i, 16.0 + 3 * i, -2.0, 0.0, i % 4, 0};
    // All enemies share this age and it grows through the whole run, so the frames differ in cost:
    // on each multiple of 30 the 32 enemies of kind 3 ask for 32 x 8 = 256 shots at once. The
    // reported time is the average over such frames and the quiet ones.
    int age = 0;
    for (auto _ : state) {
        BeginScriptFrame();
        for (int i = 0; i < 128; ++i)
            CallEnemyScript(world.enemies[i].kind, i, age);
        ++age;
        world.spawnedShots.clear();  // the game's shot table is fixed; keep the fake's from growing
    }
    state.SetLabel("one frame = 128 script calls");
    CloseScript();
}
BENCHMARK(BM_ScriptFrame)->Unit(benchmark::kMicrosecond);

// The stalling scripts of the hostile set, called for 128 enemies and the boss in one frame: what a
// frame costs at worst beyond the game's own work.
// file: one of the hostile set, or the script text itself when it starts with "function".
void BM_HostileScriptFrame(benchmark::State& state, const char* file)
{
    ScratchDirectory scratch;
    std::string text = file;
    if (text.compare(0, 8, "function") != 0)
        text = ReadWholeFile((std::string(HJK_HOSTILE_DIR) + "/" + file).c_str());
    // The alias has to come after the script's text, when Enemy0 is defined. It makes the boss
    // call run the same function, which gives 128 + 1 = 129 calls a frame.
    scratch.Write("data\\stage\\stage00\\enemy.lua", text + "\nBoss0 = Enemy0\n");
    LoadScript(0);
    for (auto _ : state) {
        BeginScriptFrame();
        for (int i = 0; i < 128; ++i)
            CallEnemyScript(0, i, 0);
        CallBossScript(0, 0, 0);
    }
    state.SetLabel("one frame = 129 hostile script calls");
    CloseScript();
}
// The string becomes the `file` argument and the name before it is added to the benchmark's name.
// This one and the next two name files of the hostile set.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, stringRepEmpty, "lua-hang-string-rep-empty.lua")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileScriptFrame, osClockBusyCall, "lua-slow-os-clock-busy-call.lua")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileScriptFrame, rep4MbPerCall, "lua-slow-rep-4mb-per-call.lua")->Unit(benchmark::kMillisecond);
// The loop has no exit of its own, so the time measured is that of having each call cut off from
// outside.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, endlessLoop, "function Enemy0() while true do end end")
    ->Unit(benchmark::kMillisecond);
// The modulus scrambles the values (12 gives 95028, 13 gives 2944), so the first sort has real
// work. Each sort is one library call on 100000 numbers, during which no Lua instructions of the
// script run.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, sortEveryCall,
                  "function Enemy0() local t = {} for i = 1, 100000 do t[i] = (i * 7919) % 100003 end "
                  "while true do table.sort(t) end end")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileScriptFrame, insertAtFront,
                  "big = big or {} function Enemy0() while true do table.insert(big, 1, 0) end end")
    ->Unit(benchmark::kMillisecond);
// Without a 'b' the match fails only after trying every way to share the letters among eight lazy
// repeats: from the first position alone C(48, 8), about 377 million.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, backtrackingFind,
                  "function Enemy0() string.find(string.rep('a', 40), 'a-a-a-a-a-a-a-a-b') end")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileScriptFrame, backtrackingGsub,
                  "function Enemy0() local s = ('x'):rep(1e5):gsub('.-.-.-y', '') end")
    ->Unit(benchmark::kMillisecond);
// pcall catches an error raised inside the search and the loop starts the next one, so an ordinary
// error does not end the call.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, caughtBacktracking,
                  "function Enemy0() while true do pcall(string.find, ('a'):rep(5000), '.-.-.-b') end end")
    ->Unit(benchmark::kMillisecond);
// No backtracking here: each of the 100000 letters is compared with 4000 set members, about 400
// million comparisons, and the empty matches still insert an 'x'.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, wideSetStar,
                  "function Enemy0() local s = ('a'):rep(1e5):gsub('[' .. ('b'):rep(4000) .. ']*', 'x') end")
    ->Unit(benchmark::kMillisecond);
// Matching is trivial and the output is the load: 100000 characters, each replaced by 100 copies
// of itself, make 10 million bytes.
BENCHMARK_CAPTURE(BM_HostileScriptFrame, gsubOutput,
                  "function Enemy0() local s = ('ab'):rep(5e4):gsub('.', ('%0'):rep(100)) end")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
