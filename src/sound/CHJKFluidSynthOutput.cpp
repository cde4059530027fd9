// The MIDI output on FluidSynth, mixed into the sound module's mixer.

#include "sound/CHJKFluidSynthOutput.h"

#include "app/HJKFile.h"
#include "sound/HJKFluidSynth.h"

#include <dirent.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Plays MIDI messages through a FluidSynth synthesizer whose sound the mixer pulls in blocks. Open
// loads the library's function table, settles on a SoundFont, builds the settings and then the
// synthesizer, and attaches to the mixer last. From then on the audio thread draws samples through
// MixInto while ShortMessage and LongMessage feed events to the same synthesizer. A non-null synth
// marks the output as open, and Close, which also cleans up after a failed Open, takes it all down
// in reverse.
const char* const kSystemSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

bool HasSf2Extension(const std::string& name)
{
    // At least one character must precede the extension: "a.sf2" passes, ".sf2" does not. The test
    // also keeps the substr start below from wrapping under zero.
    if (name.size() < 5)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // The lambda takes an unsigned char because tolower is undefined for the negative values a
    // plain char can give for bytes above 0x7F.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return tail == ".sf2";
}

// Asked only of files that exist, so that a missing one is not reported by the library as an error.
// The synthesizer opens the file itself: it is first checked to be one the program would read.
bool IsSoundFont(const HJKFluidSynth& fluidSynth, const char* path)
{
    FILE* probe = HJKOpenHostFile(path, "rb");
    if (!probe)
        return false;
    fclose(probe);
    return fluidSynth.fluid_is_soundfont(path);
}

}  // namespace

CHJKFluidSynthOutput::CHJKFluidSynthOutput(CHJKMixer* mixer, const char* soundFont, const char* library)
    : mixer(mixer), soundFont(soundFont ? soundFont : ""), library(library ? library : "")
{
}

CHJKFluidSynthOutput::~CHJKFluidSynthOutput()
{
    // The mixer holds a raw pointer to this output, so it must be detached before the members go,
    // and the mixer must still exist here.
    Close();
}

std::string CHJKFluidSynthOutput::FindSoundFont()
{
    std::string missing;
    const HJKFluidSynth* build = HJKFluidSynthOnce(&missing);
    return build ? FindSoundFont(*build) : std::string();
}

std::string CHJKFluidSynthOutput::FindSoundFont(const HJKFluidSynth& fluidSynth)
{
    // readdir returns names in no set order, so all matches are gathered and the smallest by byte
    // value wins: "b.sf2" and "a.sf2" give "a.sf2", but "Z.sf2" comes before both.
    std::vector<std::string> beside;
    if (DIR* dir = opendir(".")) {
        while (dirent* entry = readdir(dir)) {
            if (HasSf2Extension(entry->d_name) && IsSoundFont(fluidSynth, entry->d_name))
                beside.push_back(entry->d_name);
        }
        closedir(dir);
    }
    if (!beside.empty())
        return *std::min_element(beside.begin(), beside.end());
    for (const char* path : kSystemSoundFonts) {
        if (IsSoundFont(fluidSynth, path))
            return path;
    }
    return std::string();
}

const HJKFluidSynth* CHJKFluidSynthOutput::Library()
{
    if (libraryTried)
        return fluid;
    // Set before the attempt, so a failure is remembered too: later calls return null without
    // trying or logging again.
    libraryTried = true;
    std::string missing;
    if (library.empty()) {
        fluid = HJKFluidSynthOnce(&missing);
    } else {
        ownLibrary.reset(new (std::nothrow) HJKFluidSynth);
        const char* name = library.c_str();
        if (ownLibrary && HJKLoadLibraryTable(&name, ownLibrary.get(), &missing))
            fluid = ownLibrary.get();
    }
    if (!fluid)
        Log(HJK_LOG_LIB_ERROR, "CHJKFluidSynthOutput::Open|: FluidSynth not loaded: %s", missing.c_str());
    return fluid;
}

