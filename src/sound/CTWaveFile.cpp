// The plain WAVE reader: the file's own PCM data and format.

#include "sound/CTWaveFile.h"

#include <new>

// Serves a WAVE file's own bytes through one CHJKRiffFile: Open parses it, and each Read first
// places the position, then copies. The count of bytes remaining is shared state, so every read or
// seek changes what GetDataSize and GetLength report.
bool HJKSeekWaveData(CHJKRiffFile& riff, int position, const HJKWaveFormat& format)
{
    if (position == CTIAudioFile::kContinue)
        return true;
    if (!riff.SeekToData())
        return false;
    // At 88200 bytes per second and 4-byte blocks, 10 ms gives 882, cut to 880. Other negative
    // positions stay at the data start.
    if (position >= 0)
        riff.Skip(HJKBytesAtTime(format, static_cast<uint32_t>(position)));
    return true;
}

CTWaveFile::~CTWaveFile()
{
    Close();
}

bool CTWaveFile::Open(const char* name)
{
    if (!StoreFileName(name))
        return false;
    opened = riff.Open(fileName);
    return opened;
}

bool CTWaveFile::Read(int position, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    if (!opened || !buffer || !HJKSeekWaveData(riff, position, riff.GetFormat())) {
        *size = 0;
        return false;
    }
    uint32_t delivered = 0;
    bool ok = riff.Read(buffer, *size, &delivered);
    *size = delivered;
    return ok;
}

bool CTWaveFile::Close()
{
    riff.Close();
    opened = false;
    FreeFileName();
    return true;
}

CTIAudioFile* CTWaveFile::Create()
{
    return new (std::nothrow) CTWaveFile;
}

const HJKWaveFormat* CTWaveFile::GetFormat()
{
    return opened ? &riff.GetFormat() : nullptr;
}

uint32_t CTWaveFile::GetDataSize()
{
    return opened ? riff.GetRemaining() : 0;
}

uint32_t CTWaveFile::GetLength()
{
    // 64 bits, because remaining bytes times 1000 overflows 32 bits above about 4 MB.
    return opened ? static_cast<uint32_t>(static_cast<uint64_t>(riff.GetRemaining()) * 1000 /
                                          riff.GetFormat().avgBytesPerSec)
                  : 0;
}
