#pragma once

#include "world/WorldTestSupport.h"

#include <string>

// A whole game on a fixture stage (150 columns, enemies of every kind, ground, a boss in section 2)
// with a fixture script and a recorded input sequence that reaches every part of the game and clears
// the stage; the golden run and the replay tests play it.

enum {
    HOLD_UP = 1,
    HOLD_DOWN = 2,
    HOLD_LEFT = 4,
    HOLD_RIGHT = 8,
    HOLD_FIRE = 16,
    HOLD_BOMB = 32,
    HOLD_SLOW = 64,
    HOLD_ESCAPE = 128,
    FIXTURE_MAX_FRAMES = 4000,
};

extern const char* const kFixtureScript;

std::string FixtureStage();
// Writes the stage and `script` as the test stage and sets the rules the fixture game is played with.
void SetUpFixtureGame(ScratchDirectory& folder, const char* script);
// The fixture game with the fixture script, started at its first frame with the golden run's seed.
void StartFixtureGame(ScratchDirectory& folder);

// The held keys (HOLD_ bits) of a frame of the recorded play, which repeats.
int HeldInFrame(int frame);
// Advances the key counters as the input module does: 1 pressed, then counting up, -1 released.
void AdvanceCounters(ScriptedInput& input, int held);
