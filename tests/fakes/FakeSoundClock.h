#pragma once

// The sound module's millisecond clock (IHJKClock), moved by the test by hand; read from the
// mixer's thread too.

#include "sound/HJKClock.h"

#include <atomic>
#include <cstdint>

class FakeClock : public IHJKClock {
public:
    uint32_t Now() override { return now; }
    void Advance(uint32_t ms) { now += ms; }
    std::atomic<uint32_t> now{100000};
};
