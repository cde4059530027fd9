// FluidSynth by its SONAME, opened for the MIDI output when it first opens.

#include "sound/HJKFluidSynth.h"

const char* const kHJKFluidSynthLibrary = HJK_FLUIDSYNTH_LIBRARY;

const HJKFluidSynth* HJKFluidSynthOnce(std::string* error)
{
    return HJKLibraryTableOnce<HJKFluidSynth>(&kHJKFluidSynthLibrary, error);
}
