#pragma once

#include "app/HJKDebugOut.h"
#include "sound/HJKWaveFormat.h"

#include <cstdint>

// Common interface of the audio file readers: open a file, report the PCM format Read delivers,
// its decoded size and length, and fill buffers from any position.
class CTIAudioFile : public CHJKBase {
public:
    enum { kFromStart = -2, kContinue = -1 };

    ~CTIAudioFile() override;

    // Stores a copy of fileName (null reopens the stored name), opens and parses the file and leaves
    // it at the start of the audio data.
    virtual bool Open(const char* fileName) = 0;
    // position kFromStart, kContinue or milliseconds from the start; *size holds the wanted byte count
    // on entry and the delivered count on return.
    virtual bool Read(int position, void* buffer, uint32_t* size) = 0;
    virtual bool Close() = 0;
    // A new, unopened reader of the same class.
    virtual CTIAudioFile* Create() = 0;
    virtual const char* GetFileName();
    virtual const HJKWaveFormat* GetFormat() = 0;
    virtual uint32_t GetDataSize() = 0;
    virtual uint32_t GetLength() = 0;

protected:
    // Keeps a copy of name; with null keeps the stored one. False when there is no name at all.
    bool StoreFileName(const char* name);
    void FreeFileName();

    char* fileName = nullptr;
};
