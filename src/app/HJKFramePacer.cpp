// The frame loop's wait: sleep to a little before the frame boundary, spin the rest.

#include "app/HJKFramePacer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

const int64_t kNsPerSecond = 1000000000;
// The wait sleeps to an absolute deadline a little before the frame boundary and spins only the
// rest, which keeps the boundaries as exact as a pure busy-wait without burning a core. The stretch
// spun follows how late the sleeps of this machine wake: it rises quickly towards a late wake and
// falls slowly, so that it settles near the lateness of all but the latest few wakes, within these
// bounds (nanoseconds). Wakes later than that come from a busy machine, where spinning longer would
// not help.
const int64_t kMinSpinNs = 100000;
const int64_t kMaxSpinNs = 500000;
const int64_t kSpinReserveNs = 30000;  // spun beyond the expected lateness
// The idle step runs at most this often while a frame waits (nanoseconds).
const int64_t kIdleIntervalNs = 1000000;

class CMonotonicClock : public IHJKFrameClock {
public:
    int64_t Now() override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
    }
    void SleepUntil(int64_t deadline) override
    {
        timespec until;
        until.tv_sec = static_cast<time_t>(deadline / kNsPerSecond);
        until.tv_nsec = static_cast<long>(deadline % kNsPerSecond);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
};

}  // namespace

IHJKFrameClock& HJKMonotonicClock()
{
    static CMonotonicClock clock;
    return clock;
}

CHJKFramePacer::CHJKFramePacer(IHJKFrameClock& clock)
    : clock(clock), lastFrameTime(clock.Now()), spinTicks(kMaxSpinNs / 2)
{
}

void CHJKFramePacer::SetRate(double framesPerSecond)
{
    if (framesPerSecond > 0.0)
        framePeriod = static_cast<int64_t>(static_cast<double>(kNsPerSecond) / framesPerSecond);
    else
        framePeriod = 0;
}

void CHJKFramePacer::Wait(void (*idle)(void* context), void* context)
{
    int64_t elapsed = 0;
    int64_t idleMark = lastFrameTime;

    // Sleep to the deadline minus the stretch to spin; learn from how late the sleep woke.
    int64_t wake = lastFrameTime + framePeriod - spinTicks;
    if (framePeriod > 0 && clock.Now() < wake) {
        clock.SleepUntil(wake);
        int64_t late = std::max<int64_t>(clock.Now() - wake, 0);
        int64_t wanted = late + kSpinReserveNs;
        spinTicks += wanted > spinTicks ? (wanted - spinTicks) / 4 : -((spinTicks - wanted) / 64);
        spinTicks = std::min(std::max(spinTicks, kMinSpinNs), kMaxSpinNs);
    }

    while (elapsed <= framePeriod) {
        counterNow = clock.Now();
        elapsed = counterNow - lastFrameTime;
        if (counterNow - idleMark > kIdleIntervalNs) {
            idle(context);
            idleMark = counterNow;
        }
    }
    lastFrameTime = counterNow;
    measuredRate = static_cast<double>(kNsPerSecond) / static_cast<double>(elapsed);
}
