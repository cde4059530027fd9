#pragma once

#include <cstdint>

// Millisecond clock used as the time base of sound slots and the MIDI player (wraps after 49.7 days,
// like the multimedia clock; all differences are taken unsigned).
class IHJKClock {
public:
    virtual ~IHJKClock() = default;
    virtual uint32_t Now() = 0;
};

// The process's monotonic clock in milliseconds.
class CHJKSystemClock : public IHJKClock {
public:
    uint32_t Now() override;
    static CHJKSystemClock* Instance();
};
