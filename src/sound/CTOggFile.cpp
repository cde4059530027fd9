// The Ogg Vorbis reader on libvorbisfile over the program's own stdio callbacks.

#include "sound/CTOggFile.h"

#include "app/HJKFile.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <new>

// Tunes come with downloaded stage folders, so the file may be hostile. The decoder is shown the
// first logical stream only: the system's libvorbisfile leaks memory and can crash on damaged later
// links of a chained file, and a tune is one stream.

namespace {

// The file as libvorbisfile sees it: its bytes up to `end`.
struct OggSource {
    FILE* file;
    off_t end;
};

size_t ReadCallback(void* buffer, size_t size, size_t count, void* data)
{
    OggSource* source = static_cast<OggSource*>(data);
    off_t at = ftello(source->file);
    if (size == 0 || at < 0 || at >= source->end)
        return 0;
    size_t bytes = std::min<size_t>(size * count, static_cast<size_t>(source->end - at));
    return fread(buffer, 1, bytes, source->file) / size;
}

int SeekCallback(void* data, ogg_int64_t offset, int whence)
{
    OggSource* source = static_cast<OggSource*>(data);
    if (whence == SEEK_END) {
        offset += source->end;
        whence = SEEK_SET;
    }
    return fseeko(source->file, static_cast<off_t>(offset), whence);
}

int CloseCallback(void* data)
{
    OggSource* source = static_cast<OggSource*>(data);
    int result = fclose(source->file);
    delete source;
    return result;
}

long TellCallback(void* data)
{
    return static_cast<long>(ftello(static_cast<OggSource*>(data)->file));
}

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

// Offset where the first logical stream ends: the first page, after the opening header pages, that
// starts a new stream or belongs to none of the opening ones. Pages are found and checked (CRC) by
// libogg, so stray bytes between them are skipped as the decoder skips them.
off_t FirstLinkEnd(FILE* file)
{
    enum { MAX_SERIALS = 16, CHUNK = 16384 };
    int serials[MAX_SERIALS];
    int serialCount = 0;
    bool headersDone = false;
    off_t pageStart = 0;
    off_t end = -1;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    while (end < 0) {
        ogg_page page;
        long result = ogg_sync_pageseek(&sync, &page);
        if (result < 0) {
            pageStart += -result;
            continue;
        }
        if (result == 0) {
            char* buffer = ogg_sync_buffer(&sync, CHUNK);
            size_t got = buffer ? fread(buffer, 1, CHUNK, file) : 0;
            if (got == 0)
                break;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            continue;
        }
        int serial = ogg_page_serialno(&page);
        bool known = std::find(serials, serials + serialCount, serial) != serials + serialCount;
        if (ogg_page_bos(&page) && !headersDone && !known && serialCount < MAX_SERIALS) {
            serials[serialCount++] = serial;
        } else if (ogg_page_bos(&page) || !known) {
            end = pageStart;
        } else {
            headersDone = true;
        }
        pageStart += result;
    }
    ogg_sync_clear(&sync);
    if (end < 0) {
        fseeko(file, 0, SEEK_END);
        end = ftello(file);
    }
    fseeko(file, 0, SEEK_SET);
    return end;
}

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
    OggSource* source = new (std::nothrow) OggSource{file, FirstLinkEnd(file)};
    if (!source || source->end <= 0) {
        delete source;
        fclose(file);
        return false;
    }
    // On failure the stream is still ours to close.
    if (ov_open_callbacks(source, &decoder, nullptr, 0, kCallbacks) < 0) {
        CloseCallback(source);
        return false;
    }
    vorbis_info* info = ov_info(&decoder, -1);
    if (!info || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
        ov_clear(&decoder);
        return false;
    }
    format = HJKPcm16Format(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate));
    opened = true;
    atStart = true;
    failed = false;
    return true;
}

bool CTOggFile::Seek(double seconds)
{
    // The decoder stays where it is when asked for the start it is at: seeking a freshly opened
    // damaged stream is where the system's decoder has crashed.
    if (seconds == 0.0 && atStart)
        return true;
    atStart = false;
    if (ov_time_seek(&decoder, seconds) != 0)
        return false;
    atStart = seconds == 0.0;
    return true;
}

void CTOggFile::Fail(const char* what, long code)
{
    failed = true;
    Log(HJK_LOG_LIB_ERROR, "CTOggFile::Read|: %s %ld, %s ends here", what, code, fileName);
}

bool CTOggFile::Read(int position, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    uint32_t wanted = *size;
    *size = 0;
    if (!opened || !buffer || failed)
        return false;
    if (position == kFromStart || position >= 0) {
        double seconds = position == kFromStart ? 0.0 : position / 1000.0;
        if (!Seek(seconds)) {
            // Seeking beyond the end is no fault: the stream simply ends there.
            if (seconds < ov_time_total(&decoder, -1))
                Fail("seek error at", position);
            return false;
        }
    }

    char* out = static_cast<char*>(buffer);
    uint32_t delivered = 0;
    long result = 1;
    while (delivered < wanted) {
        int request = static_cast<int>(std::min<uint32_t>(wanted - delivered, 1 << 20));
        atStart = false;
        result = ov_read(&decoder, out + delivered, request, 0, 2, 1, nullptr);
        if (result == 0)
            break;
        if (result == OV_HOLE)
            continue;  // a gap in the stream: nothing was delivered, decoding goes on after it
        if (result < 0) {
            Fail("decoding error", result);
            break;
        }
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
