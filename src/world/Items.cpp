#include "content/Game.h"
#include "content/Settings.h"
#include "world/World.h"

namespace {

// The power-item score grows with the power gained in this game, shared among the extra enemies.
double PowerItemScore()
{
    int64_t r = enemiesPerItem >= 1 && enemiesPerItem <= 5 ? enemiesPerItem : 5;
    int64_t divisor = ExtraEnemiesDivisor();
    return double((int64_t(power) - startPower) / (divisor * divisor) * r * r);
}

void CollectItem(Item& item)
{
    if (item.kind == ITEM_BOMB) {
        bombs += 1;
    } else if (item.kind == ITEM_OPTION) {
        if (optionCount < MAX_OPTIONS)
            optionCount += 1;
    } else {
        power += 1;
        AddScore(PowerItemScore());
    }
    StartSound(SOUND_POWER_UP);
    item.active = 0;
}

// Within 64 pixels the item is pulled a quarter of the way; once attracted, the pull grows.
void AttractItem(Item& item)
{
    if (HitCircle(ToInt(shipX), ToInt(shipY), 64, ToInt(item.x), ToInt(item.y), 64))
        item.attract = 1;
    if (item.attract == 0)
        return;
    int dx = ToInt(shipX - item.x);
    int dy = ToInt(shipY - item.y);
    item.speedX = dx * 0.05 * (item.attract + 4);
    item.speedY = dy * 0.05 * (item.attract + 4);
    item.attract += 1;
}

void UpdateItem(Item& item)
{
    if (lives != 0)
        AttractItem(item);
    item.x += item.speedX;
    item.y += item.speedY;
    // Leaving at the left edge (NaN counts as gone); the pick-up below still applies in this frame.
    if (!(item.x >= -32))
        item.active = 0;
    if (lives != 0 && HitCircle(ToInt(shipX), ToInt(shipY), 16, ToInt(item.x), ToInt(item.y), item.attract + 16))
        CollectItem(item);
}

}  // namespace

void SpawnItem(int x, int y, int kind)
{
    int slot = AllocateSlot(items, itemCursor);
    if (slot < 0)
        return;
    Item& item = items[slot];
    item.active = 1;
    item.x = x;
    item.y = y;
    item.speedX = -scrollSpeed;
    item.speedY = 0;
    item.attract = 0;
    item.kind = kind;
}

void DropItemFor(const Enemy& e)
{
    if (enemiesPerItem <= 0 || !e.countsForItems)
        return;
    itemMeter += EnemyItemWeight(e.kind);
    if (!(enemiesPerItem < itemMeter))
        return;
    // Every 16th item is a bomb, the 8th of every 16 an option, the rest power.
    int kind = ITEM_POWER;
    if (itemCounter % 16 == 0)
        kind = ITEM_BOMB;
    else if (itemCounter % 16 == 8)
        kind = ITEM_OPTION;
    itemCounter += 1;
    SpawnItem(ToInt(e.x), ToInt(e.y), kind);
    itemMeter -= enemiesPerItem;
}

void UpdateItems()
{
    for (Item& item : items)
        if (item.active)
            UpdateItem(item);
}
