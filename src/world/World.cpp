#include "world/World.h"

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/Script.h"

#include <algorithm>

Enemy enemies[ENEMY_CAPACITY];
PlayerShot playerShots[PLAYER_SHOT_CAPACITY];
EnemyShot enemyShots[ENEMY_SHOT_CAPACITY];
Effect effects[EFFECT_CAPACITY];
Item items[ITEM_CAPACITY];
TrailPoint trail[TRAIL_LENGTH];
int32_t trailHead;

int32_t enemyCursor;
int32_t playerShotCursor;
int32_t enemyShotCursor;
int32_t effectCursor;
int32_t itemCursor;

bool effectsFull;
bool enemyShotsFull;
bool fullTableMarking;
bool columnArmed = true;
bool shipInvincible = false;

int32_t lives;
int32_t power;
int32_t optionCount;
int32_t shotCooldown;
int32_t score;
double scrollX;
int32_t gameFrame;
int32_t bossTimer;
int32_t clearTimer;
int32_t gameOverTimer;
int32_t bossCreditTimer;
double itemMeter;
int32_t itemCounter;
bool demoPlay;

double shipX;
double shipY;
int32_t shipTilt;
int32_t shipAge;
int32_t bombs;

namespace {

void FreeAllRecords()
{
    for (PlayerShot& s : playerShots)
        s.active = 0;
    for (Enemy& e : enemies)
        e.life = 0;
    for (EnemyShot& s : enemyShots)
        s.active = 0;
    for (Effect& f : effects)
        f.active = 0;
    for (Item& i : items)
        i.active = 0;
    effectsFull = enemyShotsFull = false;
}

// A test stage's start column is on screen where a section's column is, and leaves the last screen
// of the map to play.
double StartScroll()
{
    int32_t column = TestStageColumn();
    if (currentStage < 0 && column >= 0 && column < stageLength)
        return std::max(0.0, std::min(column - 15.0, stageLength - 21.0) * CELL_SIZE);
    if (startPoint == 2)
        return (section1Column - 15.0) * CELL_SIZE;
    if (startPoint == 3)
        return (section2Column - 15.0) * CELL_SIZE;
    return 0.0;
}

}  // namespace

void StartSound(int slot)
{
    soundModule->Play(slot, false);
}

int32_t StageSection()
{
    // Compared as doubles so that no section column can overflow the product.
    if ((section2Column - 20.0) * CELL_SIZE < scrollX)
        return 2;
    if ((section1Column - 20.0) * CELL_SIZE < scrollX)
        return 1;
    return 0;
}

// The cursors and the column trigger are kept from the previous game.
void NewGame()
{
    // Reset before the stage's script runs: its clocks count from the frame number.
    gameFrame = 0;
    ChooseStage();
    LoadScript(currentStage);
    FreeAllRecords();
    ClearEnemyGrid();
    trailHead = 0;
    sceneCode = SCENE_TITLE;

    ShipReset(true);  // and lives
    power = startPower;
    optionCount = startOptions;
    shotCooldown = 0;
    score = 0;
    scrollX = StartScroll();
    bossTimer = 0;
    clearTimer = 0;
    gameOverTimer = 0;
    bossCreditTimer = 0;
    itemMeter = 0.0;
    itemCounter = 1;
    demoPlay = false;
    for (int font = FONT_MENU; font <= FONT_BIG; font++)
        drawModule->Font->SetColor(font, textColor);
}

void SpawnEffect(int x, int y, int kind, double scale)
{
    int slot = AllocateSlot(effects, effectCursor, effectsFull);
    if (slot < 0)
        return;
    Effect& f = effects[slot];
    f.active = 1;
    f.x = x;
    f.y = y;
    f.scale = scale;
    f.age = 0;
    f.kind = kind;
}

void UpdateEffects()
{
    // An explosion lasts one pass through its sprite's frames.
    int64_t lifetime = int64_t(effectSprite.frameCount) * effectSprite.frameTime;
    for (Effect& f : effects) {
        if (!f.active)
            continue;
        f.age += 1;
        if (f.age >= lifetime) {
            f.active = 0;
            effectsFull = false;
        }
    }
}
