/*
 * Exercises the item rules through the world's global state: when an enemy leaves an item and of
 * which kind, how the item drifts or is pulled towards the ship, and what collecting it gives. A
 * typical test sets the globals a rule reads, drops or spawns an item, runs UpdateItems for one
 * frame and reads the globals again. The last test follows AddScore into the hi-score table
 * instead.
 */
#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

namespace {

class ItemsTest : public WorldTest {
protected:
    // Builds an enemy that feeds the item meter. The fractions in its position serve the
    // truncation check: an item dropped at 300.7, 200.2 must start at 300, 200.
    Enemy MapEnemy()
    {
        Enemy e = {};
        e.kind = 0;
        e.x = 300.7;
        e.y = 200.2;
        e.countsForItems = 1;
        return e;
    }
};

TEST_F(ItemsTest, MeterDropsAnItemEverySevenEnemiesAfterTheEighth)
{
    enemiesPerItem = 7;
    std::vector<int> dropsAt;
    for (int n = 1; n <= 22; n++) {
        int before = ActiveItems();
        DropItemFor(MapEnemy());
        if (ActiveItems() > before)
            dropsAt.push_back(n);
    }
    EXPECT_EQ(dropsAt, (std::vector<int>{8, 15, 22}));
    // The enemy that drops an item already counts towards the next one: after the 22nd the meter
    // is at 1.0, not 0, which keeps the step at 7.
    EXPECT_EQ(itemMeter, 1.0);
    EXPECT_EQ(items[0].x, 300);
    EXPECT_EQ(items[0].y, 200);
    EXPECT_EQ(items[0].speedX, -1.5);
}

TEST_F(ItemsTest, DropOrderRepeatsEverySixteenItems)
{
    enemiesPerItem = 1;
    std::vector<int> kinds;
    for (int n = 0; n < 34; n++) {  // the first enemy only fills the meter
        DropItemFor(MapEnemy());
        for (Item& i : items)
            if (i.active) {
                kinds.push_back(i.kind);
                i.active = 0;
            }
    }
    // 34 enemies give 33 items, two full rounds of 16 and one more: options at 8 and 24, bombs at
    // 16 and 32, power items otherwise.
    ASSERT_EQ(kinds.size(), 33u);
    for (int k = 0; k < 33; k++) {
        int counter = k + 1;
        int expected = counter % 16 == 0 ? ITEM_BOMB : counter % 16 == 8 ? ITEM_OPTION : ITEM_POWER;
        EXPECT_EQ(kinds[k], expected) << "item " << counter;
    }
}

TEST_F(ItemsTest, NoItemsWhenTheRateIsZeroOrTheEnemyCameFromTheScript)
{
    enemiesPerItem = 0;
    for (int n = 0; n < 20; n++)
        DropItemFor(MapEnemy());
    EXPECT_EQ(itemMeter, 0.0);
    enemiesPerItem = 1;
    Enemy scripted = MapEnemy();
    scripted.countsForItems = 0;
    for (int n = 0; n < 20; n++)
        DropItemFor(scripted);
    EXPECT_EQ(ActiveItems(), 0);
}

struct PowerScoreCase {
    int startPower, powerBefore, extras, perItem, expected;
};

TEST_F(ItemsTest, PowerItemScore)
{
    const PowerScoreCase cases[] = {
        {0, 0, 0, 5, 25},                       // (1 / 1) x 5 x 5
        {0, 9, 0, 3, 90},                       // 10 x 3 x 3
        {0, 9, 0, 0, 250},                      // r = 5 outside 1..5
        {0, 9, 0, 100, 250}, {0, 9, 1, 5, 50},  // (10 / 4) = 2, x 25
        {8, 2, 0, 5, 1},                        // negative before AddScore: awards 1
        {0, 7, -1, 5, 200},                     // -1 extras from a damaged file must not divide by zero
    };
    for (const PowerScoreCase& c : cases) {
        // The expected scores are totals, so each case has to start from a score of 0.
        ResetWorldState();
        sound.Clear();
        startPower = c.startPower;
        power = c.powerBefore;
        extraEnemies = c.extras;
        enemiesPerItem = c.perItem;
        lives = 2;
        ShipReady(300, 200);
        SpawnItem(300, 200, ITEM_POWER);
        UpdateItems();
        EXPECT_EQ(power, c.powerBefore + 1);
        EXPECT_EQ(score, c.expected) << "start " << c.startPower << " power " << c.powerBefore << " extras " << c.extras
                                     << " rate " << c.perItem;
        EXPECT_EQ(sound.plays[SOUND_POWER_UP], 1);
    }
}

TEST_F(ItemsTest, CollectingBombsAndOptions)
{
    ShipReady(300, 200);
    bombs = 0;
    optionCount = 99;
    const int kinds[] = {ITEM_BOMB, ITEM_BOMB, ITEM_OPTION, ITEM_OPTION};
    for (int kind : kinds) {
        SpawnItem(300, 200, kind);
        UpdateItems();
    }
    EXPECT_EQ(bombs, 2);
    EXPECT_EQ(optionCount, 100);  // at most 100
    EXPECT_EQ(ActiveItems(), 0);
    EXPECT_EQ(score, 0);
}

TEST_F(ItemsTest, AttractionPullsAQuarterNearTheShipAndGrowsOutside)
{
    ShipReady(300, 200);
    SpawnItem(350, 200, ITEM_BOMB);  // 50 away: inside 64
    UpdateItems();
    EXPECT_EQ(items[0].attract, 2);
    // The speed is set before the item moves in the same update: 50 x 0.05 x 5 = 12.5, a quarter
    // of the distance, takes x from 350 to 337.5.
    EXPECT_EQ(items[0].speedX, -50 * 0.05 * 5);
    EXPECT_EQ(items[0].x, 350 - 12.5);
    ResetWorldState();
    ShipReady(300, 200);
    SpawnItem(400, 200, ITEM_BOMB);
    items[0].attract = 3;  // attracted before, now outside the range
    UpdateItems();
    EXPECT_EQ(items[0].speedX, -100 * 0.05 * 7);
    EXPECT_EQ(items[0].attract, 4);
}

TEST_F(ItemsTest, NoAttractionOrPickUpWithoutAShip)
{
    // The item lies exactly where a ship would collect it; without one it drifts on by its own
    // -1.5 to 298.5.
    lives = 0;
    shipX = 300;
    shipY = 200;
    SpawnItem(300, 200, ITEM_POWER);
    UpdateItems();
    EXPECT_EQ(ActiveItems(), 1);
    EXPECT_EQ(items[0].x, 298.5);
    EXPECT_EQ(items[0].attract, 0);
}

TEST_F(ItemsTest, ItemLeavingAtTheLeftIsStillCollectedInThatFrame)
{
    ShipReady(-40, 200);  // the ship's own position is not clamped here
    SpawnItem(-31, 200, ITEM_BOMB);
    bombs = 0;
    UpdateItems();
    EXPECT_EQ(bombs, 1);
    SpawnItem(-31, 300, ITEM_BOMB);
    UpdateItems();  // far from the ship: just leaves
    EXPECT_EQ(ActiveItems(), 0);
    EXPECT_EQ(bombs, 1);
}

// The expected entry is stage x 2, plus 1 for custom rules: stage 3 with custom rules gives 7,
// stage 2 with a preset gives 5.
struct HiScoreCase {
    int stage;
    bool custom;
    int entry;            // -1: none
    bool preset = false;  // the stage's rules with a difficulty preset on them count as custom rules
};

TEST_F(ItemsTest, ScoreFollowsTheHiScoreOfTheStageAndRuleSet)
{
    const HiScoreCase cases[] = {{0, false, 0},   {0, true, 1},   {3, false, 6}, {3, true, 7},
                                 {-2, false, -1}, {4, false, -1}, {7, true, -1}, {2, false, 5, true}};
    for (const HiScoreCase& c : cases) {
        ResetWorldState();
        currentStage = c.stage;
        customSettings = c.custom;
        difficultyInForce = c.preset;
        saveData.hiScores[0] = 250;
        AddScore(200);  // below the hi-score: unchanged
        AddScore(100.9);
        AddScore(0.5);  // below 1 awards 1
        AddScore(-30);
        // 200 + 100 + 1 + 1: the fraction of 100.9 is dropped, and 0.5 and -30 award 1 each.
        EXPECT_EQ(score, 302);
        int32_t* slot = HiScoreSlot();
        if (c.entry < 0) {
            EXPECT_EQ(slot, nullptr) << "stage " << c.stage;
            // Earlier cases wrote 302 into their entries, so this also relies on the reset having
            // cleared the table.
            for (int32_t v : saveData.hiScores)
                EXPECT_TRUE(v == 0 || v == 250);
        } else {
            ASSERT_EQ(slot, &saveData.hiScores[c.entry]);
            EXPECT_EQ(*slot, 302);
        }
    }
    difficultyInForce = false;
}

}  // namespace
