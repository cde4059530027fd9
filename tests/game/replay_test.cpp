// Replays: games recorded as the title menu starts them, written at their end, read back and played
// through the same world steps; desyncs, changed stage files and damaged files.
#include "app/HJKDebugOut.h"
#include "app/IHJKApp.h"
#include "content/Game.h"
#include "content/Language.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/LogFile.h"
#include "game/Comforts.h"
#include "game/Controls.h"
#include "game/GameRecords.h"
#include "game/Options.h"
#include "game/ProgramOptions.h"
#include "game/Replay.h"
#include "game/ReplayCommand.h"
#include "game/ReplayRun.h"
#include "game/Scenes.h"
#include "world/FixtureGame.h"
#include "world/GameInput.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldDigest.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>

namespace {

// Draws from the game's seed at the top level, in the enemies and in the boss, and reads every clock.
const char* const kRandomScript = R"lua(
local offset = math.random(40)

function Enemy0(id, age)
  if age == 1 then SetSpeedY(id, (math.random() - 0.5) * 4) end
  if math.floor(os.clock() * 60) % 45 == offset then SetShot(id, GetHomingDegree(id) + math.random() - 0.5, 1.0) end
end

function Enemy1(id, age)
  if os.time() % 2 == 0 and age % 30 == 0 then SetShot(id, math.random() * 6.28, 1.0) end
end

function Enemy2(id, age)
  if tonumber(os.date("%S")) % 3 == 0 and age % 20 == 0 then SetSpeedX(id, -math.random(1, 3)) end
end

Enemy3 = Enemy0

function Boss2(id, age)
  SetEnemyY(id, 240 + math.sin(age * 0.02) * 120)
  if age % 20 == 0 then SetShot(id, GetHomingDegree(id) + math.random() - 0.5, 0.8) end
end
)lua";

// Each script function stores a clock in the enemy's param.
const char* const kClockScript = R"lua(
function Enemy0(id, age) SetParam(id, math.floor(os.clock() * 60 + 0.5)) end
function Enemy1(id, age) SetParam(id, os.time() - 1000000000) end
function Enemy2(id, age) SetParam(id, tonumber(os.date("%Y%m%d"))) end
function Enemy3(id, age) SetParam(id, os.time({year = 2001, month = 9, day = 9, hour = 1, min = 46, sec = 40}) - 1000000000) end
)lua";

// The game recorded last: a second RecordGame replaces the first one's file, so a test that needs
// the earlier replay must read it before that.
const char* const kLastReplay = "replays/last.rpl";

// The fixture's play for 200 frames, then Escape held until the ship is given up: a game over.
int GiveUpAfterAWhile(int frame)
{
    // Frames count from 0, so 0 to 199 follow the fixture and 200 is the first with Escape held.
    return frame < 200 ? HeldInFrame(frame) : HOLD_ESCAPE;
}

// A copy of how a recorded game ended. The score and the lives are globals that a playback
// overwrites, so they must be taken before it starts.
struct GameEnd {
    int score, lives, frames;
};

// The replay under test, decoded; a fixed table like the game's own.
Replay decoded;

// Records a game with the calls the program makes, then plays the written file back through the
// same world and compares the two ends. The world, the settings and the replay tables are shared
// globals, so a test keeps what it needs of the recorded game in a GameEnd.
class ReplayTest : public WorldTest {
protected:
    // Stage files are written through this object, while the tests open the replays, the log and
    // the options file by relative paths.
    ScratchDirectory folder;

    // As the program has it once running: an image set loaded (here only by number).
    void SetUp() override
    {
        WorldTest::SetUp();
        currentImageSet = imageSetChoice = 0;
    }

    // Starts a game as the title menu does and plays it to its end as the frame callback would.
    GameEnd RecordGame(int (*held)(int frame))
    {
        // The second argument of FreshStart asks for a recording;
        // AGameNotRecordedHasNoFinishedGame passes false there.
        StartGame(FreshStart(stageChoice, true, false));
        int frames = 0;
        // The limit ends the loop for a game that never leaves SCENE_IN_GAME. A caller can tell
        // that case by sceneCode, which is then not SCENE_RESULT.
        for (; frames < 20000 && sceneCode == SCENE_IN_GAME; frames++) {
            // The counters must move before the frame reads them. held(0) is therefore the input
            // of the first frame, and index n belongs to frame n + 1.
            AdvanceCounters(input, held(frames));
            InGameFrame();
            // Drops the recorded draw calls, which would otherwise pile up over thousands of
            // frames.
            draw.Forget();
        }
        // The frame that ends the game is counted too, as frames++ runs before the loop sees the
        // new scene: a game ended by the 300th call gives 300.
        return {score, lives, frames};
    }

    // Plays the replay in `path` from other settings than the recorded ones; false when refused.
    bool PlayBack(const char* path, bool force = false)
    {
        // Must come before LoadPlayback, which brings in the recorded settings. Resetting
        // afterwards would play the game by other rules than it was recorded with.
        ResetSettings(true);
        input.Clear();
        std::string error;
        if (LoadPlayback(path, force, &error) != 0) {
            refusal = error;
            return false;
        }
        StartPlayback();
        // The body is empty because AdvancePlayback does the stepping. It returns false at the end
        // of the replay but also at a desync, so a true result of PlayBack means that the file was
        // accepted, not that the game matched.
        for (int guard = 0; guard < 100000 && AdvancePlayback(); guard++) {
        }
        return true;
    }

    // A recorded game played back reaches the same end with every checkpoint matching.
    void ExpectSameGameOnPlayback(const GameEnd& recorded)
    {
        // A failed ASSERT leaves this method but not the test that called it.
        ASSERT_TRUE(PlayBack(kLastReplay)) << refusal;
        EXPECT_EQ(-1, PlaybackDesyncFrame());
        EXPECT_TRUE(PlaybackVerified());
        EXPECT_EQ(SCENE_RESULT, sceneCode);
        EXPECT_EQ(recorded.score, score);
        EXPECT_EQ(recorded.lives, lives);
        EXPECT_EQ(recorded.frames, playbackReplay.header.frames);
        // A checkpoint closes each full interval, and a last incomplete one has none. With an
        // interval of 60, a game of 200 frames would have 200 / 60 = 3 digests.
        EXPECT_EQ(recorded.frames / REPLAY_DIGEST_INTERVAL, playbackReplay.digestCount);
    }

