#pragma once

// A frame clock (IHJKFrameClock) for single-threaded tests of waits: every reading moves it on by a
// microsecond (as the spinning wait's readings do), and it records the sleeps asked of it, which
// pass at once, late by `lateness`, or not at all.

#include "app/HJKFramePacer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class ScriptedFrameClock : public IHJKFrameClock {
public:
    static constexpr int64_t kTick = 1000;  // ns
    int64_t Now() override { return now += kTick; }
    void SleepUntil(int64_t deadline) override
    {
        deadlines.push_back(deadline);
        if (sleepsWork)
            now = std::max(now, deadline + lateness);
    }

    int64_t now = 0;
    int64_t lateness = 0;    // how late a sleep wakes
    bool sleepsWork = true;  // false: every sleep returns at once (interrupted)
    std::vector<int64_t> deadlines;
};
