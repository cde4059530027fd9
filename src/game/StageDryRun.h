#pragma once

#include <cstdio>

// A stage's scripts played headless against the world's own steps, so that the stage compiler's
// check finds what fails only when enemies fly: for each enemy kind the map places, from just before
// its first marker, and for the boss from just before its marker through its fight, a few hundred
// frames with an invincible ship and no input. The game's modules must be set (made, not started).

enum { DRY_RUN_FRAMES = 300, DRY_RUN_BOSS_FRAMES = 600 };

// Plays the folder as the test stage and writes one line per distinct runtime failure of its
// scripts (errors, spent budgets and time limits) to `out`: "error: <file>:<line>: <function>:
// <message> (dry run from column C, xN)". Leaves the test stage unset. The number of such lines.
int DryRunStageFolder(const char* folder, FILE* out);
