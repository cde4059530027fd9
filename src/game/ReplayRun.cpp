/*
 * Records a game as its starting state, its input bits and regular world digests, and plays such a
 * recording back through the same world step to see whether the game comes out the same. StartGame
 * fixes the seeds and the clock; AdvanceGame then takes the frame's input, steps the world, stores
 * or compares a digest and, at the game's end, writes or checks the replay. The shared `mode`
 * decides which of these happens, and replayFrame counts the frames. LoadPlayback has to succeed
 * before StartPlayback, and a watch has to end through StopWatching to give the player's scores
 * back.
 */
#include "game/ReplayRun.h"

#include "app/HJKFile.h"
#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/GameLog.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "game/GameRecords.h"
#include "game/HitCircle.h"
#include "game/InstalledScores.h"
#include "game/Options.h"
#include "game/ProgramOptions.h"
#include "game/Scenes.h"
#include "game/StageCheck.h"
#include "game/StageSession.h"
#include "stages/StageCatalog.h"
#include "world/Display.h"
#include "world/GameInput.h"
#include "world/Script.h"
#include "world/ScriptWorld.h"
#include "world/World.h"
#include "world/WorldDigest.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

Replay recordedReplay;
Replay playbackReplay;
int64_t gameStartTime;

namespace {

// MODE_OFF covers the demo, games that are not recorded and a playback stopped at a difference:
// input is then read live and no checkpoint is handled.
enum ReplayMode { MODE_OFF, MODE_RECORDING, MODE_PLAYING };
enum { FAST_FORWARD_STEPS = 4 };

// Replays sit beside "save.dat".
const char* const kReplayFolder = "replays";

ReplayMode mode = MODE_OFF;
bool playbackSession = false;
bool playbackPaused = false;
bool playbackVerified = false;
bool recordingOverflowed = false;
// Frames completed since the recording or playback began. While a frame's input is taken it is
// also the index of that frame's bits, because ReplayCheckpoint raises it only after the world
// step.
int32_t replayFrame = 0;
// Stays -1 until a difference is found; 0 is a real value, meaning a difference before the first
// step.
int32_t desyncFrame = -1;
// A copy from the start of the recording, because the live entry can change in memory during the
// game and would then no longer show what had to be beaten.
int32_t hiScoreAtStart = 0;
std::string replayStageFolder;  // empty: a test-stage replay plays on the installed stage of its id
bool beatHiScore = false;
// Empty unless the last game's kept copy was written; StartGame clears it.
char finishedGame[64] = "";
bool watching = false;
bool watchFromBrowser = false;
SaveData saveDataBeforeWatch;  // a watched game's score is no hi-score of the player's

// The order decides which header slot holds which cursor. BeginRecording and StartPlayback both go
// by it, so a changed order would make existing replays restore the wrong cursors.
int32_t* const kCursors[REPLAY_CURSOR_COUNT] = {&enemyCursor, &playerShotCursor, &enemyShotCursor, &effectCursor,
                                                &itemCursor};

bool FileExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// Completes the header with the result, which is known only now, and writes the replay under its
// names. Frames, score and lives have to be set before SerialiseReplay, as each copy is made from
// the same bytes.
void WriteRecording()
{
    ReplayHeader& h = recordedReplay.header;
    if (recordingOverflowed || replayFrame < 1) {
        GameLog(HJK_LOG_ERROR, "Replay", "the game lasted longer than a replay can hold (%d frames); it is not saved",
                REPLAY_MAX_FRAMES);
        return;
    }
    h.frames = replayFrame;
    h.score = score;
    h.lives = lives;
    mkdir(HJKPlayerPath(HJK_SAVE_FOLDER, kReplayFolder).c_str(), 0777);
    // One game, up to three names: its bytes are made once.
    const std::string bytes = SerialiseReplay(recordedReplay);
    auto write = [&bytes](const std::string& path) {
        bool written = HJKWriteFileAtomic(path.c_str(), bytes.data(), bytes.size()) == 0;
        if (!written)
            GameLog(HJK_LOG_ERROR, "Replay", "cannot write %s", path.c_str());
        return written;
    };
    write(ReplayPath("last.rpl"));
    char kept[64];
    KeptGameName(h.startTime, h.seed, kept, sizeof kept);
    if (write(ReplayPath(kept)))
        snprintf(finishedGame, sizeof finishedGame, "%s", kept);
    // Pruning follows the write so that the new game counts among the kept ones.
    PruneKeptGames(playerOptions.keptGames);
    ScoreInstalledStage(recordedReplay);

    // A game without a hi-score entry ends here: it gets no best replay, and beatHiScore stays
    // false.
    const int32_t* hi = HiScoreSlot();
    if (!hi)
        return;
    beatHiScore = score > hiScoreAtStart;
    // The entry's index in the score table, from pointer subtraction: a slot pointing at
    // hiScores[5] gives "best5.rpl".
    int entry = static_cast<int>(hi - saveData.hiScores);
    char name[32];
    snprintf(name, sizeof name, "best%d.rpl", entry);
    std::string path = ReplayPath(name);
    // A tie only fills a gap. With 5000 at the start, a score of 5001 replaces the file, 5000
    // writes it only if none exists, and 4999 leaves it alone.
    if (score > hiScoreAtStart || (score == hiScoreAtStart && !FileExists(path.c_str())))
        write(path);
}

// Keeps the first difference only, as later ones may just follow from it. Switching the mode off
// also keeps EndReplayGame from checking the result of a playback that has already stopped.
void StopAtDifference(int32_t frame, const char* what)
{
    if (desyncFrame >= 0)
        return;
    desyncFrame = frame;
    mode = MODE_OFF;
    GameLog(HJK_LOG_ERROR, "Replay", "the replay stops at frame %d: %s", frame, what);
}

// Runs when the replayed game ends by itself. The frame count is compared first, then score and
// lives: a game recorded with 3600 frames that ends after 3590 is reported as differing at frame
// 3590. Only a playback with no difference becomes verified.
void CheckPlaybackEnd()
{
    const ReplayHeader& h = playbackReplay.header;
    if (replayFrame != h.frames)
        StopAtDifference(replayFrame, "the game ended at another frame than the recorded one");
    else if (score != h.score || lives != h.lives)
        StopAtDifference(replayFrame, "the game ended with another result than the recorded one");
    if (desyncFrame >= 0)
        return;
    playbackVerified = true;
    GameLog(HJK_LOG_INFO, "Replay", "played to the end: %d frames, score %d, %d checkpoints matched", h.frames, score,
            playbackReplay.digestCount);
}

void DrawPlaybackStatus()
{
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_MENU);
    if (desyncFrame >= 0) {
        fonts->Print(FONT_MENU, 40, 200, "REPLAY STOPPED AT FRAME %d", desyncFrame);
        fonts->Print(FONT_MENU, 40, 240, "%s", "THE GAME DIFFERS FROM THE RECORDING");
    } else if (playbackPaused) {
        fonts->Print(FONT_MENU, 520, 40, "%s", "PAUSE");
    } else {
        fonts->Print(FONT_MENU, 520, 40, "%s", "REPLAY");
    }
    fonts->EndText(FONT_MENU);
}

}  // namespace

