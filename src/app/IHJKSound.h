#pragma once

#include "app/IHJKModule.h"

class CTIAudioFile;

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
};
