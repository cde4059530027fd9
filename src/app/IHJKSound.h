#pragma once

#include "app/IHJKModule.h"

class CTIAudioFile;

// Slots fall into this many groups for the gains on top of their volumes (see SetGroupGain).
enum { HJK_SOUND_GROUP_COUNT = 4 };

// Sound module: 256 numbered slots holding WAV or Ogg Vorbis sounds (whole or streamed) and MIDI files.
class IHJKSound : public IHJKModule {
public:
    ~IHJKSound() override = default;

    virtual bool Play(int slot, bool loop) = 0;
    virtual bool Stop(int slot) = 0;
    virtual bool StopAll() = 0;
    virtual bool LoadEx(int slot, const char* file, bool stream, int ignored) = 0;
    virtual bool Load(int slot, const char* file, bool stream) = 0;
    virtual bool Release(int slot) = 0;
    virtual bool ReleaseAll() = 0;
    virtual bool Pause(int slot) = 0;
    virtual bool PauseAll() = 0;
    virtual bool Resume(int slot) = 0;
    virtual bool ResumeAll() = 0;
    virtual bool SetVolume(int slot, int percent) = 0;
    virtual bool SetPan(int slot, int pan) = 0;
    virtual int GetVolume(int slot) = 0;
    virtual int GetPan(int slot) = 0;
    virtual bool Update() = 0;
    virtual int GetPosition(int slot) = 0;
    virtual bool SetPosition(int slot, int milliseconds) = 0;
    virtual const char* GetFileName(int slot) = 0;
    virtual bool RegisterAudioFormat(const char* extension, CTIAudioFile* prototype) = 0;
    virtual int SetDirectory(const char* path) = 0;
    virtual int GetFrequency(int slot) = 0;
    virtual void SetFrequency(int slot, int hertz) = 0;
    // A gain on top of each slot's own volume, for the player's music and effects volumes: every
    // slot belongs to one group (0 until set; the choice outlives loads and releases), and each
    // group's gain, in percent of amplitude clamped to 0..100 (100 until set, which leaves the sound
    // exactly as its volume makes it), scales the group's slots in the mix. GetVolume is untouched
    // by it. False for a slot or group out of range.
    virtual bool SetSlotGroup(int slot, int group) = 0;
    virtual bool SetGroupGain(int group, int percent) = 0;
};
