#pragma once

#include "game/Replay.h"

#include <string>

// The scores of games on installed stages: each game's score goes into the stage's own table (the
// player's "stagescores.txt" beside "save.dat", StageScores.h), keyed by the stage's id, the content
// hash the replay recorded and the rule set, and its replay is kept beside the others while the game
// is among the table's ten best. The shipped stages keep their hi-scores in "save.dat".

extern const char* const kStageScoresFile;

// The installed stage the game is played on, or "" (a shipped stage, "stage_edit", a --stage folder).
std::string InstalledStageInPlay();

// At the end of a recorded game (never during a replay's playback, which writes nothing).
void ScoreInstalledStage(const Replay& replay);
