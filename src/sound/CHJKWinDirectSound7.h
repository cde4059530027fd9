#pragma once

#include "app/IHJKSound.h"
#include "sound/CHJKMixer.h"
#include "sound/HJKClock.h"

#include <cstdint>
#include <string>

class CHJKWinMidi;
class CHJKFluidSynthOutput;
class CTIAudioFile;

// How the sound module is wired. The defaults are the game's: the system clock, SDL's audio output,
// the SoundFont found beside the game or the system's.
struct HJKSoundOptions {
    IHJKClock* clock = nullptr;       // time base of streams and MIDI; null: the system clock
    bool deviceOutput = true;         // false: nothing is opened and the owner renders GetMixer() itself
    const char* soundFont = nullptr;  // SoundFont of the MIDI synthesizer; null: searched
};

// The sound module: 256 slots, each holding a sampled sound (WAV or Ogg Vorbis) in its own mixer
// buffer, whole or streamed through a ten-second ring, or a Standard MIDI File of the MIDI player.
// Sounds play whether or not the window has the focus. Other modules (a movie's sound track) mix into
// the same output through GetMixer()->AttachSource.
class CHJKWinDirectSound7 : public IHJKSound {
public:
    static constexpr int kSlotCount = 256;

    explicit CHJKWinDirectSound7(const HJKSoundOptions& options = HJKSoundOptions());
    ~CHJKWinDirectSound7() override;

    bool Initialize(IHJKApp* app) override;
    bool Finalize() override;
    bool SecondInitialize() override;
    bool BeginFrame() override;
    bool EndFrame() override;

    bool Play(int slot, bool loop) override;
    bool Stop(int slot) override;
    bool StopAll() override;
    bool LoadEx(int slot, const char* file, bool stream, int ignored) override;
    bool Load(int slot, const char* file, bool stream) override;
    bool Release(int slot) override;
    bool ReleaseAll() override;
    bool Pause(int slot) override;
    bool PauseAll() override;
    bool Resume(int slot) override;
    bool ResumeAll() override;
    bool SetVolume(int slot, int percent) override;
    bool SetPan(int slot, int pan) override;
    int GetVolume(int slot) override;
    int GetPan(int slot) override;
    bool Update() override;
    int GetPosition(int slot) override;
    bool SetPosition(int slot, int milliseconds) override;
    const char* GetFileName(int slot) override;
    bool RegisterAudioFormat(const char* extension, CTIAudioFile* prototype) override;
    int SetDirectory(const char* path) override;
    int GetFrequency(int slot) override;
    void SetFrequency(int slot, int hertz) override;
    bool SetSlotGroup(int slot, int group) override;
    bool SetGroupGain(int group, int percent) override;

    // The output mixer; sources attached to it play alongside the slots.
    CHJKMixer* GetMixer() { return &mixer; }
    // State of a slot: 0 stopped, 1 paused, 2 playing.
    int GetState(int slot);

private:
    struct SoundSlot {
        CTIAudioFile* reader;
        bool stream;
        bool loop;
        bool isMidi;
        bool seekPending;
        int32_t state;
        uint32_t bufferBytes;
        uint32_t lastWriteCursor;
        uint32_t writeOffset;
        uint32_t carry;
        uint32_t delivered;
        uint32_t totalBytes;
        uint32_t durationMs;
        uint32_t startTime;
        uint32_t pausedCursor;
        uint32_t pausedMs;
        uint32_t lastRefill;  // each stream keeps its own refill clock
        CHJKSoundBuffer* buffer;
    };

    static bool IsLoaded(const SoundSlot& slot) { return slot.buffer || slot.isMidi; }
    static bool IsSampled(const SoundSlot& slot) { return slot.buffer && !slot.isMidi; }
    SoundSlot* SlotAt(int slot);
    bool ForEachSlot(bool (CHJKWinDirectSound7::*operation)(int));
    CHJKWinMidi* Midi();
    void ReleaseSlot(int slot);
    bool LoadMidi(int slot, const char* file);
    bool LoadSampled(int slot, const char* file, bool stream);
    void Fill(SoundSlot& slot);
    uint32_t ReadData(SoundSlot& slot, int position, void* buffer, uint32_t size);
    void Refill(SoundSlot& slot);
    void Reposition(SoundSlot& slot, uint32_t milliseconds);

    CHJKMixer mixer;
    IHJKClock* clock;
    bool deviceOutput;
    std::string soundFont;
    bool startedThisFrame[kSlotCount] = {};
    bool initialised = false;
    SoundSlot slots[kSlotCount] = {};
    int slotGroups[kSlotCount] = {};  // kept apart from the slots: a group outlives loads
    CHJKFluidSynthOutput* midiOutput = nullptr;
    CHJKWinMidi* midi = nullptr;
    bool midiOpenTried = false;  // the first MIDI file has tried to open the MIDI output
    char directory[260] = {};
};
