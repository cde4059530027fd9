// Enemy scripts through the real loader and the game's calls: a test stage's "enemy.lua", then a
// few frames of calls for every kind and the boss with the world's real functions behind them.
// Depending on the input's length the script's functions run as they are, each call inside a
// coroutine of its own, or as coroutines kept across frames (created once per enemy, resumed every
// frame, so that suspended and spent coroutines meet later calls); the corpus holds scripts that
// spend the budget through coroutines and through C work inside single instructions.
#include "FuzzSupport.h"
#include "content/Settings.h"
#include "world/Script.h"
#include "world/World.h"

#include <sys/stat.h>

#include <string>

namespace {

const char* const kCallInCoroutine =
    "\nfor _, name in ipairs({'Enemy0', 'Enemy1', 'Enemy2', 'Enemy3', 'Boss0', 'Boss1', 'Boss2'}) do\n"
    "  local f = rawget(_G, name)\n"
    "  if type(f) == 'function' then rawset(_G, name, function(id, age) return coroutine.wrap(f)(id, age) end) end\n"
    "end\n";

const char* const kCoroutinesAcrossFrames =
    "\nlocal kept = {}\n"
    "for _, name in ipairs({'Enemy0', 'Enemy1', 'Enemy2', 'Enemy3', 'Boss0', 'Boss1', 'Boss2'}) do\n"
    "  local f = rawget(_G, name)\n"
    "  if type(f) == 'function' then\n"
    "    rawset(_G, name, function(id, age)\n"
    "      local c = kept[id]\n"
    "      if not c or coroutine.status(c) == 'dead' then\n"
    "        c = coroutine.create(function(i, a) while true do f(i, a) i, a = coroutine.yield() end end)\n"
    "        kept[id] = c\n"
    "      end\n"
    "      local ok, message = coroutine.resume(c, id, age)\n"
    "      if not ok then error(message, 0) end\n"
    "    end)\n"
    "  end\n"
    "end\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    mkdir("stage_edit", 0755);
    ResetSettings(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size % 3 == 1)
        text += kCallInCoroutine;
    else if (size % 3 == 2)
        text += kCoroutinesAcrossFrames;
    FuzzWriteFile("stage_edit/enemy.lua", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    SetScriptSeed(static_cast<uint32_t>(size));
    LoadScript(-2);
    for (int i = 0; i < 8; ++i) {
        enemies[i].life = 100;
        enemies[i].kind = i % 5;
        enemies[i].x = 300 + i;
        enemies[i].y = 200;
    }
    for (int frame = 0; frame < 3; ++frame) {
        BeginScriptFrame();
        for (int i = 0; i < 8; ++i) {
            if (enemies[i].kind == 4)
                CallBossScript(frame % 3, i, frame);
            else
                CallEnemyScript(enemies[i].kind, i, frame);
        }
    }
    CloseScript();
    return 0;
}
