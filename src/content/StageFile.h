#pragma once

#include "content/Stage.h"

#include <cstdint>
#include <cstdio>

// "stage.dat": little-endian int32 values, no header beyond these three: stageLength,
// section1Column, section2Column, then 15 rows of stageLength tile codes, top row first.
struct StageMapHeader {
    int32_t length;
    int32_t section1Column;
    int32_t section2Column;
};

enum { STAGE_MAP_HEADER_SIZE = 12 };

// Reads a whole map: the header, then columns 0 .. length - 1 of every row of `rows` (the columns
// beyond keep their codes). A file whose length lies outside 0..MAP_COLUMNS, or that is shorter
// than its header says, is refused with -1 before anything is changed. 0 on success.
int ReadStageMap(FILE* file, StageMapHeader* header, int32_t (*rows)[MAP_COLUMNS]);

// Writes the header and columns 0 .. header.length - 1 of every row. 0, or -1 on a write error or
// a length outside 0..MAP_COLUMNS.
int WriteStageMap(FILE* file, const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS]);
