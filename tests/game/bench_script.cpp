// The cost of one frame's script calls: 128 enemies, each steered by its kind's function with a few
// calls into the game, as a stage script does it.

#include "game/ScriptFakes.h"

#include "fakes/ScratchDirectory.h"

#include "game/Script.h"

#include <benchmark/benchmark.h>

namespace {

const char* const stageScript =
    "function Enemy0(id, age)\n"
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
    for (int i = 0; i < 128; ++i)
        world.enemies[i] = FakeEnemy{100, 600.0 - i, 16.0 + 3 * i, -2.0, 0.0, i % 4, 0};
    int age = 0;
    for (auto _ : state) {
        for (int i = 0; i < 128; ++i)
            CallEnemyScript(world.enemies[i].kind, i, age);
        ++age;
        world.spawnedShots.clear();  // the game's shot table is fixed; keep the fake's from growing
    }
    state.SetLabel("one frame = 128 script calls");
    CloseScript();
}
BENCHMARK(BM_ScriptFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
