// Records a replay with the real program for the fixtures under tests/fixtures/replays: a game of
// stage STAGE started from the title menu, flown by the virtual pad (firing all the time, level with
// the boss once it comes, weaving before), under rules that make the clear quick; the game's own
// "replays/last.rpl" is copied to OUTPUT when the result screen appears. Run by hand, not by CTest,
// one stage per process (one application object per process):
//
//   veltorix_record_replay STAGE OUTPUT
#include "content/Game.h"
#include "e2e/GameRun.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const int kFrameLimit = 60000;

class RecordedGame : public Director {
public:
    bool recorded = false;

    explicit RecordedGame(std::string output) : output(std::move(output)) {}

    bool AfterFrame(CHJKWinApp&, VirtualPad& pad) override
    {
        if (++frames > kFrameLimit)
            return true;
        switch (sceneCode) {
        case SCENE_TITLE:
        case SCENE_TITLE_MENU:
            ThroughMenu(pad, 0);
            return false;
        case SCENE_IN_GAME: {
            const Enemy* boss = LivingBoss();
            Steer(pad, 150, boss ? boss->y : 240 + 120 * std::sin(gameFrame / 90.0), true);
            return false;
        }
        case SCENE_RESULT:
            std::filesystem::copy_file("replays/last.rpl", output, std::filesystem::copy_options::overwrite_existing);
            recorded = true;
            return true;
        default:
            pad.ReleaseAll();
            return false;
        }
    }

private:
    std::string output;
    int frames = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s STAGE OUTPUT\n", argv[0]);
        return 2;
    }
    std::string output = std::filesystem::absolute(argv[2]).string();
    PlayFolder folder;
    ConfigFile config = QuickClearRules();
    config.stageChoice = atoi(argv[1]);
    config.Write("config.dat");
    RecordedGame game(output);
    if (RunGame(game, 0.0) != 0 || !game.recorded) {
        fprintf(stderr, "%s: no game of stage %s was recorded\n", argv[0], argv[1]);
        return 1;
    }
    printf("%s: stage %s recorded\n", output.c_str(), argv[1]);
    return 0;
}