std::string ReplayPath(const char* name)
{
    return HJKPlayerPath(HJK_SAVE_FOLDER, (std::string(kReplayFolder) + "/" + name).c_str());
}

// Builds the same "best<entry>.rpl" names as WriteRecording, one for each hi-score entry, so the
// two have to change together.
void RemoveStaleReplayTemporaries()
{
    HJKRemoveStaleTemporaries(ReplayPath("last.rpl").c_str());
    for (size_t entry = 0; entry < sizeof saveData.hiScores / sizeof saveData.hiScores[0]; ++entry) {
        char name[32];
        snprintf(name, sizeof name, "best%zu.rpl", entry);
        HJKRemoveStaleTemporaries(ReplayPath(name).c_str());
    }
}

void StartGame(const GameStart& start)
{
    srand(start.seed);
    SetScriptSeed(start.seed);
    gameStartTime = start.startTime;
    SetScriptClock(&gameFrame, start.startTime);
    stageChoice = start.stage;
    // The player's preset is for the player's own games; the others play the rules they are given.
    difficultyInPlay = start.record ? difficulty : DIFFICULTY_NORMAL;
    NewGame();
    // A game that is not recorded leaves no finished game for its result screen to show.
    beatHiScore = false;
    finishedGame[0] = '\0';
    if (currentStage < 0 && TestStageFolder() && !StageSessionActive() && !playbackSession)
        LogFailingStageCheck(TestStageFolder());
    sceneCode = SCENE_IN_GAME;
    // Drops whatever recording or playback was going on. BeginRecording below, or StartPlayback
    // after this returns, sets the mode anew.
    mode = MODE_OFF;
    if (start.demo) {
        demoPlay = true;
        lives = 0;
    } else {
        SelectStageMusic();
        SelectBossMusic();
        soundModule->Play(SOUND_STAGE_MUSIC, true);
    }
    // Comes last so that the header takes in the state after NewGame, such as the current stage
    // and the cursors.
    if (start.record)
        BeginRecording(start.seed);
}

