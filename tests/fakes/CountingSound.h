/*
 * Stands in for the sound module where a test needs to know which slots were played, stopped or
 * set in volume. Play, Stop and SetVolume write to public arrays that the test reads directly, and
 * Clear zeroes them between phases. The other calls change nothing and return a fixed answer,
 * apart from GetVolume.
 */
#pragma once

#include "app/IHJKSound.h"

// Sound module that counts, per slot, what the world asks of it; it allocates nothing.
class CountingSound : public IHJKSound {
public:
    int plays[256] = {};
    int stops[256] = {};
    // Holds the loop argument of the latest Play; Stop leaves it as it was.
    bool looping[256] = {};
    // Follows Play and Stop only: after StopAll or Pause a started slot still reads true.
    bool playing[256] = {};
    int volumes[256] = {};

    void Clear();

    bool Play(int slot, bool loop) override;
    bool Stop(int slot) override;
    bool SetVolume(int slot, int percent) override;

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    bool StopAll() override { return true; }
    bool LoadEx(int, const char*, bool, int) override { return true; }
    bool Load(int, const char*, bool) override { return true; }
    bool Release(int) override { return true; }
    bool ReleaseAll() override { return true; }
    bool Pause(int) override { return true; }
    bool PauseAll() override { return true; }
    bool Resume(int) override { return true; }
    bool ResumeAll() override { return true; }
    bool SetPan(int, int) override { return true; }
    // Gives back the last SetVolume percent, or 0 if none was set.
    int GetVolume(int slot) override { return volumes[slot]; }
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
