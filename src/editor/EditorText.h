#pragma once

#include "content/StageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The map's text form as the editor saves it: the stage compiler's own form (WriteStageText), with
// the author's comment and blank lines kept where they were, each before the line it preceded (a
// section line, a row, the first tile line, or the end). The compiler's generated lines, its
// "# stage map: N columns" heading and its column ruler (a comment of only digits and spaces), are
// not kept but written afresh, so they always fit the map.

// Compiles `text` (the bytes of a "stage.txt" named `name`) into the map and keeps its author lines
// in place of those kept before. 0, or -1 after writing the compiler's message to `errors` (the
// lines kept before then stay).
int ReadEditorText(const char* text, size_t size, const char* name, FILE* errors, StageMapHeader* header,
                   int32_t (*rows)[MAP_COLUMNS]);
// Forgets the author lines (a map read from "stage.dat" or made afresh).
void ForgetAuthorLines();
// The compiler's form of the map alone (WriteStageText's lines); false when it could not be made.
bool GeneratedStageText(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS], std::string* text);
// The saved form of the map with the author lines kept; false when it could not be made.
bool ComposeEditorText(const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS], std::string* text);
