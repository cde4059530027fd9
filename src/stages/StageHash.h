#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fingerprints of a stage folder (FNV-1a 64), read with the bounds of StageFiles.h.

// The files that decide how the game plays (map in both forms, "edit.csv", the rules in both forms,
// "enemy.lua", "img.csv"), in that order, each as its name, size and bytes; a missing file counts as
// missing, not as empty. Scores and replays of an installed stage are keyed by it. 0, or -1 with
// `problem` when one of the files cannot be read as a stage file.
int StageFolderHash(const std::string& folder, uint64_t* hash, std::string* problem);

// Every file of the folder, sorted by name: whether two folders hold the same stage. 0 or -1.
int StageFolderFullHash(const std::string& folder, uint64_t* hash, std::string* problem);

// Lists the names of the entries of `folder`, sorted; -1 when it cannot be read.
int ListStageFolder(const std::string& folder, std::string* problem, std::vector<std::string>* names);
