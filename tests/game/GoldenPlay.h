#pragma once

#include "fakes/ScratchDirectory.h"
#include "game/WorldTestSupport.h"

#include <cstdint>

// The recorded whole game of the golden test: a fixture stage and script in the test set, rules that
// reach every part of the game, and an input recording that repeats.

enum { GOLDEN_MAX_FRAMES = 4000 };

// Writes the stage and script into folder, sets the rules, seeds the C generator and starts the game.
void StartGoldenGame(ScratchDirectory& folder);
// The keys held in a frame of the recording (bits), and the counters advanced to them as the input
// module would.
int HeldInFrame(int frame);
void AdvanceCounters(ScriptedInput& input, int held);
// Every table, the scalar state and what was asked of the sound module, folded into one value.