GameStart FreshStart(int32_t stage, bool record, bool demo)
{
    int64_t now = static_cast<int64_t>(time(nullptr));
    // The draw from the C generator lets two games started within the same second get different
    // seeds. The multiplication is done before the XOR, and in unsigned arithmetic it wraps
    // without harm.
    uint32_t seed = static_cast<uint32_t>(now) * 2654435761u ^ static_cast<uint32_t>(rand());
    return GameStart{seed, now, stage, record, demo};
}

void BeginRecording(uint32_t seed)
{
    ReplayHeader& h = recordedReplay.header;
    // Clears the previous game's values, including whatever lies behind the end of shorter texts.
    memset(&h, 0, sizeof h);
    snprintf(h.gameVersion, sizeof h.gameVersion, "%s", GameVersion());
    h.startTime = gameStartTime;
    h.seed = seed;
    h.stage = currentStage;
    h.contentHash = StageContentHash(currentStage);
    h.version = REPLAY_VERSION;
    NameReplayStage(&h);
    h.imageSet = currentImageSet;
    WriteSettingsBytes(h.settings);
    // Works on the settings bytes in the header, so it has to follow WriteSettingsBytes.
    MarkCustomRules(h.settings);
    // The cursors and columnArmed are part of the starting state; StartPlayback puts them back
    // before it starts the game.
    for (int i = 0; i < REPLAY_CURSOR_COUNT; i++)
        h.cursors[i] = *kCursors[i];
    h.columnArmed = columnArmed ? 1 : 0;
    h.aids = 0;
    h.startColumn = -1;
    h.digestInterval = REPLAY_DIGEST_INTERVAL;
    recordedReplay.digestCount = 0;
    const int32_t* hi = HiScoreSlot();
    hiScoreAtStart = hi ? *hi : 0;
    recordingOverflowed = false;
    replayFrame = 0;
    mode = MODE_RECORDING;
}

