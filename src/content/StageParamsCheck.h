#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What is wrong in a stage's "edit.csv", as the stage checker and a stage session say it: lines
// without eight values (the counts its reader, ReadStageParams, gave), a missing heading line, and
// values that are not whole numbers (a word, "1e9", "50abc", which the reader takes as 0, 1 and 50)
// or are outside their column's range.

struct StageParamsFinding {
    int line;  // of the file, 1 the heading
    std::string message;
};

// Reads `file` from its start; `valueCounts` as ReadStageParams gave them for the same file.
void CheckStageParams(FILE* file, const int valueCounts[9], std::vector<StageParamsFinding>* findings);
