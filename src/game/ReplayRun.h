#pragma once

#include "game/Replay.h"

#include <cstdint>
#include <string>

// Every game started from the title menu is recorded: its seed, start time and settings when it
// starts, the action bits of every frame, and a world digest every REPLAY_DIGEST_INTERVAL frames. At
// its end the replay is written to "replays\last.rpl" and, when the game beat the hi-score entry it
// counts for, to "replays\best<entry>.rpl". Playback feeds a replay's bits back into the same world
// steps and compares the digests; any difference stops it and names the frame.

extern Replay recordedReplay;
extern Replay playbackReplay;

// How a game starts. Every game starts through StartGame: the title menu's, a replay's, a stage
// session's and the title's demo.
struct GameStart {
    uint32_t seed;      // of the C generator and of the scripts' own (math.random)
    int64_t startTime;  // the scripts' clocks count from it, seconds since 1970
    int32_t stage;      // the stage choice: 0..3, -1 a random one, -2 the test stage
    bool record;        // recorded into "replays\last.rpl"
    bool demo;          // the title's demo: no ship, no music
};
// The one place where a game's randomness and clocks are fixed: the C generator is seeded (before
// the stage's script runs, so its top level draws from the same stream), and the scripts' clocks
// count from the start time by the frame number. Then the world is reset and the scene and music
// started, and the recording begun.
void StartGame(const GameStart& start);
// A start now: the current time, a seed drawn from it and from the C generator.
GameStart FreshStart(int32_t stage, bool record, bool demo);
// Records the game just started with `seed` from here on: what it starts with goes into the
// replay's header, then every frame's bits and checkpoint.
void BeginRecording(uint32_t seed);
// Marks the game in play as played with `aids` (REPLAY_AID_* bits; `startColumn` the column it
// started at, or -1): its replay says so, and the log whenever an aid is added.
void MarkRecordingAids(uint32_t aids, int32_t startColumn);

// The host path of replay file `name` ("replays" beside "save.dat").
std::string ReplayPath(const char* name);

// The start time of the game being played (seconds since 1970).
extern int64_t gameStartTime;

// The frame driver, the one place where the rule of a game's frame is written: the C generator draws
// once, the world steps on the frame's action bits (live, recorded, or from the replay played back),
// then the observers see the frame: the recording or the checkpoint, and at the scene's end the
// replay written or checked. False when the in-game scene ended in this frame.
bool AdvanceGame();
// The in-game scene's frame: AdvanceGame, then the picture unless the scene ended.
void InGameFrame();
// Removes what a kill while writing a replay leaves behind. Called at start-up.
void RemoveStaleReplayTemporaries();

// A replay of a game on the test stage plays on a folder: the one given here (--stage DIR with a
// replay option), else the installed stage of the id the replay names (version 2). Null: the
// installed one.
void SetReplayStageFolder(const char* hostFolder);
const char* ReplayStageFolder();
// Points the test stage at that folder for a replay of the test stage; -1 with `error` naming the
// stage's title and author when no folder was given and no stage of its id is installed here, or
// when a folder was given for a replay of a shipped stage. 0 for every other replay.
int UseReplayStage(const ReplayHeader& header, std::string* error);

// Playback. LoadPlayback reads the file into playbackReplay and refuses it (message in `error`) when
// it cannot be played, or when the stage's files differ from those it was recorded with and `force`
// is false.
int LoadPlayback(const char* path, bool force, std::string* error);
// From now on the program plays the loaded replay: the frame callback is PlaybackFrame, and nothing
// the player keeps ("save.dat", replays) is written.
void BeginPlaybackSession();
bool PlaybackSession();
// Sets the replay's settings (config.dat is left alone) and starts its game.
void StartPlayback();
// One recorded frame through AdvanceGame. False once the game ended or the playback stopped at a
// difference.
bool AdvancePlayback();
// The frame callback while a replay plays: hold Z (or the shot button) for four frames per frame,
// X (or the bomb button, or the pause binding: P, Pause, the pad's pause button) pauses, Escape
// ends; the result screen ends the program.
int PlaybackFrame();
// The frame at which the playback stopped at a difference, or -1; and whether it reached the end of
// the game with every checkpoint, the frame count and the result matching.
int32_t PlaybackDesyncFrame();

// The game that ended last, as it was written: whether it beat the hi-score it counts for, and the
// name of its replay in the replays folder ("" when none was written).
bool FinishedGameBeatHiScore();
const char* FinishedGameReplay();

// Watching a kept replay in the running game (the result screen's R, the replay browser): the
// replay plays as with --replay, with the player's volumes, and when it is over (its result screen
// left, or Escape) the player's settings come back and the title's world is set up again.
int BeginWatch(const char* name, bool fromBrowser, std::string* error);
bool Watching();
// Whether the watched (or last watched) replay was started from the replay browser.
bool WatchReturnsToBrowser();
// One frame of the watched replay; false in the frame it ended.
bool WatchFrame();
// Ends a watch where it is: the hi-scores the watched game changed in memory are the player's again
// (WatchFrame does it at the replay's end; the shell when the program ends during a watch).
void StopWatching();
bool PlaybackVerified();
