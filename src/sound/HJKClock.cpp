// The millisecond clock behind the sound slots and the MIDI player.

#include "sound/HJKClock.h"

#include <chrono>

uint32_t CHJKSystemClock::Now()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

CHJKSystemClock* CHJKSystemClock::Instance()
{
    static CHJKSystemClock clock;
    return &clock;
}
