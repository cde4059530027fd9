#pragma once

#include "game/Replay.h"
#include "stages/StageCatalog.h"

// The scores of games on installed stages: each game's score goes into the stage's own table (the
// player's "stagescores.txt" beside "save.dat", StageScores.h), keyed by the stage's id, the content
// hash the replay recorded and the rule set, and its replay is kept beside the others while the game
// is among the table's ten best. The shipped stages keep their hi-scores in "save.dat".

extern const char* const kStageScoresFile;

// The installed stage the game is played on; false for a shipped stage, "stage_edit" and a --stage folder.
bool InstalledStageInPlay(StageEntry* stage);

// The stage's name as a replay records it: a shipped stage's id and credit, an installed stage's or
// a --stage folder's id and info, nothing for "stage_edit".
void NameReplayStage(ReplayHeader* header);

// At the end of a recorded game (never during a replay's playback, which writes nothing).
void ScoreInstalledStage(const Replay& replay);
