// A scripted run of each stage through the real world code with its generated data: the stage's
// map, parameters, rules and script load as in a game, enemies spawn in all three sections, they
// fire, and the boss appears in section 2. The run is the unattended demo (no ship), kept going
// past its usual end, so it needs no player input.
#include "ContentPaths.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct RunStats {
    int spawned[3] = {};   // enemies that became active, by stage section
    int shots[3] = {};     // enemy shots fired, by stage section
    int bossSection = -1;  // section in force when the boss appeared
    int bossShots = 0;     // enemy shots fired after the boss appeared
    int mostShots = 0;     // most enemy shots on screen at once
};

// Plays the stage as the demo until 900 frames after the boss appeared. With `hardest`, the
// player's own rules are on and every enemy rule is at its hardest end.
RunStats RunDemo(int stage, bool hardest)
{
    RunStats stats;
    if (hardest) {
        customSettings = 1;
        enemyLifeBase = 1000;
        bossLifeBase = 10000;
        enemySpeedBase = 30.0;
        enemyShotSpeedBase = 16.0;
        enemyShotIntervalBase = 1;
        extraEnemies = 16;
    }
    {
        InGameFolder inGame;
        stageChoice = stage;
        NewGame();
    }
    EXPECT_EQ(currentStage, stage);
    demoPlay = true;
    lives = 0;
    int framesAfterBoss = 0;
    for (int frame = 0; frame < 60 * 60 * 8 && framesAfterBoss < 900; ++frame) {
        gameOverTimer = 0;
        if (!StepWorld(ReadLiveInput())) {
            ADD_FAILURE() << "the scene ended at frame " << frame;
            break;
        }
        int section = StageSection();
        for (const Enemy& e : enemies)
            if (e.life > 0 && e.age == 0 && e.kind < 4)
                ++stats.spawned[section];
        int inFlight = 0;
        for (const EnemyShot& s : enemyShots) {
            stats.shots[section] += s.active && s.age == 1;
            if (stats.bossSection >= 0)
                stats.bossShots += s.active && s.age == 1;
            inFlight += s.active != 0;
        }
        stats.mostShots = std::max(stats.mostShots, inFlight);
        if (bossTimer == 1)
            stats.bossSection = section;
        if (stats.bossSection >= 0)
            ++framesAfterBoss;
    }
    CloseScript();
    ResetSettings(true);
    return stats;
}

class StageRun : public WorldTest, public ::testing::WithParamInterface<int> {};

TEST_P(StageRun, EnemiesInEverySectionThenTheBoss)
{
    RunStats run = RunDemo(GetParam(), false);
    for (int s = 0; s < 3; ++s)
        EXPECT_GE(run.spawned[s], GetParam() < 0 ? 3 : 10) << "enemies in section " << s;
    EXPECT_GT(run.shots[1] + run.shots[2], 0) << "enemies fire";
    EXPECT_EQ(run.bossSection, 2) << "the boss appears in section 2";
    EXPECT_GT(run.bossShots, 20) << "the boss script fires";
}

// At the default rules the screen never fills with bullets; at the hardest rules it does.
TEST_P(StageRun, BulletsStayReadableAtDefaultRulesAndFloodAtTheHardest)
{
    RunStats normal = RunDemo(GetParam(), false);
    ResetWorldState();
    RunStats hardest = RunDemo(GetParam(), true);
    EXPECT_LE(normal.mostShots, 120) << "default rules";
    EXPECT_GE(hardest.mostShots, 3 * normal.mostShots) << "hardest rules";
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageRun, ::testing::Values(0, 1, 2, 3, -2));

}  // namespace