    // The reason for the last refusal, for the failure messages. An accepted PlayBack leaves the
    // old text in place.
    std::string refusal;
};

TEST_F(ReplayTest, ClearedGameWithTheBossPlaysBackToTheSameEnd)
{
    SetUpFixtureGame(folder, kFixtureScript);
    GameEnd recorded = RecordGame(HeldInFrame);
    ASSERT_EQ(SCENE_RESULT, sceneCode);
    // A lost game reaches SCENE_RESULT as well, so the remaining ships are what tells a clear from
    // a game over.
    ASSERT_GT(recorded.lives, 0) << "the fixture play clears the stage";
    ExpectSameGameOnPlayback(recorded);
}

TEST_F(ReplayTest, GameOverPlaysBackToTheSameEnd)
{
    SetUpFixtureGame(folder, kFixtureScript);
    GameEnd recorded = RecordGame(GiveUpAfterAWhile);
    ASSERT_EQ(SCENE_RESULT, sceneCode);
    ASSERT_EQ(0, recorded.lives);
    ExpectSameGameOnPlayback(recorded);
}

TEST_F(ReplayTest, ScriptUsingMathRandomAndTheClocksPlaysBackToTheSameEnd)
{
    // The playback runs later than the recording by the real clock. The ends agree because
    // math.random and the script's clocks take the recorded seed and start time; with fresh ones,
    // shots and speeds would change and a checkpoint would differ.
    SetUpFixtureGame(folder, kRandomScript);
    GameEnd recorded = RecordGame(HeldInFrame);
    ASSERT_EQ(SCENE_RESULT, sceneCode);
    ExpectSameGameOnPlayback(recorded);
}

TEST_F(ReplayTest, ScriptClocksCountTheGamesFramesFromItsStartInUtc)
{
    SetUpFixtureGame(folder, kClockScript);
    // The seed and the start time are fixed, so that the expected clock values can be written down
    // as constants.
    StartGame(GameStart{7, 1000000000, stageChoice, false, false});  // 2001-09-09 01:46:40 UTC
    int checked[4] = {};
    for (int f = 0; f < 600 && sceneCode == SCENE_IN_GAME; f++) {
        // Steps the world without AdvanceCounters, so the keys stay as the set-up left them.
        StepWorld(ReadLiveInput());
        for (const Enemy& e : enemies) {
            // A dead enemy or one of age 0 has no fresh value from the script to compare, and a
            // kind above 3 would index past the four expected values.
            if (e.life <= 0 || e.age <= 0 || e.kind > 3)
                continue;
            // Kind 0 stores the frame, rounded by the script's + 0.5 because frame / 60 is not
            // exact in floating point. Kind 1 stores whole seconds: frame 150 gives 150 / 60 = 2.
            // Kind 2 stores the date, which stays the same as 600 frames last 10 seconds, up to
            // 01:46:50. Kind 3 converts the start's own date back, so the difference is 0.
            const int expected[4] = {gameFrame, gameFrame / 60, 20010909, 0};
            EXPECT_EQ(expected[e.kind], e.param) << "kind " << e.kind << " at frame " << gameFrame;
            checked[e.kind]++;
        }
    }
    // Without this count the test would also pass if a kind never appeared and nothing of it was
    // compared.
    for (int kind = 0; kind < 4; kind++)
        EXPECT_GT(checked[kind], 0) << kind;
}

TEST_F(ReplayTest, EveryStartSetsTheScriptsClockToItsOwnStart)
{
    // The script stores the seconds since the earlier game's start, and the test adds the
    // 1000000000 back below.
    SetUpFixtureGame(folder, "function Enemy0(id, age) SetParam(id, os.time() - 1000000000) end\n");
    int32_t choice = stageChoice;
    struct Case {
        const char* start;
        // A plain function pointer takes lambdas without captures, so the local `choice` is handed
        // in as the argument.
        void (*run)(int32_t stage);
    } cases[] = {
        {"the title menu's", [](int32_t stage) { StartGame(FreshStart(stage, true, false)); }},
        {"the demo's",
         [](int32_t) {
             // With the timer at 400 a single call of TitleScene starts the demo, which the check
             // for SCENE_IN_GAME confirms.
             sceneCode = SCENE_TITLE;
             titleTimer = 400;
             TitleScene();
         }},
    };
    for (const Case& c : cases) {
        // Leaves the script's clock in 2001. A start that failed to set it would read about
        // 1000000000, far below `before`.
        StartGame(GameStart{7, 1000000000, choice, false, false});  // an earlier game, 2001
        EXPECT_EQ(0, Enemy0Param());
        int64_t before = time(nullptr);
        c.run(choice);
        ASSERT_EQ(SCENE_IN_GAME, sceneCode) << c.start;
        int64_t seen = Enemy0Param() + int64_t(1000000000);
        // The start may fall into a later second than `before`, so the value is held between two
        // readings of the real clock instead of compared for equality.
        EXPECT_GE(seen, before) << c.start;
        EXPECT_LE(seen, int64_t(time(nullptr))) << c.start;
    }
    // The demo was the last case, so these two check its state: it is marked as a demo and has no
    // ships in reserve.
    EXPECT_TRUE(demoPlay);
    EXPECT_EQ(0, lives);
}

