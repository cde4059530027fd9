#pragma once

#include "sound/CTIAudioFile.h"

#include <vorbis/vorbisfile.h>

// Reader of Ogg Vorbis files through libvorbisfile, delivering 16-bit signed little-endian PCM.
class CTOggFile : public CTIAudioFile {
public:
    ~CTOggFile() override;

    bool Open(const char* fileName) override;
    // True unless the stream ended during this read.
    bool Read(int position, void* buffer, uint32_t* size) override;
    bool Close() override;
    CTIAudioFile* Create() override;
    const HJKWaveFormat* GetFormat() override;
    uint32_t GetDataSize() override;  // the whole stream, truncated to whole bytes
    uint32_t GetLength() override;

private:
    OggVorbis_File decoder = {};
    bool opened = false;
    HJKWaveFormat format = {};
};
