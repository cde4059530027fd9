#pragma once

#include "content/Stage.h"

#include <cstdio>
#include <string>

// The stage folder the editor works on: its map read into the editor's map (EditorMap.h), its
// "edit.csv" into the editor's own table (the game's tables stay as they are), and the map saved
// back as "stage.txt".

// Reads `folder`/"stage.txt", else `folder`/"stage.dat", and `folder`/"edit.csv" (a missing one
// leaves every value 100). 0, or -1 after writing why to `errors` (the editor's map then unchanged).
int ReadEditorFolder(const char* folder, FILE* errors);
// Writes the map to the folder's "stage.txt" atomically and makes it the saved one. 0, or -1 after
// writing why to `errors` (the file as it was, no temporary left).
int SaveEditorFolder(FILE* errors);
const std::string& EditorFolder();

// The folder's "edit.csv" rows: kinds 0..3, and the boss of sections 0..2.
const StageParams& EditorKindParams(int kind);
const StageParams& EditorBossParams(int section);
