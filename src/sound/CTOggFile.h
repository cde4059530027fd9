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
    // To a time in the stream; false when the decoder cannot get there.
    bool Seek(double seconds);
    // A damaged stream ends for good: logged once, later reads deliver nothing.
    void Fail(const char* what, long code);

    OggVorbis_File decoder = {};
    bool opened = false;
    bool atStart = false;  // nothing decoded since opening or seeking to the start
    bool failed = false;
    HJKWaveFormat format = {};
};
