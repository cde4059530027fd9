#pragma once

#include "app/HJKFile.h"
#include "stages/StageInfo.h"

#include <string>
#include <vector>

// The stages there are to play: the shipped ones ("data\stage\stageNN", titled by the credit table),
// then the stages installed for the player and by packagers, each a folder named by its id.

enum { SHIPPED_STAGE_COUNT = 4 };

struct StageEntry {
    std::string id;      // "stage00".."stage03" for the shipped ones, else the folder's name
    std::string folder;  // host path of an installed stage's folder; empty for a shipped one
    bool shipped = false;
    int number = -1;  // the shipped stage's number, -1 for an installed one
    StageInfo info;   // UTF-8, the shipped stages' titles in the language in use
};

// Where installed stages are looked for: the player's folder first (it is where --install-stage
// writes), then the packagers' folders in order. A stage id found in more than one is the first's.
struct StageRoots {
    std::string player;                 // $XDG_DATA_HOME/veltorix/stages
    std::vector<std::string> packaged;  // share/veltorix/stages of the installation
};

// The roots of the program's folders: "stages" in the player's data folder (beside "save.dat") and in
// the installed game data, when that is another folder.
StageRoots StageRootsOf(const HJKFolders& folders);
// The roots the running program uses (set once its folders are chosen).
void SetStageRoots(const StageRoots& roots);
const StageRoots& CurrentStageRoots();

// The shipped stages in their order, then the installed ones sorted by title (then id). Folders whose
// name is no stage id, and entries that are no folder, are passed over.
std::vector<StageEntry> ListStages(const StageRoots& roots);

// The installed stages only, in the same order.
std::vector<StageEntry> ListInstalledStages(const StageRoots& roots);

// The stage of that id, or null.
const StageEntry* FindStage(const std::vector<StageEntry>& stages, const std::string& id);
