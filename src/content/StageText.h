#pragma once

#include "content/StageFile.h"

#include <cstdio>

// The text form of a stage map, for people to write and review (format in the README's
// "Stage compiler" section):
//   # comment                  ignored, as are blank lines
//   section1 <column>          first column of stage section 1 (default 105)
//   section2 <column>          first column of stage section 2 (default 305)
//   row <characters>           15 of these, top row first, one character per tile column
//   tile <row> <column> <code> after the rows: a code no character stands for; its cell holds '?'
// Characters: '.' or '0' = 0, '1'..'9' = 1..9, 'a'..'z' = 10..35, 'A'..'Z' = 36..61.

// Reads the text from `in` into `header` and columns 0 .. length - 1 of `rows`. On a mistake
// writes "<name>:<line>: <message>" to `errors` and returns -1; 0 on success.
int CompileStageText(FILE* in, const char* name, FILE* errors, StageMapHeader* header, int32_t (*rows)[MAP_COLUMNS]);

// Writes the text form of a map: the header, a column ruler, the rows, then a tile line for every
// code no character stands for. 0, or -1 on a write error.
int WriteStageText(FILE* out, const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS]);
