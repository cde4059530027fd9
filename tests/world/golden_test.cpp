#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "world/Display.h"
#include "world/FixtureGame.h"
#include "world/World.h"
#include "world/WorldDigest.h"
#include "world/WorldTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// A whole game on a fixture stage with a fixture script and a recorded input sequence. The world's
// digest after every frame is compared with the one checked in beside this file, so that any change
// of the simulation's behaviour shows; run with VELTORIX_WRITE_GOLDEN=1 to record it anew after an
// intended change.

namespace {

struct Milestones {
    bool scriptEnemy = false, enemyShot = false, item = false, bossFight = false, bossFell = false, clear = false,
         lostShip = false;
};

void Watch(Milestones& m, int startLives)
{
    for (const Enemy& e : enemies)
        m.scriptEnemy |= e.life > 0 && !e.countsForItems;
    for (const EnemyShot& s : enemyShots)
        m.enemyShot |= s.active != 0;
    m.item |= power > 3;
    m.bossFight |= bossTimer >= 180;
    m.bossFell |= bossTimer < 0;
    m.clear |= clearTimer >= 300;
    m.lostShip |= lives < startLives;
}

class GoldenRunTest : public WorldTest {
protected:
    ScratchDirectory folder;
};

TEST_F(GoldenRunTest, WorldDigestOfEveryFrameMatchesTheRecording)
{
    StartFixtureGame(folder);
    int startLives = lives;

    std::vector<uint64_t> digests;
    Milestones seen;
    for (int frame = 0; frame < FIXTURE_MAX_FRAMES && sceneCode == SCENE_IN_GAME; frame++) {
        AdvanceCounters(input, HeldInFrame(frame));
        // The world alone, without the game's frame driver and its draw of the C generator.
        if (StepWorld(ReadLiveInput()))
            DrawInGame();
        draw.Forget();  // what is drawn is the display's tests' business
        digests.push_back(WorldDigest(sound));
        Watch(seen, startLives);
    }
    // The recording reaches every part of the game before the stage is cleared.
    EXPECT_TRUE(seen.scriptEnemy);
    EXPECT_TRUE(seen.enemyShot);
    EXPECT_TRUE(seen.item);
    EXPECT_TRUE(seen.bossFight);
    EXPECT_TRUE(seen.bossFell);
    EXPECT_TRUE(seen.clear);
    EXPECT_TRUE(seen.lostShip);
    EXPECT_EQ(sceneCode, SCENE_RESULT);

    if (getenv("VELTORIX_WRITE_GOLDEN")) {
        std::ofstream out(WORLD_GOLDEN_FILE);
        for (uint64_t d : digests) {
            char line[24];
            snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(d));
            out << line;
        }
        std::printf("recorded %zu frames into %s\n", digests.size(), WORLD_GOLDEN_FILE);
        return;
    }
    std::ifstream in(WORLD_GOLDEN_FILE);
    ASSERT_TRUE(in.good()) << "missing " << WORLD_GOLDEN_FILE;
    std::vector<uint64_t> expected;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            expected.push_back(std::stoull(line, nullptr, 16));
    for (size_t f = 0; f < digests.size() && f < expected.size(); f++)
        ASSERT_EQ(digests[f], expected[f]) << "the world first differs after frame " << f + 1;
    EXPECT_EQ(digests.size(), expected.size());
}

}  // namespace