namespace {

// The frame's action bits: live, recorded, or from the replay played back.
uint16_t TakeFrameInput()
{
    if (mode == MODE_PLAYING) {
        // A replay of 100 frames serves indexes 0 to 99. If the game asks for more, the difference
        // is reported at frame 101, and empty input lets the world step under way finish.
        if (replayFrame < playbackReplay.header.frames)
            return playbackReplay.inputs[replayFrame];
        StopAtDifference(replayFrame + 1, "the recording ends but the game goes on");
        return 0;
    }
    uint16_t bits = ReadLiveInput();
    if (mode == MODE_RECORDING) {
        // Past the limit the game goes on with its live input, but the bits are no longer stored,
        // and the flag makes WriteRecording refuse the incomplete replay.
        if (replayFrame < REPLAY_MAX_FRAMES)
            recordedReplay.inputs[replayFrame] = bits;
        else
            recordingOverflowed = true;
    }
    return bits;
}

void ReplayCheckpoint()
{
    if (mode == MODE_OFF)
        return;
    // Raised after the world step, so the first completed frame is number 1 and digests fall on
    // whole multiples of the interval.
    replayFrame++;
    if (replayFrame % REPLAY_DIGEST_INTERVAL != 0)
        return;
    if (mode == MODE_RECORDING) {
        if (recordedReplay.digestCount < REPLAY_MAX_DIGESTS && replayFrame <= REPLAY_MAX_FRAMES)
            recordedReplay.digests[recordedReplay.digestCount++] = WorldDigest();
        return;
    }
    // Digest 0 belongs to the end of the first interval, not to the start of the game. With an
    // interval of 60, for example, frame 180 gives 180 / 60 - 1 = 2, the third digest. Frames
    // beyond the last stored digest are not compared.
    int32_t index = replayFrame / playbackReplay.header.digestInterval - 1;
    if (replayFrame % playbackReplay.header.digestInterval != 0 || index >= playbackReplay.digestCount)
        return;
    if (WorldDigest() != playbackReplay.digests[index])
        StopAtDifference(replayFrame, "the world differs from the recording");
}

// The in-game scene ended in this frame: a recording is written, a playback checked.
void EndReplayGame()
{
    if (mode == MODE_RECORDING)
        WriteRecording();
    if (mode == MODE_PLAYING)
        CheckPlaybackEnd();
    mode = MODE_OFF;
}

}  // namespace

void MarkRecordingAids(uint32_t aids, int32_t startColumn)
{
    ReplayHeader& h = recordedReplay.header;
    // Equality means that `aids` brings no new bit: with 3 already set, adding 1 gives 3 again. A
    // repeated aid therefore adds no log entry and leaves startColumn as it was.
    if (mode != MODE_RECORDING || (h.aids | aids) == h.aids)
        return;
    h.aids |= aids;
    if (startColumn >= 0)
        h.startColumn = startColumn;
    GameLog(HJK_LOG_INFO, "Replay", "this game is recorded with aids (%s) and not scored",
            DescribeReplayAids(h).c_str());
}

bool AdvanceGame()
{
    // The result is dropped on purpose; the draw itself moves the generator on. Removing it would
    // shift the random numbers that follow and make existing replays differ.
    rand();
    bool going = StepWorld(TakeFrameInput());
    // Has to run before EndReplayGame, so that replayFrame includes the last frame when it is
    // written to the header or compared with it.
    ReplayCheckpoint();
    if (!going)
        EndReplayGame();
    return going;
}

void InGameFrame()
{
    if (AdvanceGame()) {
        DrawInGame();
        DrawHitCircle();
    }
}

void SetReplayStageFolder(const char* hostFolder)
{
    replayStageFolder = hostFolder ? hostFolder : "";
}

const char* ReplayStageFolder()
{
    return replayStageFolder.empty() ? nullptr : replayStageFolder.c_str();
}

