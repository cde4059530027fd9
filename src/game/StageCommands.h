#pragma once

#include "app/HJKFolders.h"
#include "stages/StagePackage.h"

#include <string>

// The stage options of the command line (read by ParseProgramOptions): "--install-stage
// FILE.zip|DIR" (with "--force" to replace an installed stage of the same id and other content),
// "--list-stages", "--remove-stage ID" and "--play ID". Runs once the folders are chosen, which also
// decides where the stages are. Returns true when the program is to start; otherwise `status` is its
// exit status.
bool StageCommand(const HJKFolders& folders, int* status);

// Checks and installs a package or folder into the player's stages folder, as --install-stage does
// (a file dropped onto the window too). 0, or -1 with `message`.
int InstallStageSource(const char* source, bool force, StageInstallResult* result, std::string* message);

// From GameSetup: the game --play asked for, started as the title menu starts one (recorded).
void StartRequestedStage();
