// Enemy scripts through the real loader and the game's calls: a test stage's "enemy.lua", then a
// few frames of calls for every kind and the boss with the world's real functions behind them.
#include "FuzzSupport.h"

#include "world/Script.h"
#include "content/Settings.h"
#include "world/World.h"

#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    mkdir("stage_edit", 0755);
    ResetSettings(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteFile("stage_edit/enemy.lua", data, size);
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
