#include "app/HJKFolders.h"
#include "app/HJKModuleFactory.h"
#include "content/Game.h"
#include "e2e/GameRun.h"
#include "fakes/StageMaps.h"
#include "game/ProgramOptions.h"
#include "game/ReplayCommand.h"
#include "game/ReplayRun.h"
#include "game/StageCheck.h"
#include "game/StageCommands.h"
#include "stages/StageCatalog.h"
#include "stages/StagePackage.h"
#include "stages/StageScores.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A stage from the author's folder to the player's table: packed, installed with the game's
// command, played with --play (scored in its own table, recorded), its best replay played back to
// a verified end, removed (its scores stay), and its replay then refused by name.

void Put(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

int Command(std::vector<const char*> args, bool* start)
{
    args.insert(args.begin(), "veltorix");
    std::vector<char*> argv;
    for (const char* arg : args)
        argv.push_back(const_cast<char*>(arg));
    int status = ParseProgramOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(-1, status);
    *start = StageCommand(HJKFolders(), &status);
    return status;
}

// Waits for the --play game's result, then plays the stage's best replay back, fast-forwarded.
class PlayThenReplay : public Director {
public:
    std::string best;  // the replay to play back, found when the game is over
    std::string refusal;
    bool playing = false, timedOut = false, sawGame = false;
    int32_t gameScore = -1, stageAtStart = -10;

    bool AfterFrame(CHJKWinApp&, VirtualPad& pad) override
    {
        if (++frames > 400000) {
            timedOut = true;
            return true;
        }
        if (!playing) {
            pad.ReleaseAll();
            if (sceneCode == SCENE_IN_GAME && !sawGame) {
                sawGame = true;
                stageAtStart = currentStage;
            }
            if (sceneCode == SCENE_RESULT && sawGame) {
                gameScore = score;
                StageScores scores;
                scores.Load("stagescores.txt");
                std::vector<StageScore> table = scores.Best("my-run", recordedReplay.header.contentHash, 1);
                if (table.empty())
                    return true;
                best = "replays/" + table[0].replay;
                if (LoadPlayback(best.c_str(), false, &refusal) != 0)
                    return true;
                BeginPlaybackSession();
                StartPlayback();
                playing = true;
            }
            return false;
        }
        if (sceneCode == SCENE_IN_GAME)
            pad.SetButton(VirtualPad::SHOT, true);
        else if (sceneCode == SCENE_RESULT)
            pad.Tap(VirtualPad::SHOT);  // the result screen of a playback ends the program
        return false;
    }

private:
    int frames = 0;
};

TEST(StageRoundTrip, PackInstallPlayScoreReplayRemove)
{
    PlayFolder folder;
    // Rules under which a game without input ends quickly: one ship, a fast scroll.
    ConfigFile config;
    config.scrollSpeed = 3.0;
    config.spareLives = 0;
    config.startBombs = 0;
    config.Write("config.dat");
    SaveFile before = ReadSaveFile("save.dat");

    Put("work/my-run/stage.txt", GroundedStageText());
    Put("work/my-run/info.txt", "title = My Run\nauthor = Kai\n");
    // An image set of its own, of another layout than the working directory's test set.
    std::filesystem::copy_file("data/image/img05.bmp", "work/my-run/img.bmp");
    std::filesystem::copy_file("data/image/img05.csv", "work/my-run/img.csv");
    std::string message;
    ASSERT_EQ(0, PackStage("work/my-run", "my-run.zip", CheckStageFolder, &message)) << message;

    bool start = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Command({"--install-stage", "my-run.zip"}, &start));
    EXPECT_EQ("installed my-run: My Run\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(start);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Command({"--list-stages"}, &start));
    std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, listed.find("\nmy-run\tMy Run\tKai\tinstalled\n")) << listed;

    EXPECT_EQ(-1, Command({"--play", "my-run"}, &start));
    ASSERT_TRUE(start);
    PlayThenReplay run;
    ASSERT_EQ(0, RunGame(run, 0.0));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(-2, run.stageAtStart) << "an installed stage plays as the test stage pointed at its folder";
    ASSERT_FALSE(run.best.empty()) << "no score in the stage's own table";
    EXPECT_TRUE(run.playing) << run.refusal;
    EXPECT_TRUE(PlaybackVerified());
    EXPECT_EQ(-1, PlaybackDesyncFrame());
    EXPECT_STREQ("my-run", playbackReplay.header.stageId);
    EXPECT_STREQ("My Run", playbackReplay.header.stageTitle);
    EXPECT_EQ(run.gameScore, playbackReplay.header.score);

    // The shipped stages' hi-scores are as they were.
    SaveFile after = ReadSaveFile("save.dat");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(before.hiScores[i], after.hiScores[i]) << i;

    // The headless check of the program names the stage and its content hash.
    char program[] = "veltorix", option[] = "--verify-replay";
    std::vector<char> file(run.best.begin(), run.best.end());
    file.push_back('\0');
    char* argv[] = {program, option, file.data()};
    ASSERT_EQ(-1, ParseProgramOptions(3, argv));
    int status = -1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplayCommand([](unsigned kind) { return CHJKModuleFactory().Create(kind); }, &status));
    std::string verified = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, status) << verified;
    char named[128];
    snprintf(named, sizeof named, "stage my-run \"My Run\" by Kai, content hash %016" PRIx64 "\n",
             playbackReplay.header.contentHash);
    EXPECT_NE(std::string::npos, verified.find(named)) << verified;
    EXPECT_NE(std::string::npos, verified.find("every checkpoint matches")) << verified;

    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Command({"--remove-stage", "my-run"}, &start));
    EXPECT_EQ("removed my-run (its scores stay)\n", testing::internal::GetCapturedStdout());
    StageScores scores;
    ASSERT_TRUE(scores.Load("stagescores.txt"));
    EXPECT_EQ(1u, scores.Best("my-run", playbackReplay.header.contentHash, 1).size());
    std::string error;
    EXPECT_EQ(-1, LoadPlayback(run.best.c_str(), false, &error));
    EXPECT_EQ("the stage \"My Run\" by Kai (my-run) is not installed here (--stage DIR plays it on a folder)", error);
}

}  // namespace