bool CHJKFluidSynthOutput::Open()
{
    if (synth)
        return true;
    if (!Library())
        return false;
    std::string path = soundFont.empty() ? FindSoundFont(*fluid) : soundFont;
    if (path.empty() || !mixer || !IsSoundFont(*fluid, path.c_str())) {
        Log(HJK_LOG_LIB_ERROR, "CHJKFluidSynthOutput::Open|: no General MIDI SoundFont found");
        return false;
    }
    settings = fluid->new_fluid_settings();
    if (!settings)
        return false;
    // MixInto ignores the rate it is given, so the synthesizer has to be created at the mixer's
    // own rate. Settings are made before new_fluid_synth, which reads them.
    fluid->fluid_settings_setnum(settings, "synth.sample-rate", mixer->GetRate());
    // Samples are read when a program first needs them, so opening costs little when no MIDI plays.
    fluid->fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    synth = fluid->new_fluid_synth(settings);
    if (!synth || fluid->fluid_synth_sfload(synth, path.c_str(), 1) == FLUID_FAILED) {
        Log(HJK_LOG_LIB_ERROR, "CHJKFluidSynthOutput::Open|: cannot start the synthesizer with %s", path.c_str());
        Close();
        return false;
    }
    // Attached last, so the audio thread meets only a synthesizer with its SoundFont loaded. When
    // the mixer has no free slot, Close undoes everything.
    if (mixer->AttachSource(this) != 0) {
        Close();
        return false;
    }
    Log(HJK_LOG_LIB_INFO, "CHJKFluidSynthOutput::Open|: %s", path.c_str());
    return true;
}

bool CHJKFluidSynthOutput::Close()
{
    // Detaching comes first because it waits for a running MixInto; otherwise the synthesizer
    // could be deleted while it renders. The result is ignored, as after a failed Open there may
    // be nothing to detach.
    if (mixer)
        mixer->DetachSource(this);
    // The synthesizer uses the settings object, so it is deleted before it.
    if (synth)
        fluid->delete_fluid_synth(synth);
    if (settings)
        fluid->delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
    return true;
}

bool CHJKFluidSynthOutput::ShortMessage(uint32_t message)
{
    if (!synth)
        return false;
    // The status is in the lowest byte and the data bytes follow: 0x00643C90 is a note-on for
    // channel 0, key 0x3C = 60, velocity 0x64 = 100.
    int channel = message & 0x0F;
    int data1 = (message >> 8) & 0x7F;
    int data2 = (message >> 16) & 0x7F;
    int result = FLUID_FAILED;
    switch (message & 0xF0) {
    case 0x80:
        result = fluid->fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        result = fluid->fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        result = fluid->fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        result = fluid->fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        result = fluid->fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        result = fluid->fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        // The bend is 14 bits with data1 as the low seven: data1 = 0 and data2 = 64 give 8192, the
        // centre.
        result = fluid->fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
        break;
    default:
        break;
    }
    // A note-off for a note that is not sounding is not a failure of the output.
    return result == FLUID_OK || (message & 0xF0) == 0x80;
}

bool CHJKFluidSynthOutput::LongMessage(const uint8_t* bytes, uint32_t length)
{
    if (!synth || !bytes || length < 2)
        return false;
    // The synthesizer takes the bytes between the status byte and the closing 0xF7.
    uint32_t inner = length - 1 - (bytes[length - 1] == 0xF7 ? 1 : 0);
    // With six bytes from 0xF0 to 0xF7, four are passed on; two bytes ending in 0xF7 pass none.
    // The null arguments ask for no reply.
    return fluid->fluid_synth_sysex(synth, reinterpret_cast<const char*>(bytes + 1), static_cast<int>(inner), nullptr,
                                    nullptr, nullptr, 0) == FLUID_OK;
}

bool CHJKFluidSynthOutput::Reset()
{
    return synth && fluid->fluid_synth_system_reset(synth) == FLUID_OK;
}

// Audio thread: the synthesizer's API is thread-safe, so the timer thread may send messages meanwhile.
void CHJKFluidSynthOutput::MixInto(float* out, int frames, int rate)
{
    if (!synth)
        return;
    for (int done = 0; done < frames;) {
        // left and right hold kChunkFrames each, so a block of 1024 frames takes two passes and
        // nothing is allocated on the audio thread.
        int count = std::min(frames - done, kChunkFrames);
        fluid->fluid_synth_write_float(synth, count, left, 0, 1, right, 0, 1);
        for (int i = 0; i < count; ++i) {
            out[2 * (done + i)] += left[i];
            out[2 * (done + i) + 1] += right[i];
        }
        done += count;
    }
}
