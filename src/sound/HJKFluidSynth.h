#pragma once

// FluidSynth's functions as the MIDI output uses them, resolved at run time: the library is opened
// when the first MIDI output opens, so a game that plays no MIDI never maps it nor the dozen
// libraries it pulls in (GLib, the audio servers' clients, ...).

#include "app/HJKLibraryTable.h"

#include <fluidsynth.h>

#include <string>

// X(library, function): one library, libfluidsynth.
// Laid out by hand: the formatter would lay this list out differently on every pass.
// clang-format off
#define HJK_FLUIDSYNTH_FUNCTIONS(X)                                                                   \
    X(0, fluid_is_soundfont) X(0, new_fluid_settings) X(0, delete_fluid_settings)                     \
    X(0, fluid_settings_setint) X(0, fluid_settings_setnum) X(0, new_fluid_synth)                     \
    X(0, delete_fluid_synth) X(0, fluid_synth_sfload) X(0, fluid_synth_noteon)                        \
    X(0, fluid_synth_noteoff) X(0, fluid_synth_key_pressure) X(0, fluid_synth_cc)                     \
    X(0, fluid_synth_program_change) X(0, fluid_synth_channel_pressure) X(0, fluid_synth_pitch_bend)  \
    X(0, fluid_synth_sysex) X(0, fluid_synth_system_reset) X(0, fluid_synth_write_float)
// clang-format on

struct HJKFluidSynth {
    HJK_LIBRARY_TABLE(HJK_FLUIDSYNTH_FUNCTIONS, 1)
};

// The build's own FluidSynth library (its SONAME).
extern const char* const kHJKFluidSynthLibrary;

// The build's library, opened by the first call and kept (HJKLibraryTableOnce).
const HJKFluidSynth* HJKFluidSynthOnce(std::string* error);
