#pragma once

#include "content/StageFile.h"

#include <cstdio>
#include <string>

// The checks of a stage folder, found with the game's own readers: the stage compiler's "check" and
// "pack", and the game's installation of packages.

// Reads a map in either form: the text form when the path ends in ".txt", else "stage.dat". Problems
// go to `errors` as "<path>: message" (the text form's as "<path>:<line>: message"). 0 or -1.
int LoadMapFile(const char* path, FILE* errors, StageMapHeader* header, int32_t (*rows)[MAP_COLUMNS]);

// Checks the stage folder `folder` as the game would play it with --stage: writes one line per
// finding to `out`, "error: <where>: <message>" for what makes the stage unplayable or what the
// game would silently replace, "warning: ..." for what is legal but most likely a mistake.
// Returns the exit status: 1 when there is an error, else 0.
int CheckStageFolder(const char* folder, FILE* out);

// The check's lines for `folder` as text, its exit status in *status (0 and no lines when no memory
// could be had for them).
std::string StageCheckReport(const char* folder, int* status);

// Outside stage sessions: when the check of `folder` fails, logs that and its lines, once a run for
// each folder.
void LogFailingStageCheck(const char* folder);
