/*
 * Lets content code run without audio: every bool call reports success and the getters return
 * fixed values. Only Load and SetVolume leave a trace, which a test reads straight from the public
 * members. The getters do not reflect that trace, so GetVolume answers 0 whatever was set.
 */
#pragma once

#include "app/IHJKSound.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"

#include <cstdint>
#include <string>
#include <vector>

// A sound module that records what the content code asks of it (the draw module is the shared
// RecordingDraw).

struct SoundLoad {
    int slot;
    std::string file;
    bool stream;
};

class FakeSound : public IHJKSound {
public:
    // In call order, repeats included; LoadEx and Release do not touch it.
    std::vector<SoundLoad> loads;
    // The last percentage set for each slot. Slots start at 0, so one never set looks the same as
    // one set to 0.
    int volumes[256] = {};

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    bool Play(int, bool) override { return true; }
    bool Stop(int) override { return true; }
    bool StopAll() override { return true; }
    bool LoadEx(int, const char*, bool, int) override { return true; }
    // The name is copied into a std::string, so the caller may reuse its buffer afterwards.
    bool Load(int slot, const char* file, bool stream) override
    {
        loads.push_back({slot, file, stream});
        return true;
    }
    bool Release(int) override { return true; }
    bool ReleaseAll() override { return true; }
    bool Pause(int) override { return true; }
    bool PauseAll() override { return true; }
    bool Resume(int) override { return true; }
    bool ResumeAll() override { return true; }
    bool SetVolume(int slot, int percent) override
    {
        // A slot outside the array is ignored, yet the call still reports success.
        if (slot >= 0 && slot < 256)
            volumes[slot] = percent;
        return true;
    }
    bool SetPan(int, int) override { return true; }
    int GetVolume(int) override { return 0; }
    int GetPan(int) override { return 0; }
    bool Update() override { return true; }
    int GetPosition(int) override { return 0; }
    bool SetPosition(int, int) override { return true; }
    const char* GetFileName(int) override { return ""; }
    bool RegisterAudioFormat(const char*, CTIAudioFile*) override { return true; }
    int SetDirectory(const char*) override { return 0; }
    int GetFrequency(int) override { return 0; }
    void SetFrequency(int, int) override {}
    bool SetSlotGroup(int, int) override { return true; }
    bool SetGroupGain(int, int) override { return true; }
};
