// An image set's layout file ("img.csv") through the image-set loader, then frames drawn with it,
// so that the display arithmetic meets every value the file can give.
#include "FuzzSupport.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/RecordingDraw.h"
#include "world/Display.h"
#include "world/World.h"

static RecordingDraw draw;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    drawModule = &draw;
    ResetSettings(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteFile("img.csv", data, size);
    imageSetChoice = -2;
    currentImageSet = -10;  // the choice changed: the set is loaded again
    LoadImageSet();
    lives = 3;
    bombs = 12;
    score = 123456;
    gameFrame = 300;
    bossCreditTimer = 50;
    playerShots[0].active = 1;
    items[0].active = 1;
    effects[0].active = 1;
    effects[0].scale = 1.0;
    enemyShots[0].active = 1;
    enemies[0].life = 100;
    enemies[0].kind = 4;
    enemies[1].life = 10;
    enemies[1].kind = 2;
    for (bool flag : {false, true}) {
        hudIcons = bossBarImage = rotateEnemyShots = flag;
        draw.Forget();
        DrawInGame();
    }
    return 0;
}
