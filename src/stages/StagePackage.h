#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Stage packages: a zip of one stage folder's files (no subfolders), written by the stage compiler
// and installed by the game. Installation treats every package as hostile: it is refused whole, with
// a message naming the entry, for any entry that is not a plain file of a plain name within the
// limits (StageFiles.h), for a damaged archive and for a stage the checker rejects. It unpacks into a
// temporary folder inside the stages folder, checks the result and renames it into place, so the
// stages folder never holds half a stage and a refused package leaves nothing behind.

// Checks an unpacked stage folder; writes one line per finding ("error: <where>: <message>") to `out`
// and returns 0 when the stage is playable, else 1. The stage compiler's checker is one.
using StageChecker = int (*)(const char* folder, FILE* out);

// The bounds a package is held to; the defaults are the game's (the sizes of each kind in StageFiles.h).
struct StageLimits {
    uint64_t totalBytes = 128ull << 20;  // all entries unpacked together
    uint64_t maxRatio = 200;             // unpacked : packed, over which an entry is taken for a bomb ...
    uint64_t ratioFloor = 1u << 20;      // ... once it unpacks to more than this
};

struct StageInstallRequest {
    std::string source;        // a ".zip" file, or a stage folder
    std::string stagesFolder;  // the player's stages folder (made when missing)
    bool force = false;        // replace an installed stage of the same id and other content
    StageChecker check = nullptr;
    StageLimits limits;
};

struct StageInstallResult {
    std::string id;
    std::string title;
    bool replaced = false;   // an installed stage of the same id and other content was replaced
    bool unchanged = false;  // the same stage was installed already
};

// The id a source installs as: the folder's name, or the zip's name without ".zip". Empty when that
// is no stage id.
std::string StageIdOfSource(const std::string& source);

// Installs the stage. 0, or -1 with `message` saying why (naming the entry at fault).
int InstallStage(const StageInstallRequest& request, StageInstallResult* result, std::string* message);

// Removes the installed stage `id` from the stages folder. 0, or -1 with `message`.
int RemoveInstalledStage(const std::string& stagesFolder, const std::string& id, std::string* message);

// Checks `folder` (with `check`, when given, and by the package rules) and writes its files as the
// zip `zipPath`, whose name must be an id an installation takes. 0, or -1 with `message`.
int PackStage(const std::string& folder, const std::string& zipPath, StageChecker check, std::string* message);
