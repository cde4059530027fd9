#pragma once

// A mixer source (IHJKMixerSource) of a constant level.

#include "sound/CHJKMixer.h"

// Adds the same value to every output sample and counts its calls.
class ConstantSource : public IHJKMixerSource {
public:
    void MixInto(float* out, int frames, int rate) override
    {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] += value;
        calls++;
    }
    float value = 0.25f;
    int calls = 0;
};
