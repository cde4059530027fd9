#pragma once

#include <cstdint>

// What the in-game scene reads of the keyboard and pad 0 in one frame, as action bits: the results of
// its reads, not the keys behind them. The world reads only these bits, so a replay can feed the
// recorded bits back whatever keys or buttons produced them.

enum FrameInputBit : uint16_t {
    INPUT_UP = 1 << 0,  // held: up key or pad up
    INPUT_DOWN = 1 << 1,
    INPUT_LEFT = 1 << 2,
    INPUT_RIGHT = 1 << 3,
    INPUT_FIRE = 1 << 4,     // Z or the shot button down, or let go in this very frame
    INPUT_BOMB = 1 << 5,     // X or the bomb button pressed in this frame
    INPUT_SLOW = 1 << 6,     // C or the slow button held
    INPUT_GIVE_UP = 1 << 7,  // Escape held for more than ten frames
    INPUT_SKIP = 1 << 8,     // Z or pad button index 4 pressed in this frame (ends the game-over wait)
    INPUT_ALL = (1 << 9) - 1,
};

// The actions of the frame being run; set by StepWorld at the start of every world step.
extern uint16_t frameInput;

inline bool FrameInputOn(uint16_t bit)
{
    return (frameInput & bit) != 0;
}
