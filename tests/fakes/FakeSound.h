#pragma once

// A sound module (IHJKSound) that also records the loads asked of it, in order (that allocates: for
// the content tests, not the world's frames).

#include "fakes/CountingSound.h"

#include <string>
#include <vector>

struct SoundLoad {
    int slot;
    std::string file;
    bool stream;
};

class FakeSound : public CountingSound {
public:
    std::vector<SoundLoad> loads;

    bool Load(int slot, const char* file, bool stream) override
    {
        loads.push_back({slot, file, stream});
        return true;
    }
};
