#pragma once

#include <cstdint>

// What the in-game scene reads of the keyboard and pad 0 in one frame, as action bits: the results of
// its reads, not the keys behind them. The world reads only these bits, so a replay can feed the
// recorded bits back whatever keys or buttons produced them.

enum GameAction : uint16_t {
    ACTION_UP = 1 << 0,       // held: up key or pad up
    ACTION_DOWN = 1 << 1,
    ACTION_LEFT = 1 << 2,
    ACTION_RIGHT = 1 << 3,
    ACTION_FIRE = 1 << 4,     // Z or the shot button down, or let go in this very frame
    ACTION_BOMB = 1 << 5,     // X or the bomb button pressed in this frame
    ACTION_SLOW = 1 << 6,     // C or the slow button held
    ACTION_GIVE_UP = 1 << 7,  // Escape held for more than ten frames
    ACTION_SKIP = 1 << 8,     // Z or pad button index 4 pressed in this frame (ends the game-over wait)
    ACTION_ALL = (1 << 9) - 1,
};

// The actions of the frame being run; set by TakeFrameInput at the start of every world step.
extern uint16_t frameInput;

// Reads the actions from the input module.
uint16_t ReadLiveInput();

inline bool ActionOn(uint16_t action) { return (frameInput & action) != 0; }
