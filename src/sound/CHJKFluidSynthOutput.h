#pragma once

#include "app/HJKDebugOut.h"
#include "sound/CHJKMixer.h"
#include "sound/IHJKMidiOutput.h"

#include <memory>
#include <string>

struct HJKFluidSynth;
struct _fluid_hashtable_t;
struct _fluid_synth_t;

// The MIDI output: a FluidSynth synthesizer with a General MIDI SoundFont, mixed into the sound
// module's mixer as one source that always runs while the output is open. FluidSynth itself is opened
// by the first Open; without it the output does not open and says so once.
class CHJKFluidSynthOutput : public CHJKBase, public IHJKMidiOutput, public IHJKMixerSource {
public:
    // soundFont: the SoundFont to load; null or empty searches beside the game (the first *.sf2 in the
    // working directory) and then the system's General MIDI SoundFont. library: the FluidSynth library
    // to open; null or empty is the build's own, shared by every output of the process.
    CHJKFluidSynthOutput(CHJKMixer* mixer, const char* soundFont = nullptr, const char* library = nullptr);
    ~CHJKFluidSynthOutput() override;

    bool Open() override;
    bool IsOpen() override { return synth != nullptr; }
    bool ShortMessage(uint32_t message) override;
    bool LongMessage(const uint8_t* bytes, uint32_t length) override;
    bool Reset() override;
    bool Close() override;

    void MixInto(float* out, int frames, int rate) override;

    // The SoundFont Open would use with the build's FluidSynth; empty when there is none (or no FluidSynth).
    static std::string FindSoundFont();

private:
    static constexpr int kChunkFrames = 512;

    static std::string FindSoundFont(const HJKFluidSynth& fluidSynth);
    // FluidSynth's functions, opened by the first call; null when the library could not be opened.
    const HJKFluidSynth* Library();

    CHJKMixer* mixer;
    std::string soundFont;
    std::string library;
    bool libraryTried = false;
    const HJKFluidSynth* fluid = nullptr;
    std::unique_ptr<HJKFluidSynth> ownLibrary;  // the table of a library named to this output
    _fluid_hashtable_t* settings = nullptr;
    _fluid_synth_t* synth = nullptr;
    float left[kChunkFrames] = {};
    float right[kChunkFrames] = {};
};