TEST_F(ReplayTest, PlaybackPausesOnThePauseBindingAsTheGameDoes)
{
    SetUpFixtureGame(folder, kFixtureScript);
    RecordGame(GiveUpAfterAWhile);
    // The same steps as in PlayBack up to StartPlayback. PlayBack would run the replay to its end,
    // while this test has to drive PlaybackFrame one call at a time.
    ResetSettings(true);
    input.Clear();
    std::string error;
    ASSERT_EQ(0, LoadPlayback(kLastReplay, false, &error)) << error;
    StartPlayback();
    struct Case {
        const char* what;
        // Points into the scripted input, so that keys and the pad button go through the same
        // loop.
        int* counter;
        bool pauses;
    } cases[] = {
        {"P", &input.keys[HJK_KEY_P], true},
        {"the Pause key", &input.keys[HJK_KEY_PAUSE], true},
        {"the pad's pause button", &input.pad[PAD_START], true},
        {"H", &input.keys[HJK_KEY_H], false},
    };
    for (const Case& c : cases) {
        int32_t frame = gameFrame;
        *c.counter = 1;
        PlaybackFrame();
        *c.counter = 0;
        PlaybackFrame();
        // A pause holds the world over both calls, while H lets both step: from frame 10, P leaves
        // 10 and H gives 12.
        EXPECT_EQ(c.pauses ? frame : frame + 2, gameFrame) << c.what;
        if (c.pauses) {
            *c.counter = 1;
            PlaybackFrame();  // resumes
            *c.counter = 0;
            // The resuming call and the one after it advance the world by one frame together.
            EXPECT_EQ(frame + 1, gameFrame) << c.what;
        }
        draw.Forget();
    }
    // The pauses must not use up recorded input: if the inputs ran on while the world stood still,
    // a later checkpoint would differ.
    EXPECT_EQ(-1, PlaybackDesyncFrame());
}

TEST_F(ReplayTest, OneFlippedInputBitStopsPlaybackAtTheNextCheckpoint)
{
    SetUpFixtureGame(folder, kFixtureScript);
    RecordGame(HeldInFrame);
    std::string error;
    ASSERT_EQ(0, ReadReplayFile(kLastReplay, &playbackReplay, &error)) << error;
    // Frame 121 of the fixture play moves the ship up; without the bit it stays where it was.
    const int flipped = 120;
    // XOR clears the bit only if it is set, so a changed fixture play fails here and not in the
    // checks of the desync.
    ASSERT_TRUE(playbackReplay.inputs[flipped] & INPUT_UP);
    playbackReplay.inputs[flipped] ^= INPUT_UP;
    // Written as a whole file with its own checksum, so the reader accepts it. The digests are
    // still those of the unchanged game, and that is what the playback runs into.
    ASSERT_EQ(0, WriteReplayFile("flipped.rpl", playbackReplay));

    // The log has to be open before the playback, as the message about the desync is looked for in
    // report.html.
    CHJKDebugOut log;
    log.CreateLog();
    ASSERT_TRUE(PlayBack("flipped.rpl")) << refusal;
    // The difference is noticed at a checkpoint and not at the changed frame, so the number
    // reported is where the check failed and not where the cause lies.
    EXPECT_EQ(180, PlaybackDesyncFrame()) << "the first checkpoint after frame 121";
    EXPECT_FALSE(PlaybackVerified());
    EXPECT_EQ(SCENE_IN_GAME, sceneCode) << "playback stops where it differs";
    EXPECT_NE(std::string::npos,
              ReadWholeFile("report.html")
                  .find(LogEntry("Replay", ": the replay stops at frame 180: the world differs from the recording")));
}

TEST_F(ReplayTest, ChangedStageFilesAreRefusedUnlessForced)
{
    SetUpFixtureGame(folder, kFixtureScript);
    GameEnd recorded = RecordGame(HeldInFrame);
    // Replaces the script the game was recorded with, while the replay still describes the old
    // one.
    folder.Write("stage_edit\\enemy.lua", std::string(kFixtureScript) + "-- edited\n");

    EXPECT_FALSE(PlayBack(kLastReplay));
    EXPECT_NE(std::string::npos, refusal.find("differ")) << refusal;
    // A comment changes nothing the game does: forced, the replay still plays to its end.
    ASSERT_TRUE(PlayBack(kLastReplay, true));
    EXPECT_TRUE(PlaybackVerified());
    EXPECT_EQ(recorded.score, score);
}

TEST_F(ReplayTest, BestGameOfAHiScoreEntryIsKeptUntilBeaten)
{
    SetUpFixtureGame(folder, kFixtureScript);
    // The fixture is the test stage, numbered -2. The hi-score entry checked here belongs to stage
    // 0, so the same stage and script are also laid out there.
    folder.Write("data\\stage\\stage00\\stage.dat", FixtureStage());
    folder.Write("data\\stage\\stage00\\enemy.lua", kFixtureScript);
    stageChoice = 0;
    GameEnd first = RecordGame(HeldInFrame);
    // Needed for the second game, which must score less than this one.
    ASSERT_GT(first.score, 0);
    EXPECT_EQ(first.score, saveData.hiScores[1]);  // stage 0 with the player's own rules
    std::string best = ReadWholeFile("replays/best1.rpl");
    // Equal byte for byte, so the best game is the complete replay and can be played like any
    // other.
    EXPECT_EQ(ReadWholeFile(kLastReplay), best);

    GameEnd second = RecordGame(GiveUpAfterAWhile);
    ASSERT_LT(second.score, first.score);
    EXPECT_EQ(best, ReadWholeFile("replays/best1.rpl")) << "a lower score leaves the best game alone";
    // last.rpl has moved on to the second game although best1.rpl has not.
    ASSERT_EQ(0, ReadReplayFile(kLastReplay, &decoded, nullptr));
    EXPECT_EQ(second.score, decoded.header.score);
    EXPECT_EQ(0, decoded.header.lives);
}

// --- Records: the result screen's table and the replay browser -----------------------------------

