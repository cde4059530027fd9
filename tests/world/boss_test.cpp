/*
 * Checks a boss from its arrival to the end of its fall: warning beeps, music, damage, score, the
 * wiped screen and the stage clear. The tests share bossTimer as their clock, which counts up from
 * 1 once a boss has arrived and from -120 back to 0 after BossFalls. Some tests run whole frames,
 * while others set the timers and call UpdateBossMusic, UpdateBoss or BossFalls directly. A shot
 * reaches the boss only through the enemy grid, so a frame or RegisterEnemy has to come before
 * ShootBoss.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <cmath>
#include <vector>

namespace {

class BossTest : public WorldTest {
protected:
    // A boss as the script's SetEnemy would make it, with the ship out of harm's way.
    int ScriptBoss()
    {
        lives = 3;
        ShipReady(100, 40);
        SpawnEnemy(300, 240, KIND_BOSS, 0, false);
        // The spawn leaves the new enemy's slot in enemyCursor; a later spawn may move it, so
        // tests keep the returned index.
        return enemyCursor;
    }
    // A shot into the boss, resolved against the grid of the last frame.
    void ShootBoss(int index, int kind)
    {
        // The shot sits on the boss's own centre, so distance can't make it miss. It is a local
        // copy outside the playerShots table, and the cell is the position divided by 32.
        PlayerShot shot = {1, 0, kind, enemies[index].x, enemies[index].y, 0};
        ResolveShotHit(shot, ToInt(shot.x / 32), ToInt(shot.y / 32));
    }
};

TEST_F(BossTest, BossFromTheScriptStartsTheWholeSequence)
{
    scrollX = 100;
    int b = ScriptBoss();
    EXPECT_EQ(bossTimer, 1);
    std::vector<int> beepFrames;
    for (int f = 2; f <= 181; f++) {
        int beeps = sound.plays[SOUND_WARNING];
        // A beep is logged with the value bossTimer has after its frame. The timer already stands
        // at 1 when the loop starts, so the first beep that can be logged is the one at 21.
        ASSERT_TRUE(Frames(1));
        if (sound.plays[SOUND_WARNING] > beeps)
            beepFrames.push_back(bossTimer);
        if (bossTimer == 178) {
            // Integer division: 178 / 4 is 44, so the stage music has faded to 56.
            EXPECT_EQ(sound.volumes[SOUND_STAGE_MUSIC], 100 - 178 / 4);
        }
    }
    EXPECT_EQ(beepFrames, (std::vector<int>{21, 41, 61, 81, 101, 121, 141, 161}));  // 1 was the spawn frame
    EXPECT_EQ(scrollX, 100);                                                        // the scroll stood still
    EXPECT_EQ(sound.plays[SOUND_BOSS_MUSIC], 1);
    EXPECT_TRUE(sound.looping[SOUND_BOSS_MUSIC]);
    EXPECT_EQ(sound.volumes[SOUND_BOSS_MUSIC], 100);
    EXPECT_EQ(sound.stops[SOUND_STAGE_MUSIC], 1);
    EXPECT_NE(bossCreditTimer, 0);
    EXPECT_EQ(enemies[b].age, 179);
    EXPECT_NEAR(enemies[b].x, 520, 1e-9);
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(enemies[b].age, 180);
    EXPECT_EQ(enemies[b].speedX, 0);  // stops at 180
}

TEST_F(BossTest, FirstBeepComesWithTheBossTimerAtOne)
{
    bossTimer = 1;
    UpdateBossMusic();
    EXPECT_EQ(sound.plays[SOUND_WARNING], 1);
    EXPECT_EQ(bossCreditTimer, 2);
}

TEST_F(BossTest, DemoHasNoWarningOrMusicChange)
{
    demoPlay = true;
    lives = 0;
    SpawnEnemy(300, 240, KIND_BOSS, 0, false);
    // UpdateBossMusic is called without the rest of the frame, so the loop advances bossTimer
    // itself.
    for (int f = 0; f < 200; f++)
        UpdateBossMusic(), bossTimer++;
    EXPECT_EQ(sound.plays[SOUND_WARNING], 0);
    EXPECT_EQ(sound.plays[SOUND_BOSS_MUSIC], 0);
    EXPECT_EQ(bossCreditTimer, 0);
    bossTimer = -1;
    UpdateBossMusic();  // the fall still restores the stage music
    EXPECT_EQ(sound.plays[SOUND_STAGE_MUSIC], 1);
    EXPECT_EQ(sound.stops[SOUND_BOSS_MUSIC], 1);
}

TEST_F(BossTest, ShotsBeforeAge180AreConsumedWithoutDamage)
{
    int b = ScriptBoss();
    // These frames also put the boss into the grid, which ShootBoss needs, while its age stays far
    // below 180.
    ASSERT_TRUE(Frames(10));
    int life = enemies[b].life;
    EXPECT_EQ(life, 1000);
    ShootBoss(b, SHOT_BOMB);
    EXPECT_EQ(enemies[b].life, life);
    EXPECT_EQ(sound.plays[SOUND_HIT], 1);
    EXPECT_EQ(ActiveEffects(EFFECT_SPARK), 1);
}

struct BossScoreCase {
    int lifeBase, score;
};

TEST_F(BossTest, BossScoreByLifeSetting)
{
    // The score is 100 times the life setting, capped at 10000: 90 gives 9000, while 110 would
    // give 11000 and is held at 10000.
    const BossScoreCase cases[] = {{90, 9000}, {100, 10000}, {110, 10000}, {10000, 10000}, {10, 1000}};
    for (const BossScoreCase& c : cases) {
        ResetWorldState();
        bossLifeBase = c.lifeBase;
        int b = CreateEnemy(0, 0, KIND_BOSS, 0, true);
        BossFalls(enemies[b]);
        EXPECT_EQ(score, c.score) << "boss life " << c.lifeBase;
    }
}

TEST_F(BossTest, FallingBossWipesTheScreenAndStaysForItsFall)
{
    int b = ScriptBoss();
    enemies[b].age = 300;
    enemies[b].x = 400;
    int other = CreateEnemy(100, 100, 0, 0, true);
    SpawnEnemyShot(50, 50, 0, 1);
    SpawnEnemyShot(60, 60, 0, 1);
    scrollX = 500;
    BossFalls(enemies[b]);
    EXPECT_EQ(enemies[other].life, 0);
    EXPECT_EQ(enemyShots[0].active, 0);
    EXPECT_EQ(bossTimer, -120);
    EXPECT_EQ(clearTimer, 0);  // section 0: no clear
    EXPECT_EQ(enemies[b].defeated, 1);
    // A life of 1 keeps the slot in use during the fall, and the defeated flag tells this boss
    // from one still fighting.
    EXPECT_EQ(enemies[b].life, 1);
    EXPECT_EQ(scrollX, 501);
    // Three blasts come from the wiped enemy and the two wiped shots and take slots 0 to 2. The
    // boss's own five follow from slot 3: its centre and the points 32 pixels to each side, above
    // and below.
    EXPECT_EQ(ActiveEffects(EFFECT_BLAST), 3 + 5);
    EXPECT_EQ(sound.plays[SOUND_BOMB], 1);
    const int blasts[5][2] = {{400, 240}, {368, 240}, {432, 240}, {400, 208}, {400, 272}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(effects[3 + i].x, blasts[i][0]);
        EXPECT_EQ(effects[3 + i].y, blasts[i][1]);
    }
    EXPECT_EQ(score, 10000);  // the wiped enemy scores nothing; any boss gets the boss score
}

TEST_F(BossTest, FallRunsOneHundredTwentyFramesThenTheScrollResumes)
{
    int b = ScriptBoss();
    enemies[b].age = 300;
    enemies[b].speedY = 3;
    ClearEnemyGrid();
    // No frame has run yet, so the boss must be listed by hand for the shot to find it.
    RegisterEnemy(b);
    enemies[b].life = 5;
    ShootBoss(b, SHOT_NORMAL);
    ASSERT_EQ(bossTimer, -120);
    double scroll = scrollX;
    int frames = 0;
    // The bound of 200 ends the loop even if the boss is never removed. The speed of 3 set above
    // shows that the fall holds speedY at 0.
    while (enemies[b].life > 0 && frames < 200) {
        ASSERT_TRUE(Frames(1));
        frames++;
        EXPECT_EQ(enemies[b].speedY, 0);
    }
    EXPECT_EQ(frames, 119);  // removed at bossTimer -1
    EXPECT_EQ(effects[effectCursor].scale, 8.0);
    EXPECT_EQ(sound.plays[SOUND_STAGE_MUSIC], 1);
    EXPECT_EQ(scrollX, scroll);
    ASSERT_TRUE(Frames(1));  // bossTimer counts back to 0
    EXPECT_EQ(bossTimer, 0);
    EXPECT_EQ(scrollX, scroll);
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(scrollX, scroll + 1.5);
}

TEST_F(BossTest, FallingVolumeOfTheBossMusic)
{
    // The volume is 100 - (bossTimer + 120) / 4 in integers: -117 gives 3 / 4 = 0 and stays at
    // 100, -116 gives 99, and -1 gives 119 / 4 = 29, so 71.
    const int timers[] = {-120, -119, -117, -116, -2, -1};
    const int volumes[] = {100, 100, 100, 99, 71, 71};
    for (int i = 0; i < 6; i++) {
        bossTimer = timers[i];
        UpdateBossMusic();
        EXPECT_EQ(sound.volumes[SOUND_BOSS_MUSIC], volumes[i]) << timers[i];
    }
}

TEST_F(BossTest, BossFallingDuringTheClearSequenceRestartsIt)
{
    // The screen is 20 columns wide, so its right edge has just passed the start of column 305:
    // 9130 + 640 = 9770, and 9770 / 32 is 305.
    scrollX = (305 - 20) * 32 + 10;  // section 2
    int b = ScriptBoss();
    enemies[b].age = 300;
    clearTimer = 250;
    BossFalls(enemies[b]);
    EXPECT_EQ(clearTimer, 1);
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(clearTimer, 2);
}

TEST_F(BossTest, BossDefeatInSectionTwoClearsTheStage)
{
    scrollX = (305 - 20) * 32 + 10;
    int b = ScriptBoss();
    enemies[b].age = 300;
    BossFalls(enemies[b]);
    EXPECT_EQ(clearTimer, 1);
}

TEST_F(BossTest, MapBossDropsItemsLikeAnyEnemy)
{
    enemiesPerItem = 1;
    // With one enemy per item and the meter already at a half, this single kill is enough for a
    // drop.
    itemMeter = 0.5;
    int b = CreateEnemy(0, 0, KIND_BOSS, 0, true);
    enemies[b].age = 300;
    enemies[b].life = 10;
    ClearEnemyGrid();
    RegisterEnemy(b);
    ShootBoss(b, SHOT_NORMAL);
    EXPECT_EQ(ActiveItems(), 1);
    EXPECT_EQ(score, 10000);
}

TEST_F(BossTest, CreditTimerRunsToFourHundred)
{
    bossCreditTimer = 398;
    UpdateBossMusic();
    EXPECT_EQ(bossCreditTimer, 399);
    UpdateBossMusic();
    // -1 marks the credit line as done; unlike 0, it doesn't let a running bossTimer start it
    // again.
    EXPECT_EQ(bossCreditTimer, -1);
    bossTimer = 5;  // a second boss shows no second credit line
    UpdateBossMusic();
    EXPECT_EQ(bossCreditTimer, -1);
}

TEST_F(BossTest, ScatteredBlastsFollowTheRandomGenerator)
{
    int b = ScriptBoss();
    enemies[b].x = 500;
    enemies[b].y = 200;
    bossTimer = -8;
    srand(7);
    UpdateBoss(b);
    // The same seed replays the numbers UpdateBoss drew, so the order matters: first the angle,
    // then the radius. An extra rand() call before them in UpdateBoss would break the match.
    srand(7);
    double a = (rand() % 3140) * 0.002;
    double r = (rand() % 1000) * 0.0002 * 96;
    EXPECT_EQ(effects[0].x, ToInt(500 + std::cos(a) * r * 4));
    EXPECT_EQ(effects[0].y, ToInt(200 + std::sin(a) * r * 4));
    EXPECT_EQ(sound.plays[SOUND_EXPLOSION], 1);
    bossTimer = -6;
    UpdateBoss(b);
    EXPECT_EQ(ActiveEffects(EFFECT_BLAST), 1);
}

}  // namespace
