// The Ogg Vorbis reader on libvorbisfile over the program's own stdio callbacks.

#include "sound/CTOggFile.h"

#include "app/HJKFile.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// libvorbisfile reads through these, forwarding to the C library's stream.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    return fread(buffer, size, count, static_cast<FILE*>(source));
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int CloseCallback(void* source)
{
    return fclose(static_cast<FILE*>(source));
}

long TellCallback(void* source)
{
    return static_cast<long>(ftello(static_cast<FILE*>(source)));
}

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

}  // namespace

CTOggFile::~CTOggFile()
{
    Close();
}

bool CTOggFile::Open(const char* name)
{
    if (opened || !StoreFileName(name))
        return false;
    FILE* file = HJKOpenFile(fileName, "rb");
    if (!file)
        return false;
    // On failure the stream is still ours to close.
    if (ov_open_callbacks(file, &decoder, nullptr, 0, kCallbacks) < 0) {
        fclose(file);
        return false;
    }
    vorbis_info* info = ov_info(&decoder, -1);
    if (!info || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
        ov_clear(&decoder);
        return false;
    }
    format = HJKPcm16Format(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate));
    opened = true;
    return true;
}

bool CTOggFile::Read(int position, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    uint32_t wanted = *size;
    *size = 0;
    if (!opened || !buffer)
        return false;
    if (position == kFromStart)
        ov_time_seek(&decoder, 0.0);
    else if (position >= 0)
        ov_time_seek(&decoder, position / 1000.0);

    char* out = static_cast<char*>(buffer);
    uint32_t delivered = 0;
    long result = 1;
    while (delivered < wanted) {
        int request = static_cast<int>(std::min<uint32_t>(wanted - delivered, 1 << 20));
        result = ov_read(&decoder, out + delivered, request, 0, 2, 1, nullptr);
        if (result == 0)
            break;
        if (result == OV_HOLE)
            continue;  // a gap in the stream: nothing was delivered, decoding goes on after it
        if (result < 0)
            break;     // a damaged stream cannot be read on
        delivered += static_cast<uint32_t>(result);
    }
    *size = delivered;
    return result > 0;
}

bool CTOggFile::Close()
{
    if (opened) {
        opened = false;
        if (ov_clear(&decoder) != 0)
            return false;
    }
    format = {};
    FreeFileName();
    return true;
}

CTIAudioFile* CTOggFile::Create()
{
    return new (std::nothrow) CTOggFile;
}

const HJKWaveFormat* CTOggFile::GetFormat()
{
    return opened ? &format : nullptr;
}

uint32_t CTOggFile::GetDataSize()
{
    if (!opened)
        return 0;
    double seconds = ov_time_total(&decoder, -1);
    double bytes = seconds * format.avgBytesPerSec;
    return seconds > 0.0 ? static_cast<uint32_t>(std::min(bytes, 4294967295.0)) : 0;
}

uint32_t CTOggFile::GetLength()
{
    if (!opened)
        return 0;
    double seconds = ov_time_total(&decoder, -1);
    return seconds > 0.0 ? static_cast<uint32_t>(std::min(seconds * 1000.0, 4294967295.0)) : 0;
}
