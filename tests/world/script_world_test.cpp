#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <string>

// The world driven by real stage scripts: the enemy functions run in the enemy update and reach the
// tables through the script functions.

namespace {

class ScriptWorldTest : public WorldTest {
protected:
    ScratchDirectory folder;

    // A game on a stage with one kind-0 marker entering in the first frame and the given script.
    void StartGame(const std::string& script)
    {
        const int tiles[] = {7, 20, 8, -1};
        folder.Write("stage_edit\\stage.dat", StageFile(400, 105, 305, tiles));
        folder.Write("stage_edit\\enemy.lua", script);
        stageChoice = -2;
        customSettings = 1;
        NewGame();
        sceneCode = SCENE_IN_GAME;
        demoPlay = false;
    }
};

TEST_F(ScriptWorldTest, ScriptSteersItsEnemyFromTheFirstActiveFrame)
{
    StartGame(R"(
function Enemy0(id, age)
  SetSpeedY(id, 100)
  SetParam(id, age + 1000)
end)");
    ASSERT_TRUE(Frames(1));
    ASSERT_EQ(enemies[0].life, 100);
    EXPECT_EQ(enemies[0].param, 1000);  // called with age 0
    EXPECT_EQ(enemies[0].speedY, 30);   // limited by the script function
    EXPECT_EQ(enemies[0].y, 7 * 32 + 16);
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(enemies[0].y, 7 * 32 + 16 + 30);  // the new speed applies from the next frame
}

TEST_F(ScriptWorldTest, BossFromSetEnemyStartsTheWholeSequence)
{
    StartGame(R"(
function Enemy0(id, age)
  if age == 0 then SetEnemy(300, 200, 4) end
end)");
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(bossTimer, 1);
    EXPECT_EQ(enemies[1].kind, KIND_BOSS);
    EXPECT_EQ(enemies[1].size, 96);
    EXPECT_EQ(enemies[1].countsForItems, 0);
    double scroll = scrollX;
    ASSERT_TRUE(Frames(179));
    EXPECT_EQ(scrollX, scroll);
    EXPECT_EQ(sound.plays[SOUND_WARNING], 9);
    EXPECT_EQ(sound.plays[SOUND_BOSS_MUSIC], 1);
    EXPECT_EQ(sound.stops[SOUND_STAGE_MUSIC], 1);
}

TEST_F(ScriptWorldTest, ScriptKindsOutsideTheMapRange)
{
    StartGame(R"(
function Enemy0(id, age)
  if age == 0 then
    SetEnemy(300, 100, -1)
    SetEnemy(300, 300, 7)
  end
end)");
    bossParams[0].life = 30;
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(ActiveEnemies(), 2);  // the marker's enemy and kind 7; kind -1 is not created
    EXPECT_EQ(enemies[1].kind, 7);
    EXPECT_EQ(enemies[1].size, 32);
    EXPECT_EQ(enemies[1].life, 300);
    EXPECT_EQ(bossTimer, 0);
    ASSERT_TRUE(Frames(5));  // "Enemy7" does not exist: the enemy just flies on
    EXPECT_EQ(enemies[1].age, 5);
}

TEST_F(ScriptWorldTest, ScriptMovingAnEnemyToNonsenseNeverCrashes)
{
    StartGame(R"(
function Enemy0(id, age)
  SetEnemyX(id, 0 / 0)
  SetEnemyY(id, 1e300)
  SetShot(id, 0 / 0, 1)
end)");
    lives = 3;
    ShipReady(300, 200);
    ASSERT_TRUE(Frames(3));
    EXPECT_EQ(ActiveEnemies(), 0);  // NaN counts as having left the area
}

TEST_F(ScriptWorldTest, FailingScriptIsIgnored)
{
    StartGame(R"(
function Enemy0(id, age)
  error("broken")
end)");
    ASSERT_TRUE(Frames(50));
    EXPECT_EQ(enemies[0].x, 656 - 2.0 * 50);
}

TEST_F(ScriptWorldTest, ScriptEnemiesAreTargetsForShotsAndCountNothing)
{
    StartGame(R"(
function Enemy0(id, age)
  if age == 0 then SetEnemy(200, 100, 2) end
  SetSpeedX(id, 0)
end
function Enemy2(id, age)
  SetSpeedX(id, 0)
end)");
    lives = 3;
    ShipReady(100, 100);
    enemiesPerItem = 1;
    input.keys[HJK_KEY_Z] = 2;
    ASSERT_TRUE(Frames(120));
    EXPECT_EQ(ActiveEnemies(), 1);  // the script's enemy was shot down
    EXPECT_EQ(score, 0);
    EXPECT_EQ(itemMeter, 0.0);
}

}  // namespace
