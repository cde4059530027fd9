#pragma once

#include "app/HJKDebugOut.h"
#include "sound/CHJKMixer.h"
#include "sound/IHJKMidiOutput.h"

#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// The MIDI output: a FluidSynth synthesizer with a General MIDI SoundFont, mixed into the sound
// module's mixer as one source that always runs while the output is open.
class CHJKFluidSynthOutput : public CHJKBase, public IHJKMidiOutput, public IHJKMixerSource {
public:
    // soundFont: the SoundFont to load; null or empty searches beside the game (the first *.sf2 in the
    // working directory) and then the system's General MIDI SoundFont.
    CHJKFluidSynthOutput(CHJKMixer* mixer, const char* soundFont = nullptr);
    ~CHJKFluidSynthOutput() override;

    bool Open() override;
    bool IsOpen() override { return synth != nullptr; }
    bool ShortMessage(uint32_t message) override;
    bool LongMessage(const uint8_t* bytes, uint32_t length) override;
    bool Reset() override;
    bool Close() override;

    void MixInto(float* out, int frames, int rate) override;

    // The SoundFont Open would use; empty when there is none.
    static std::string FindSoundFont();

private:
    static constexpr int kChunkFrames = 512;

    CHJKMixer* mixer;
    std::string soundFont;
    _fluid_hashtable_t* settings = nullptr;
    _fluid_synth_t* synth = nullptr;
    float left[kChunkFrames] = {};
    float right[kChunkFrames] = {};
};
