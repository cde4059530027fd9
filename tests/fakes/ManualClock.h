#pragma once

// A clock (IHJKFrameClock) that only the test moves, safe to read from other threads. It counts the
// readings made by threads other than the one that created it, so that a test can move it on in
// steps that a worker thread (the movie decoder) each gets to see, as it would see the real clock
// move every few milliseconds.

#include "app/HJKFramePacer.h"

#include <atomic>
#include <chrono>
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
    // Moves the clock on, then waits until another thread has read it; false when none has within
    // ten seconds (the limit only keeps a broken build from hanging).
    bool AdvanceUntilRead(int64_t nanoseconds)
    {
        int64_t readings = otherReadings.load();
        Advance(nanoseconds);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (otherReadings.load() <= readings) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<int64_t> now{0};
    std::atomic<int64_t> otherReadings{0};
};
