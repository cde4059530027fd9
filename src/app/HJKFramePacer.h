#pragma once

// The pacing of the frame loop: a wait that ends one frame period after the previous wait ended
// (no catch-up after a slow frame), the rate that achieved, and an idle step run now and then while
// it waits. It runs on a clock interface; the game's is the monotonic clock.

#include <cstdint>

// Nanoseconds of a monotonic clock, and a sleep to an absolute moment of the same clock.
class IHJKFrameClock {
public:
    virtual ~IHJKFrameClock() = default;
    virtual int64_t Now() = 0;
    virtual void SleepUntil(int64_t deadline) = 0;
};

// CLOCK_MONOTONIC, shared by the whole process.
IHJKFrameClock& HJKMonotonicClock();

class CHJKFramePacer {
public:
    // The first period runs from construction.
    explicit CHJKFramePacer(IHJKFrameClock& clock);

    // Frames per second; zero or less removes the throttling (a wait ends as soon as the clock moves).
    void SetRate(double framesPerSecond);
    // Waits until one period has passed since the previous wait ended; `idle(context)` runs at most
    // once a millisecond meanwhile.
    void Wait(void (*idle)(void* context), void* context);
    // The rate of the last wait (frames per second), 0 before the first one.
    double GetMeasuredRate() const { return measuredRate; }

private:
    IHJKFrameClock& clock;
    double measuredRate = 0.0;
    int64_t counterNow = 0;
    int64_t lastFrameTime = 0;
    int64_t framePeriod = 0;
    int64_t spinTicks;  // how long before a frame boundary the wait stops sleeping and spins
};
