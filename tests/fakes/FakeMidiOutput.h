#pragma once

// A MIDI output (IHJKMidiOutput) that records the messages sent to it.

#include "sound/IHJKMidiOutput.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Records what the player sends; the timer thread and the test both call it.
class FakeMidiOutput : public IHJKMidiOutput {
public:
    bool Open() override
    {
        opened = canOpen;
        return opened;
    }
    bool IsOpen() override { return opened; }
    bool ShortMessage(uint32_t message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if ((message & 0xF0) != 0xB0)  // sound-off controls are counted apart
            shortMessages.push_back(message);
        else
            controls++;
        return true;
    }
    bool LongMessage(const uint8_t* bytes, uint32_t length) override
    {
        std::lock_guard<std::mutex> guard(lock);
        longMessages.emplace_back(bytes, bytes + length);
        return true;
    }
    bool Reset() override
    {
        resets++;
        return true;
    }
    bool Close() override
    {
        opened = false;
        return true;
    }
    std::vector<uint32_t> Shorts()
    {
        std::lock_guard<std::mutex> guard(lock);
        return shortMessages;
    }

    std::mutex lock;
    bool canOpen = true;
    std::atomic<bool> opened{false};
    std::vector<uint32_t> shortMessages;
    std::vector<std::vector<uint8_t>> longMessages;
    std::atomic<int> controls{0};
    std::atomic<int> resets{0};
};
