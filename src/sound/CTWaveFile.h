#pragma once

#include "sound/CTIAudioFile.h"
#include "sound/HJKRiffFile.h"

// Reader of RIFF WAVE files, delivering the file's own data and format.
class CTWaveFile : public CTIAudioFile {
public:
    ~CTWaveFile() override;

    bool Open(const char* fileName) override;
    bool Read(int position, void* buffer, uint32_t* size) override;
    bool Close() override;
    CTIAudioFile* Create() override;
    const HJKWaveFormat* GetFormat() override;
    uint32_t GetDataSize() override;  // bytes not yet read
    uint32_t GetLength() override;

private:
    CHJKRiffFile riff;
    bool opened = false;
};

// Moves a WAVE reader to a Read position: the data start (kFromStart), a time from the data start
// (0 or more milliseconds in `format`), or where it stopped (kContinue). False when the data cannot be
// found again.
bool HJKSeekWaveData(CHJKRiffFile& riff, int position, const HJKWaveFormat& format);