int UseReplayStage(const ReplayHeader& h, std::string* error)
{
    if (!replayStageFolder.empty()) {
        if (h.stage >= 0) {
            *error = "the replay is of shipped stage " + std::to_string(h.stage) +
                     "; --stage DIR goes with a replay of a stage folder's game";
            return -1;
        }
        SetTestStageFolder(replayStageFolder.c_str());
        return 0;
    }
    // A shipped stage needs no folder, and a test-stage replay without an id names no installed
    // stage to look for; in both cases the test stage's folder is left as it is.
    if (h.stage >= 0 || !h.stageId[0])
        return 0;
    std::vector<StageEntry> stages = ListInstalledStages(CurrentStageRoots());
    const StageEntry* stage = FindStage(stages, h.stageId);
    if (!stage) {
        *error = std::string("the stage \"") + h.stageTitle + "\" by " + (h.stageAuthor[0] ? h.stageAuthor : "?") +
                 " (" + h.stageId + ") is not installed here (--stage DIR plays it on a folder)";
        return -1;
    }
    SetTestStageFolder(stage->folder.c_str());
    // A stage with its own image set played with it, as --play plays it.
    bool ownImages = FileExists((stage->folder + "/img.bmp").c_str());
    SetTestImageFolder(ownImages ? stage->folder.c_str() : nullptr);
    return 0;
}

int LoadPlayback(const char* path, bool force, std::string* error)
{
    // Fills playbackReplay before the other checks, and UseReplayStage may already have moved the
    // test stage's folder when the hash check refuses the replay. Callers have to go by the
    // result, not by what was loaded.
    if (ReadReplayFile(path, &playbackReplay, error) != 0)
        return -1;
    const ReplayHeader& h = playbackReplay.header;
    if (h.aids & REPLAY_AIDS_UNPLAYABLE) {
        *error = "the game was played with aids (" + DescribeReplayAids(h) + "), which a replay does not play back";
        return -1;
    }
    if (UseReplayStage(h, error) != 0)
        return -1;
    // Follows UseReplayStage so that the hash is taken from the folder the replay will play on.
    // `force` passes over this check only; unplayable aids or a missing stage still refuse the
    // replay.
    if (StageContentHash(h.stage) != h.contentHash) {
        if (!force) {
            *error = "the stage's files differ from those the replay was recorded with (--force plays it anyway)";
            return -1;
        }
        GameLog(HJK_LOG_INFO, "Replay", "%s: the stage's files differ from the recorded ones; playing anyway", path);
    }
    return 0;
}

void BeginPlaybackSession()
{
    playbackSession = true;
}
bool PlaybackSession()
{
    return playbackSession;
}

void StartPlayback()
{
    const ReplayHeader& h = playbackReplay.header;
    // The window mode is this player's choice, not a rule of the recorded game.
    uint8_t keptFullScreen = fullScreen;
    // The recorded settings, image set and cursors are all put in place before StartGame, so that
    // the world is set up under the recorded conditions.
    ReadSettingsBytes(h.settings);
    fullScreen = keptFullScreen;
    // A stage folder's game may have started at a section of its own (--section): the recorded
    // rules hold the start point in force, which the folder's own rules would replace.
    if (h.stage < 0)
        SetTestStageStart(startPoint);
    imageSetChoice = h.imageSet;
    LoadImageSet();
    for (int i = 0; i < REPLAY_CURSOR_COUNT; i++)
        *kCursors[i] = h.cursors[i];
    columnArmed = h.columnArmed != 0;
    // The stage choice is the one in force after the recorded settings were read, and the game is
    // not recorded again. The playback state is set after this call because StartGame switches the
    // mode off.
    StartGame(GameStart{h.seed, h.startTime, stageChoice, false, false});
    replayFrame = 0;
    desyncFrame = -1;
    playbackVerified = false;
    mode = MODE_PLAYING;
    // Checked after desyncFrame was reset, or the reset would wipe out the stop. Frame 0 says that
    // the game differed before its first step.
    if (currentStage != h.stage)
        StopAtDifference(0, "the settings chose another stage than the recorded one");
    GameLog(HJK_LOG_INFO, "Replay", "playing a replay of stage %d: %d frames, score %d", h.stage, h.frames, h.score);
}

// The step comes first because the frame itself may reveal the difference. The last frame of a
// matching game gives false too, so false alone does not mean failure.
bool AdvancePlayback()
{
    return AdvanceGame() && desyncFrame < 0;
}

