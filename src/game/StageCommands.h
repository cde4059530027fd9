#pragma once

#include "app/HJKFolders.h"

// The stage options of the command line (read by ParseProgramOptions): "--install-stage
// FILE.zip|DIR" (with "--force" to replace an installed stage of the same id and other content),
// "--list-stages", "--remove-stage ID" and "--play ID". Runs once the folders are chosen, which also
// decides where the stages are. Returns true when the program is to start; otherwise `status` is its
// exit status.
bool StageCommand(const HJKFolders& folders, int* status);

// From GameSetup: the game --play asked for, started as the title menu starts one (recorded).
void StartRequestedStage();
