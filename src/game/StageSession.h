#pragma once

#include "stages/StageCatalog.h"

#include <cstdint>

// Playing one stage folder straight away, for writing stages (the game's --stage option): the
// folder is the test stage, the game starts in it without the title, F5 (or saving one of the
// folder's files, while the folder is watched) reloads the files and restarts the stage, and the
// stage's failures are shown over the game screen. Every game is recorded into "last.rpl" (naming
// the folder as the stage, SessionStage); no score is kept and nothing is saved to "config.dat".

struct StageSessionOptions {
    const char* folder = nullptr;  // the stage folder (host path); null: no session
    int32_t imageSetChoice = -1;   // -1: the settings' choice
    const char* imageFolder = nullptr;  // a folder with "img.bmp" and "img.csv" (the test image set)
    int32_t musicChoice = -1;      // -1: the settings' choice
    int32_t startPoint = 0;        // 2 section 1, 3 section 2; 0: the stage's rules decide
    bool watch = true;             // reload when the folder's files are saved
};

// The session's command-line options (--stage DIR, --image N|DIR, --music N, --section 1|2,
// --no-watch), each null or false when not given. Relative folders are taken from the working
// directory the program was started in. 0, or -1 after writing the mistake to standard error.
struct StageCommandLine {
    const char* stage;
    const char* image;
    const char* music;
    const char* section;
    bool noWatch;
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

// Reloads the folder and restarts the stage, from the section the game is in.
void ReloadStage();