bool HasText(const std::vector<std::string>& texts, const std::string& part)
{
    // A part is enough, so "> 2 " finds the marked second row whatever score follows it.
    for (const std::string& t : texts) {
        if (t.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Runs the fixture as stage 0, which has a hi-score entry and a title, so that the result screen
// and the browser have records to show.
class RecordsTest : public ReplayTest {
protected:
    void SetUp() override
    {
        ReplayTest::SetUp();
        SetUpFixtureGame(folder, kFixtureScript);
        folder.Write("data\\stage\\stage00\\stage.dat", FixtureStage());
        folder.Write("data\\stage\\stage00\\enemy.lua", kFixtureScript);
        // Takes the place of the test stage for RecordGame, which starts whatever stageChoice
        // names.
        stageChoice = 0;
        // The browser test lowers this option, so each test begins by putting the default back.
        playerOptions.keptGames = KEEP_GAMES_DEFAULT;
    }

    // Returns the texts of a single frame, since the earlier calls are forgotten first.
    // ResultScene also acts on the keys, so a key set before the call takes effect in it.
    std::vector<std::string> ResultFrame()
    {
        draw.Forget();
        ResultScene();
        return draw.Texts();
    }

    // Plays the watched replay to its result screen and leaves that with shot.
    void WatchToTheEnd()
    {
        // The key that began the watching may still be set, such as R in the result screen's test.
        input.Clear();
        for (int guard = 0; guard < 100000 && Watching(); guard++) {
            // On the result screen the counter goes 1, 0, 1, so that shot arrives as a new press;
            // during the game it stays 0.
            input.keys[HJK_KEY_Z] = sceneCode == SCENE_RESULT && input.keys[HJK_KEY_Z] == 0 ? 1 : 0;
            // WatchFrame returns false when the watching is over. A game opened in the browser
            // then goes back there, while one started with R from the result screen ends on the
            // title.
            if (!WatchFrame() && WatchReturnsToBrowser())
                ReturnToReplayBrowser();
        }
        input.Clear();
    }
};

TEST_F(RecordsTest, ResultScreenShowsTheEndTheBestGamesAndTheNewRecordAndWatchesTheGame)
{
    GameEnd first = RecordGame(HeldInFrame);
    ASSERT_EQ(SCENE_RESULT, sceneCode);
    std::vector<std::string> texts = ResultFrame();
    EXPECT_TRUE(HasText(texts, "あなたのスコア：" + std::to_string(first.score)));
    EXPECT_TRUE(HasText(texts, "PRESS SHOT BUTTON"));
    EXPECT_TRUE(HasText(texts, first.lives != 0 ? "STAGE CLEAR" : "GAME OVER"));
    EXPECT_TRUE(HasText(texts, "NEW RECORD"));
    // Scores are right-aligned in eight characters, so one of five digits has 8 - 5 = 3 spaces
    // before it. The ">" marks the game just played.
    EXPECT_TRUE(HasText(texts, "> 1 " + std::string(8 - std::to_string(first.score).size(), ' ') +
                                   std::to_string(first.score)));
    EXPECT_TRUE(HasText(texts, "R: このゲームを見る"));
    input.keys[HJK_KEY_Z] = 1;
    ResultFrame();
    ASSERT_EQ(SCENE_TITLE, sceneCode);

    GameEnd second = RecordGame(GiveUpAfterAWhile);
    ASSERT_LT(second.score, first.score);
    // Escape is still held from giving up, and the result screen would see it.
    input.Clear();
    texts = ResultFrame();
    EXPECT_TRUE(HasText(texts, "GAME OVER"));
    EXPECT_FALSE(HasText(texts, "NEW RECORD")) << "the hi-score stands";
    EXPECT_TRUE(
        HasText(texts, " 1 " + std::string(8 - std::to_string(first.score).size(), ' ') + std::to_string(first.score)));
    // The lower score takes the second place and has the mark now.
    EXPECT_TRUE(HasText(texts, "> 2 "));

    // R plays the game just ended in the running game; it ends on the title with the player's settings
    // and hi-scores (here lowered first, which the watched game would beat).
    saveData.hiScores[1] = 1;
    input.keys[HJK_KEY_R] = 1;
    ResultFrame();
    ASSERT_TRUE(Watching());
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    WatchToTheEnd();
    EXPECT_EQ(1, saveData.hiScores[1]);
    EXPECT_FALSE(Watching());
    EXPECT_TRUE(PlaybackVerified());
    EXPECT_EQ(SCENE_TITLE, sceneCode);
}

TEST_F(RecordsTest, KeepingTheNewestGamesSparesTheTenBest)
{
    GameEnd played = RecordGame(GiveUpAfterAWhile);
    // The game played serves as the pattern for the files below, which change the start time and
    // the score alone.
    ASSERT_EQ(0, ReadReplayFile(kLastReplay, &decoded, nullptr));
    // Twelve older games on the stage: the oldest scores just above the game played, the newest 0.
    std::vector<std::string> names;
    for (int i = 0; i < 12; i++) {
        // Each file needs its own start time, because the seed stays the same and the name is made
        // of these two. All lie far before the game played, which started at the real time.
        decoded.header.startTime = 1000000 + i * 100;
        // Games 0 to 10 score 1 to 11 points more than the game played, and game 11 scores 0.
        decoded.header.score = i == 11 ? 0 : played.score + 1 + i;
        char name[64];
        KeptGameName(decoded.header.startTime, decoded.header.seed, name, sizeof name);
        names.push_back(name);
        ASSERT_EQ(0, WriteReplayFile(ReplayPath(name).c_str(), decoded));
    }
    ListKeptGames();
    // Twelve written files and the game played make 13.
    ASSERT_EQ(13, keptGameCount) << "last.rpl is the game played, listed once";
    EXPECT_EQ(played.score, keptGames[0].score) << "newest first";

    PruneKeptGames(1);
    // The ten best are games 10 down to 1, with 11 to 2 points more than the game played. Game 0
    // is eleventh and game 11 has 0 points, so both go. The game played is not among the ten but
    // is the newest: 10 + 1 = 11.
    EXPECT_EQ(11, keptGameCount);
    EXPECT_EQ(played.score, keptGames[0].score) << "the newest game stays";
    EXPECT_FALSE(std::ifstream(ReplayPath(names[0].c_str())).good()) << "eleventh best and not new";
    EXPECT_FALSE(std::ifstream(ReplayPath(names[11].c_str())).good()) << "the lowest score";
    EXPECT_TRUE(std::ifstream(ReplayPath(names[1].c_str())).good()) << "tenth best";
    int best[BEST_GAMES];
    // `best` receives indexes into keptGames, highest score first, so they hold only until the
    // list changes. The first is game 10, at 11 points more.
    ASSERT_EQ(10, BestGames(keptGames[0], best));
    EXPECT_EQ(played.score + 11, keptGames[best[0]].score);
    EXPECT_TRUE(std::ifstream(kLastReplay).good()) << "the game's own files are not the keep rule's";
}

// The result screen's "this game" is the game just played: one that is not recorded (the stage
// editor's test play) shows no earlier game as its own.
TEST_F(RecordsTest, AGameNotRecordedHasNoFinishedGame)
{
    RecordGame(GiveUpAfterAWhile);
    // Makes sure that there is a finished game, so that the empty name below is the work of the
    // new start.
    ASSERT_STRNE("", FinishedGameReplay());
    // The earlier game is dropped as soon as the new one starts, without waiting for its end.
    StartGame(FreshStart(stageChoice, false, false));
    EXPECT_STREQ("", FinishedGameReplay());
    EXPECT_FALSE(FinishedGameBeatHiScore());
}

TEST_F(RecordsTest, GamesStartedInTheSameSecondListTheOneWrittenLastFirst)
{
    RecordGame(GiveUpAfterAWhile);
    ASSERT_EQ(0, ReadReplayFile(kLastReplay, &decoded, nullptr));
    // Both newer than the game played; their names (by seed) put the one written first first.
    const struct {
        uint32_t seed;
        int32_t score;
        time_t written;
    } games[] = {{0x00000010u, 111, 2000000000}, {0xFFFFFFF0u, 222, 2000000005}};
    for (const auto& game : games) {
        // Ahead of the present time, so that both games are listed before the one played.
        decoded.header.startTime = int64_t(time(nullptr)) + 1000;
        decoded.header.seed = game.seed;
        decoded.header.score = game.score;
        char name[64];
        KeptGameName(decoded.header.startTime, game.seed, name, sizeof name);
        ASSERT_EQ(0, WriteReplayFile(ReplayPath(name).c_str(), decoded));
        // The first entry is the time of access, the second that of modification. Set by hand, as
        // two files written one right after the other could carry times too close to tell apart.
        const timespec times[2] = {{game.written, 0}, {game.written, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, ReplayPath(name).c_str(), times, 0));
    }
    ListKeptGames();
    ASSERT_LE(2, keptGameCount);
    // The order follows the time of writing and not the name, which would put 111 first.
    EXPECT_EQ(222, keptGames[0].score);
    EXPECT_EQ(111, keptGames[1].score);
}

TEST_F(RecordsTest, BrowserListsTheGamesWatchesOneDeletesOneAndKeepsItsNumber)
{
    GameEnd first = RecordGame(HeldInFrame);
    // Goes to the title directly, as the options overlay is opened from there and no result screen
    // is wanted in between.
    sceneCode = SCENE_TITLE;
    GameEnd second = RecordGame(GiveUpAfterAWhile);
    sceneCode = SCENE_TITLE;
    input.Clear();
    // One frame with the key and one without it, so that the same key can be pressed twice in a
    // row. `draw` then holds the texts of these two frames.
    auto press = [&](int key) {
        input.keys[key] = 1;
        draw.Forget();
        ComfortsFrame();
        input.keys[key] = 0;
        ComfortsFrame();
    };
    press(HJK_KEY_F1);
    for (int row = 0; row < 9; row++)
        press(HJK_KEY_DOWN);  // to the replays row
    press(HJK_KEY_Z);
    draw.Forget();
    ComfortsFrame();
    std::vector<std::string> texts = draw.Texts();
    EXPECT_TRUE(HasText(texts, "リプレイ"));
    EXPECT_TRUE(HasText(texts, "新しいゲームを 20 まで残す"));
    char date[32];
    // The start time is still that of the second game, the last one started.
    FormatGameDate(gameStartTime, date, sizeof date);
    EXPECT_TRUE(HasText(texts, date));
    EXPECT_TRUE(HasText(texts, Tr(stageTitles[0].title)));
    EXPECT_TRUE(HasText(texts, std::to_string(second.score)));
    EXPECT_TRUE(HasText(texts, "ゲームオーバー"));
    // Two games were recorded. The other names of their files, such as last.rpl, add no rows.
    ASSERT_EQ(2, keptGameCount);

    // Shot watches the newest game; the page comes back after it.
    press(HJK_KEY_Z);
    ASSERT_TRUE(Watching());
    // The window's keys work while a game is watched, as in every frame.
    input.keys[HJK_KEY_F11] = 1;
    draw.Forget();
    GameFrame();
    input.keys[HJK_KEY_F11] = 0;
    EXPECT_EQ(1u, draw.CallsStartingWith("SwitchFullScreen").size());
    // Undoes the switch made by F11, so that the rest of the test runs in the mode it began in.
    ToggleFullScreen();
    WatchToTheEnd();
    EXPECT_TRUE(PlaybackVerified());
    // playbackReplay keeps the watched game after its end, which shows that the cursor stood on
    // the newest one.
    EXPECT_EQ(second.score, playbackReplay.header.score);
    draw.Forget();
    ComfortsFrame();
    EXPECT_TRUE(HasText(draw.Texts(), "新しいゲームを 20 まで残す"));

    // C twice deletes the game under the cursor (and its other names).
    press(HJK_KEY_C);
    EXPECT_EQ(2, keptGameCount) << "the first press only asks";
    press(HJK_KEY_C);
    ASSERT_EQ(1, keptGameCount);
    EXPECT_EQ(first.score, keptGames[0].score);
    EXPECT_FALSE(std::ifstream(kLastReplay).good()) << "last.rpl was the deleted game";

    // The keep row sets the number, which the options file keeps.
    press(HJK_KEY_UP);
    press(HJK_KEY_LEFT);
    press(HJK_KEY_LEFT);
    EXPECT_EQ(KEEP_GAMES_DEFAULT - 2, playerOptions.keptGames);
    press(HJK_KEY_X);
    press(HJK_KEY_X);
    EXPECT_NE(std::string::npos, ReadWholeFile("options.txt").find("replays_kept = 18"));
}

// --- The reader ---------------------------------------------------------------------------------

template <typename T>
void PutAt(std::string& bytes, size_t offset, T value)
{
    // Copies the bytes, because offsets such as 170 are not aligned for a 32-bit value. There is
    // no check of the range: the caller keeps offset + sizeof(T) inside the string.
    memcpy(&bytes[offset], &value, sizeof value);
}

// Recomputes the closing checksum, so that a case reaches the checks behind it.
void Reseal(std::string& bytes)
{
    // The last 8 bytes hold the digest of everything before them. The string must have at least 8
    // bytes, or size() - 8 wraps around; callers that cut files check this first.
    Digest d;
    d.Bytes(bytes.data(), bytes.size() - 8);
    PutAt(bytes, bytes.size() - 8, d.value);
}

// Each test starts from the file of one real game, given up on the test stage, and damages or
// rewrites copies of it in memory.
class ReplayReaderTest : public ReplayTest {
protected:
    // A version 2 file without aids and with an empty stage name. Tests change copies, since later
    // comparisons need these exact bytes.
    std::string valid;

    void SetUp() override
    {
        ReplayTest::SetUp();
        SetUpFixtureGame(folder, kFixtureScript);
        RecordGame(GiveUpAfterAWhile);
        valid = ReadWholeFile(kLastReplay);
        // The damage below writes to fixed places in the header and just behind it, so a shorter
        // file would be overrun.
        ASSERT_GT(valid.size(), size_t(REPLAY_HEADER_SIZE));
    }

    // Decodes into the shared `decoded`, so the result of one call is gone with the next.
    int Parse(const std::string& bytes, std::string* error)
    {
        return ParseReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded, error);
    }
};

TEST_F(ReplayReaderTest, WrittenFileReadsBackAsRecorded)
{
    std::string error;
    ASSERT_EQ(0, Parse(valid, &error)) << error;
    const ReplayHeader& h = decoded.header;
    // recordedReplay still holds the game in memory, so the file is compared with what was
    // recorded and not with itself.
    EXPECT_EQ(recordedReplay.header.frames, h.frames);
    EXPECT_EQ(recordedReplay.header.seed, h.seed);
    EXPECT_EQ(0, memcmp(recordedReplay.header.settings, h.settings, sizeof h.settings));
    // The tables have room for the longest game; the comparison covers the frames and digests in
    // use.
    EXPECT_EQ(0, memcmp(recordedReplay.inputs, decoded.inputs, sizeof(uint16_t) * h.frames));
    EXPECT_EQ(0, memcmp(recordedReplay.digests, decoded.digests, sizeof(uint64_t) * decoded.digestCount));
    // Writing the decoded game again must give the same bytes, so nothing in the file is lost or
    // reordered on the way.
    EXPECT_EQ(valid, SerialiseReplay(decoded));
}

TEST_F(ReplayReaderTest, ReplayInfoPrintsTheHeaderWithoutStartingTheGame)
{
    char program[] = "veltorix", option[] = "--replay-info", file[] = "replays/last.rpl";
    char* argv[] = {program, option, file};
    // Neither of the expected results, so a status that was not set would show.
    int status = -1;
    ASSERT_EQ(-1, ParseProgramOptions(3, argv));
    testing::internal::CaptureStdout();
    // False tells the caller not to start the game; the status is then what the program ends with.
    bool start = ReplayCommand(nullptr, &status);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(start);
    EXPECT_EQ(0, status);
    char result[64];
    snprintf(result, sizeof result, "game over, score %d, ships left 0", recordedReplay.header.score);
    const char* const lines[] = {
        "game version " VELTORIX_VERSION ")", "stage       -2 (test stage)", "the same files here", result,
        "spareLives             6",           "scrollSpeed            1.5"};
    for (const char* expected : lines)
        EXPECT_NE(std::string::npos, printed.find(expected)) << expected << " in\n" << printed;
}

TEST_F(ReplayReaderTest, DamagedTruncatedAndHostileFilesAreRefused)
{
    struct Case {
        const char* name;
        void (*damage)(std::string&);
        // With true the checksum is made right again, so the refusal has to come from the check of
        // the changed field. With false the file keeps its old ending, which no longer fits the
        // contents.
        bool reseal;
    };
    // The numbers are byte offsets in the file: the format version at 8, the stage at 40, the
    // frames at 199, the counts of runs and checkpoints at 207 and 211, the stage's id, title and
    // author at 215, 247 and 311. The runs follow the header as pairs of 16-bit values, first the
    // input bits, then the number of frames. A change of the layout must be repeated here, or a
    // case damages another field than its name says.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, false},
        {"header only", [](std::string& b) { b.resize(REPLAY_HEADER_SIZE); }, false},
        {"cut by one byte", [](std::string& b) { b.pop_back(); }, false},
        {"cut in the runs", [](std::string& b) { b.resize(REPLAY_HEADER_SIZE + 10); }, true},
        {"one byte more", [](std::string& b) { b.push_back(0); }, true},
        {"not a replay", [](std::string& b) { b[0] = 'X'; }, true},
        {"newer format", [](std::string& b) { PutAt<uint32_t>(b, 8, 4); }, true},
        {"version 3 without the aids", [](std::string& b) { PutAt<uint32_t>(b, 8, 3); }, true},
        {"version 1 with the stage's name", [](std::string& b) { PutAt<uint32_t>(b, 8, 1); }, true},
        {"stage id no stage id", [](std::string& b) { memcpy(&b[215], "Bad Id", 6); }, true},
        {"stage id not zero-padded", [](std::string& b) { memcpy(&b[215], "a\0b", 3); }, true},
        {"stage title not UTF-8", [](std::string& b) { memcpy(&b[247], "\xC3(", 2); }, true},
        {"stage author with a line feed", [](std::string& b) { memcpy(&b[311], "a\nb", 3); }, true},
        {"damaged byte", [](std::string& b) { b[b.size() / 2] ^= 0x10; }, false},
        {"version text unterminated", [](std::string& b) { memset(&b[12], 'A', 16); }, true},
        {"stage out of range", [](std::string& b) { PutAt<int32_t>(b, 40, 1000); }, true},
        {"image set out of range", [](std::string& b) { PutAt<int32_t>(b, 52, -3); }, true},
        {"cursor out of range", [](std::string& b) { PutAt<int32_t>(b, 170, 128); }, true},
        {"negative cursor", [](std::string& b) { PutAt<int32_t>(b, 186, -1); }, true},
        {"flag not 0 or 1", [](std::string& b) { b[190] = 2; }, true},
        {"negative ships", [](std::string& b) { PutAt<int32_t>(b, 195, -1); }, true},
        {"no frames", [](std::string& b) { PutAt<int32_t>(b, 199, 0); }, true},
        {"more frames than a replay holds", [](std::string& b) { PutAt<int32_t>(b, 199, REPLAY_MAX_FRAMES + 1); },
         true},
        {"checkpoint interval 0", [](std::string& b) { PutAt<int32_t>(b, 203, 0); }, true},
        {"no runs", [](std::string& b) { PutAt<uint32_t>(b, 207, 0); }, true},
        {"huge run count", [](std::string& b) { PutAt<uint32_t>(b, 207, 0xFFFFFFFFu); }, true},
        {"checkpoint count off by one", [](std::string& b) { PutAt<uint32_t>(b, 211, b[211] + 1); }, true},
        {"run of no frames", [](std::string& b) { PutAt<uint16_t>(b, REPLAY_HEADER_SIZE + 2, 0); }, true},
        {"run longer than the game", [](std::string& b) { PutAt<uint16_t>(b, REPLAY_HEADER_SIZE + 2, 0xFFFF); }, true},
        {"unknown action bits", [](std::string& b) { PutAt<uint16_t>(b, REPLAY_HEADER_SIZE, 0x8000); }, true},
        {"random bytes after the magic",
         [](std::string& b) {
             // A fixed seed, so that a failure can be repeated. The first 8 bytes stay, or the
             // file would be refused for its magic before the rest is looked at.
             std::mt19937 random(5);
             for (size_t i = 8; i < b.size(); i++)
                 b[i] = static_cast<char>(random());
         },
         true},
    };
    for (const Case& c : cases) {
        std::string bytes = valid;
        c.damage(bytes);
        if (c.reseal && bytes.size() >= 8)
            Reseal(bytes);
        std::string error;
        EXPECT_EQ(-1, Parse(bytes, &error)) << c.name;
        // Each refusal must also give a reason, which the program shows to the user.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST_F(ReplayReaderTest, VersionOneFilesStillRead)
{
    // The same game in the first format: no stage name between the counts and the runs.
    std::string v1 = valid;
    // Takes out everything between the end of the first format's header and the runs, so that the
    // runs follow the counts directly. The version number and the checksum then have to be set to
    // fit.
    v1.erase(REPLAY_HEADER_SIZE_V1, REPLAY_HEADER_SIZE - REPLAY_HEADER_SIZE_V1);
    PutAt<uint32_t>(v1, 8, 1);
    Reseal(v1);
    std::string error;
    ASSERT_EQ(0, Parse(v1, &error)) << error;
    EXPECT_EQ(1u, decoded.header.version);
    // A name the file does not have must read as empty, not as what `decoded` held before.
    EXPECT_STREQ("", decoded.header.stageId);
    EXPECT_EQ(recordedReplay.header.frames, decoded.header.frames);
    EXPECT_EQ(0, memcmp(recordedReplay.inputs, decoded.inputs, sizeof(uint16_t) * decoded.header.frames));

    // The version-2 file names the stage when there is one; the test stage has none.
    ASSERT_EQ(0, Parse(valid, &error)) << error;
    EXPECT_EQ(2u, decoded.header.version);
    EXPECT_STREQ("", decoded.header.stageId);
    strcpy(decoded.header.stageId, "star-run");
    // Begins with a character of three bytes, so the title also checks that UTF-8 outside ASCII
    // passes the reader.
    strcpy(decoded.header.stageTitle, "\xE6\x98\x9F Star Run");
    strcpy(decoded.header.stageAuthor, "Kai");
    // A second Replay, as `decoded` is the source of the bytes. It holds tables for the longest
    // game, so it goes on the heap.
    Replay* again = new Replay;
    // Each temporary string lives until the whole expression ends, so the pointer stays valid
    // during the call.
    ASSERT_EQ(0, ParseReplay(reinterpret_cast<const uint8_t*>(SerialiseReplay(decoded).data()),
                             SerialiseReplay(decoded).size(), again, &error))
        << error;
    EXPECT_STREQ("star-run", again->header.stageId);
    EXPECT_STREQ("\xE6\x98\x9F Star Run", again->header.stageTitle);
    EXPECT_STREQ("Kai", again->header.stageAuthor);
    delete again;
}

// A game with aids is written as version 3: the aids and the start column after the stage's name.
// The reader refuses aids it does not know and a start column outside the map or without its aid.
TEST_F(ReplayReaderTest, AidsAreWrittenAsVersionThreeAndChecked)
{
    std::string error;
    ASSERT_EQ(0, Parse(valid, &error)) << error;
    // What a version 2 file reads as: no aids, and -1 for no start column.
    EXPECT_EQ(0u, decoded.header.aids);
    EXPECT_EQ(-1, decoded.header.startColumn);
    // A start column needs the column aid or the boss jump and must lie from 0 to MAP_COLUMNS - 1.
    // So 120 is read with the column aid, while 5 with slow motion alone is refused, and so is the
    // column aid with -1. The value 16 is an aid the reader does not know.
    const struct {
        uint32_t aids;
        int32_t startColumn;
        bool read;
        const char* described;
    } cases[] = {
        {REPLAY_AID_SLOW, -1, true, "slow motion"},
        {REPLAY_AID_INVINCIBLE | REPLAY_AID_SLOW, -1, true, "invincibility, slow motion"},
        {REPLAY_AID_COLUMN, 120, true, "a start at column 120"},
        {REPLAY_AID_BOSS_JUMP | REPLAY_AID_INVINCIBLE, 0, true, "invincibility, the boss jump (to column 0)"},
        {REPLAY_AID_COLUMN, MAP_COLUMNS, false, nullptr},
        {REPLAY_AID_COLUMN, -1, false, nullptr},
        {REPLAY_AID_SLOW, 5, false, nullptr},
        {16, -1, false, nullptr},
    };
    for (const auto& c : cases) {
        // Starts from whatever the case before left in `decoded`, so both fields are set in each
        // round.
        Replay* aided = new Replay(decoded);
        aided->header.aids = c.aids;
        aided->header.startColumn = c.startColumn;
        std::string bytes = SerialiseReplay(*aided);
        delete aided;
        // The file grows by exactly the aids' part of the header, whichever aids are set.
        EXPECT_EQ(valid.size() + REPLAY_HEADER_SIZE_AIDS - REPLAY_HEADER_SIZE, bytes.size());
        EXPECT_EQ(3u, uint8_t(bytes[8])) << c.aids;
        // SerialiseReplay writes these values as they are; refusing them is the reader's part.
        if (!c.read) {
            EXPECT_EQ(-1, Parse(bytes, &error)) << c.aids << " " << c.startColumn;
            continue;
        }
        ASSERT_EQ(0, Parse(bytes, &error)) << error;
        EXPECT_EQ(3u, decoded.header.version);
        EXPECT_EQ(c.aids, decoded.header.aids);
        EXPECT_EQ(c.startColumn, decoded.header.startColumn);
        EXPECT_EQ(c.described, DescribeReplayAids(decoded.header));
        EXPECT_EQ(bytes, SerialiseReplay(decoded));
    }
    // Without aids the same header is version 2 again.
    decoded.header.aids = 0;
    decoded.header.startColumn = -1;
    // The aids decide the format, not the version field, which the accepted cases set to 3. The
    // comparison also relies on the refused cases having left the rest of `decoded` intact.
    EXPECT_EQ(valid, SerialiseReplay(decoded));
}

// --replay-info names the aids; --verify-replay and --replay refuse a game that playback cannot
// reproduce, naming them, --force or not.
TEST_F(ReplayReaderTest, AidedReplaysArePrintedAndRefusedByName)
{
    std::string error;
    ASSERT_EQ(0, Parse(valid, &error)) << error;
    decoded.header.aids = REPLAY_AID_INVINCIBLE | REPLAY_AID_COLUMN;
    decoded.header.startColumn = 12;
    ASSERT_EQ(0, WriteReplayFile("aided.rpl", decoded));
    const struct {
        const char* option;
        // A null here or in `refusal` means that the stream is not looked at. The row with
        // `printed` set is also the one expected to succeed.
        const char* printed;  // on stdout, or null
        const char* refusal;  // on stderr, or null
    } cases[] = {
        {"--replay-info", "aids        invincibility, a start at column 12 (not played back)", nullptr},
        {"--verify-replay", nullptr,
         "aided.rpl: the game was played with aids (invincibility, a start at column 12), which a replay does not "
         "play back"},
        {"--replay", nullptr, "which a replay does not play back"},
    };
    for (const auto& c : cases) {
        char program[] = "veltorix", file[] = "aided.rpl", force[] = "--force";
        char* argv[] = {program, const_cast<char*>(c.option), file, force};
        // The count decides whether --force is seen: 3 leaves it off for --replay-info, 4 includes
        // it for the other two, which must refuse all the same.
        ASSERT_EQ(-1, ParseProgramOptions(c.printed ? 3 : 4, argv));
        int status = -1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ReplayCommand(nullptr, &status));
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        // The status is 0 where the header was printed and 1 for a refusal.
        EXPECT_EQ(c.printed ? 0 : 1, status) << c.option;
        EXPECT_TRUE(!c.printed || out.find(c.printed) != std::string::npos) << out;
        EXPECT_TRUE(!c.refusal || err.find(c.refusal) != std::string::npos) << err;
    }
}

TEST_F(ReplayReaderTest, FileLargerThanAnyReplayIsRefusedWithoutReadingItAll)
{
    {
        // The inner block closes the stream, so that the file is complete on disk before it is
        // read.
        std::ofstream big("big.rpl", std::ios::binary);
        big << valid;
        // Seeking past the end and writing one byte makes the file REPLAY_MAX_FILE_SIZE + 100001
        // bytes long without writing the gap. It begins with a valid game, so the size is the
        // reason for the refusal.
        big.seekp(static_cast<std::streamoff>(REPLAY_MAX_FILE_SIZE) + 100000);
        big.put(0);
    }
    std::string error;
    EXPECT_EQ(-1, ReadReplayFile("big.rpl", &decoded, &error));
    EXPECT_NE(std::string::npos, error.find("too large")) << error;
    EXPECT_EQ(-1, ReadReplayFile("missing.rpl", &decoded, &error));
}

// Fuzz-style: thousands of mutated and cut copies of a real replay, sealed or not; the reader accepts
// or refuses each, and what it accepts is within the tables' bounds.
TEST_F(ReplayReaderTest, RandomlyMutatedFilesNeverGetPastTheChecks)
{
    // A fixed seed repeats the same sequence of random numbers in each run.
    std::mt19937 random(20);
    int accepted = 0;
    for (int round = 0; round < 3000; round++) {
        std::string bytes = valid;
        int mutations = 1 + random() % 4;
        for (int m = 0; m < mutations; m++) {
            // One byte overwritten, the end cut off, or one byte inserted.
            switch (random() % 3) {
            case 0:
                bytes[random() % bytes.size()] = static_cast<char>(random());
                break;
            case 1:
                // The new length is between 0 and the present one, so the copy can become empty.
                bytes.resize(random() % (bytes.size() + 1));
                break;
            default:
                bytes.insert(random() % (bytes.size() + 1), 1, static_cast<char>(random()));
                break;
            }
            // The next overwrite takes a remainder by the size, which must not be 0.
            if (bytes.empty())
                bytes = "V";
        }
        // About half of the copies get a fitting checksum. Without it nearly all would be refused
        // there, and the checks behind it would hardly be tried.
        if (random() % 2 && bytes.size() >= 8)
            Reseal(bytes);
        std::string error;
        // Being accepted is no failure, as some fields may hold other values. What counts is that
        // the frames, digests and input bits stay inside their limits, since playback uses them to
        // walk the tables.
        if (Parse(bytes, &error) == 0) {
            accepted++;
            EXPECT_GE(decoded.header.frames, 1);
            EXPECT_LE(decoded.header.frames, REPLAY_MAX_FRAMES);
            EXPECT_LE(decoded.digestCount, REPLAY_MAX_DIGESTS);
            for (int f = 0; f < decoded.header.frames; f++)
                ASSERT_EQ(0, decoded.inputs[f] & ~INPUT_ALL);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // Printed and not tested, because the count depends on the bytes of `valid`, which include the
    // start time of the game recorded in this run.
    std::printf("%d of 3000 mutated files accepted (changes the checks allow, such as the score)\n", accepted);
}

}  // namespace
