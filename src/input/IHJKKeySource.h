#pragma once

#include "input/HJKKeyTables.h"

#include <cstdint>

class IHJKApp;

// Where the keyboard takes its per-frame snapshot from: SDL's keyboard state in the program,
// a scripted sequence in tests.
class IHJKKeySource {
public:
    virtual ~IHJKKeySource() = default;

    // Prepares the source for the application's window; 0 or -1.
    virtual int Open(IHJKApp* app) = 0;
    // 0 acquired, 1 already acquired, anything else: no snapshot can be taken this frame.
    virtual int Acquire() = 0;
    // Fills one byte per key code (HJK_KEY_DOWN_BIT set = down); 0, or -1 when it could not be taken.
    virtual int GetState(uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE]) = 0;
    // Undoes Open; safe to call twice.
    virtual void Close() = 0;
};
