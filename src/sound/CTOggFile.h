#pragma once

#include "sound/CTIAudioFile.h"

#include <vorbis/vorbisfile.h>

struct HJKOggSource;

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
    // A new decoder at the start of the file. False when the file no longer opens as Ogg Vorbis.
    bool StartDecoder();
    // To a time in the stream; false when the decoder cannot get there.
    bool Seek(int milliseconds);
    // A damaged stream ends here; the next read from the start tries once more. Logged once; the
    // second failure ends the stream for good.
    void Fail(const char* what, long code);

    HJKOggSource* source = nullptr;  // owned, with its file, from Open to Close
    OggVorbis_File decoder = {};
    bool opened = false;   // decoder holds a decoder to clear
    bool atStart = false;  // nothing decoded since the decoder was made
    bool damaged = false;  // the decoder has reported damage: it delivers nothing more
    int failures = 0;
    double totalSeconds = 0.0;
    HJKWaveFormat format = {};
};
