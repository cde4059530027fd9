#pragma once

// A clock (IHJKFrameClock) that only the test moves, safe to read from other threads. It counts the
// readings made by threads other than the one that created it, so that a test can tell when a worker
// thread (the movie decoder) has looked at the time since the clock last moved.

#include "app/HJKFramePacer.h"

#include <atomic>
#include <cstdint>
#include <thread>

class ManualClock : public IHJKFrameClock {
public:
    int64_t Now() override
    {
        if (std::this_thread::get_id() != owner)
            ++otherReadings;
        return now.load();
    }
    // A sleep passes the time at once.
    void SleepUntil(int64_t deadline) override
    {
        int64_t current = now.load();
        while (current < deadline && !now.compare_exchange_weak(current, deadline)) {
        }
    }

    void Advance(int64_t nanoseconds) { now += nanoseconds; }
    int64_t OtherReadings() const { return otherReadings.load(); }

private:
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<int64_t> now{0};
    std::atomic<int64_t> otherReadings{0};
};
