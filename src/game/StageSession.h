#pragma once

#include "stages/StageCatalog.h"

#include <cstdint>
#include <string>

// Playing one stage folder straight away, for writing stages (the game's --stage option): the
// folder is the test stage, the game starts in it without the title, F5 (or saving one of the
// folder's files, while the folder is watched) reloads the files and restarts the stage, and the
// stage's failures are shown over the game screen. Nothing is saved to "config.dat" and no game of a
// session is scored. Its games are recorded into "last.rpl" (naming the folder as the stage,
// SessionStage), but for those the aids for test play below change: a game started at a column
// (F5, F7, --column) or played invincible (F6) is not written. Slow motion and frame steps leave
// the game as it is.

struct StageSessionOptions {
    const char* folder = nullptr;       // the stage folder (host path); null: no session
    int32_t imageSetChoice = -1;        // -1: the settings' choice
    const char* imageFolder = nullptr;  // a folder with "img.bmp" and "img.csv" (the test image set)
    int32_t musicChoice = -1;           // -1: the settings' choice
    int32_t startPoint = 0;             // 2 section 1, 3 section 2; 0: the stage's rules decide
    int32_t startColumn = -1;           // the map column on screen at the start (SetTestStageColumn); -1 none
    bool watch = true;                  // reload when the folder's files are saved
    bool edit = false;                  // opens in the stage editor (--edit) instead of playing
};

// The session's command-line options (--stage DIR, --image N|DIR, --music N, --section 1|2,
// --column N, --no-watch, --edit DIR), each null or false when not given. Relative folders are
// taken from the working directory the program was started in. --edit DIR is a session on DIR that
// opens in the editor; a DIR that does not exist is made from the editor's template first. 0; -1
// after writing a mistake in the options to standard error, -2 after writing why the stage folder
// cannot be played (missing, not a folder, no map in it) or made.
struct StageCommandLine {
    const char* stage;
    const char* image;
    const char* music;
    const char* section;
    const char* column;
    bool noWatch;
    const char* edit = nullptr;
};
int ReadStageOptions(const StageCommandLine& given, StageSessionOptions* options);

void SetStageSession(const StageSessionOptions& options);
bool StageSessionActive();
const StageSessionOptions& StageSessionSettings();
// The session's folder as a stage: its id the folder's name made one (small letters, '-' for what
// an id cannot hold, at most STAGE_MAX_ID characters), its info.txt (titled by the folder's name
// when it gives none). False outside a session.
bool SessionStage(StageEntry* stage);

// From GameSetup: points the test stage at the folder and starts the game in it.
void StartStageSession();
// From GameFrame, after the scene: F5 and the folder watch reload; the error overlay is drawn.
void StageSessionFrame();
// From GameShutdown.
void EndStageSession();

// Reloads the folder and restarts the stage with the column on screen still on screen when the map
// still has it, else from the section the game is in. A game started from the editor starts again
// where it started, on the map as edited.
void ReloadStage();

// The map column on screen in play (the one a start at that column shows at the same place).
int32_t SessionColumnOnScreen();
// Starts the session's stage with `startColumn` on screen (-1: the session's own start): from the
// editor (`edited`) on the test stage's map in memory (SetTestStageMap) and not recorded, since no
// file holds that map; otherwise from the folder's files, recorded.
void PlaySessionStage(int32_t startColumn, bool edited);
// The stage check's report of the folder as it is now (CheckStageFolder's lines).
std::string CheckSessionFolder();
// From the editor's frames: the files the editor saves leave the folder watch's reload alone.
void ForgetSessionFileChanges();

// Aids for test play, on the keys the overlay's help line lists: F6 invincibility on and off, F7
// a restart just before the boss's column, F8 slow motion (x1, x1/2, x1/4), F9 stops the game and
// steps it a frame a press (F8 goes on); on the result screen the shot button plays the game again
// from where it started.
// E switches to the stage editor (Escape too in a game the editor started).
// The help line the overlay heads its lines with, naming the aids on.
const char* StageSessionHelp();
// From GameFrame in the in-game scene: whether the world steps in this frame (slow motion, frame
// step); true outside sessions.
bool StageSessionStepsWorld();
// From GameFrame in the result scene: true when the session started the game again instead.
bool StageSessionRetries();
