// The in-game frame: the world steps in their fixed order, then the picture of what they left.

#include "content/Settings.h"
#include "content/Stage.h"
#include "world/Display.h"
#include "world/GameInput.h"
#include "world/Script.h"
#include "world/World.h"

namespace {

// The scroll stops where the last screen of the map is in view.
double ScrollLimit()
{
    return (stageLength - 20.0) * CELL_SIZE;
}

void ScrollStage()
{
    if (bossTimer == 0 && clearTimer == 0)
        scrollX += scrollSpeed;
    if (ScrollLimit() < scrollX) {
        scrollX = ScrollLimit();
        clearTimer = 1;
    }
}

}  // namespace

// Steps 1 to 14; false when the scene ended in this frame.
static bool RunWorldSteps()
{
    gameFrame += 1;
    BeginScriptFrame();
    ScrollStage();
    if (bossTimer != 0)
        bossTimer += 1;
    if (clearTimer != 0 && RunClearSequence())
        return false;
    if (lives == 0 && RunGameOverWait())
        return false;
    if (lives != 0)
        UpdateShip();
    UpdatePlayerShots();
    ClearEnemyGrid();
    SpawnColumnEnemies();
    UpdateEnemies();
    UpdateEnemyShots();
    UpdateEffects();
    UpdateItems();
    UpdateBossMusic();
    return true;
}

uint16_t frameInput;

bool StepWorld(uint16_t input)
{
    frameInput = input;
    return RunWorldSteps();
}
