#pragma once

#include <cstdint>

// Where the MIDI player sends its messages. Calls may come from the player's timer thread.
class IHJKMidiOutput {
public:
    virtual ~IHJKMidiOutput() = default;
    virtual bool Open() = 0;  // false when no output can be started
    virtual bool IsOpen() = 0;
    // Packed short message: status | first data byte << 8 | second data byte << 16.
    virtual bool ShortMessage(uint32_t message) = 0;
    // A whole system-exclusive message from its 0xF0 (or 0xF7) status byte to its closing 0xF7.
    virtual bool LongMessage(const uint8_t* bytes, uint32_t length) = 0;
    virtual bool Reset() = 0;  // silences everything and returns to the power-on state
    virtual bool Close() = 0;
};
