// A scripted run of each stage through the real world code with its generated data: the stage's
// map, parameters, rules and script load as in a game, enemies spawn in all three sections, they
// fire, and the boss appears in section 2. The run is the unattended demo (no ship), kept going
// past its usual end, so it needs no player input.
#include <gtest/gtest.h>

#include "ContentPaths.h"
#include "content/Script.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/World.h"
#include "game/WorldTestSupport.h"

namespace {

class StageRun : public WorldTest, public ::testing::WithParamInterface<int> {};

TEST_P(StageRun, EnemiesInEverySectionThenTheBoss)
{
    int spawned[3] = {}, shots[3] = {}, bossSection = -1, framesAfterBoss = 0, bossShots = 0;
    {
        InGameFolder inGame;
        stageChoice = GetParam();
        NewGame();
    }
    ASSERT_EQ(currentStage, GetParam());
    demoPlay = true;
    lives = 0;
    for (int frame = 0; frame < 60 * 60 * 8 && framesAfterBoss < 900; ++frame) {
        gameOverTimer = 0;
        ASSERT_TRUE(StepWorld()) << "the scene ended at frame " << frame;
        int section = StageSection();
        for (const Enemy& e : enemies)
            if (e.life > 0 && e.age == 0 && e.kind < 4) ++spawned[section];
        for (const EnemyShot& s : enemyShots) shots[section] += s.active && s.age == 1;
        if (bossTimer == 1) bossSection = section;
        if (bossSection >= 0) {
            ++framesAfterBoss;
            for (const EnemyShot& s : enemyShots) bossShots += s.active && s.age == 1;
        }
    }
    for (int s = 0; s < 3; ++s) EXPECT_GE(spawned[s], GetParam() < 0 ? 3 : 10) << "enemies in section " << s;
    EXPECT_GT(shots[1] + shots[2], 0) << "enemies fire";
    EXPECT_EQ(bossSection, 2) << "the boss appears in section 2";
    EXPECT_GT(bossShots, 20) << "the boss script fires";
    CloseScript();
    ResetSettings(true);
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageRun, ::testing::Values(0, 1, 2, 3, -2));

}  // namespace