namespace {

// One frame of a replay played back; false once it is over: its result screen left, Escape, or
// shot after it stopped at a difference.
bool PlaybackStep()
{
    drawModule->Clear();
    bool going = true;
    if (sceneCode == SCENE_IN_GAME) {
        if (desyncFrame < 0) {
            // The controls read here steer only the playback; the world gets its bits from the
            // recording.
            if (ActionIs(ACTION_BOMB, CONTROL_PRESSED) || PausePressed())
                playbackPaused = !playbackPaused;
            bool fast = ActionIs(ACTION_SHOT, CONTROL_HELD);
            int steps = playbackPaused ? 0 : fast ? FAST_FORWARD_STEPS : 1;
            // Fast forward plays four full steps and draws once, so no recorded frame or
            // checkpoint is skipped. The loop stops early when the game ends or differs, and a
            // paused playback takes no step at all.
            for (int i = 0; i < steps && AdvancePlayback(); i++) {
            }
        } else if (ActionIs(ACTION_SHOT, CONTROL_PRESSED)) {
            going = false;
        }
        // The scene is tested again because the steps above may have ended the game, and then
        // there is no in-game picture to draw.
        if (sceneCode == SCENE_IN_GAME) {
            DrawInGame();
            DrawHitCircle();
            DrawPlaybackStatus();
        }
    } else {
        rand();
        ResultScene();
        // The result screen is the end of a replay.
        if (sceneCode != SCENE_RESULT)
            going = false;
    }
    // Tested outside the scene branches, so Escape works during play, in a pause and on the result
    // screen.
    if (inputModule->GetKey(HJK_KEY_ESCAPE) == 1)
        going = false;
    return going;
}

}  // namespace

// Here the end of the replay ends the program, unlike in WatchFrame, which takes the same step but
// goes back to the title.
int PlaybackFrame()
{
    if (!PlaybackStep())
        quitGame = true;
    return quitGame ? 1 : 0;
}

bool FinishedGameBeatHiScore()
{
    // A beaten score counts only together with a written kept copy, so a failed write gives false
    // as well.
    return beatHiScore && finishedGame[0] != '\0';
}
const char* FinishedGameReplay()
{
    return finishedGame;
}

int BeginWatch(const char* name, bool fromBrowser, std::string* error)
{
    std::string path = ReplayPath(name);
    // Loading comes before anything is stopped: when the replay is refused, the music plays on and
    // no watch begins. Changed stage files are refused too, as `force` is false.
    if (LoadPlayback(path.c_str(), false, error) != 0)
        return -1;
    StopStageMusic();
    playbackPaused = false;
    // Taken before StartPlayback, while the scores are still the player's own.
    saveDataBeforeWatch = saveData;
    StartPlayback();
    watching = true;
    watchFromBrowser = fromBrowser;
    return 0;
}

bool Watching()
{
    return watching;
}
bool WatchReturnsToBrowser()
{
    return watchFromBrowser;
}

void StopWatching()
{
    // Without a watch the saved copy is out of date or was never filled, and restoring it would
    // overwrite the player's current scores. This also makes a second call do nothing.
    if (!watching)
        return;
    watching = false;
    mode = MODE_OFF;
    saveData = saveDataBeforeWatch;
}

bool WatchFrame()
{
    if (PlaybackStep())
        return true;
    // Back to the player's own settings and scores and a fresh world under the title.
    StopWatching();
    StopStageMusic();
    // StartPlayback replaced the settings in force, so the player's own are loaded before NewGame
    // and LoadImageSet set up the title's world.
    LoadSettings(-1);
    NewGame();
    LoadImageSet();
    resultTimer = 0;
    sceneCode = SCENE_TITLE;
    return false;
}

int32_t PlaybackDesyncFrame()
{
    return desyncFrame;
}
bool PlaybackVerified()
{
    return playbackVerified;
}
