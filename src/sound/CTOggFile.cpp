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

// The file as libvorbisfile sees it: its bytes up to `end`.
struct HJKOggSource {
    FILE* file;
    off_t end;
};

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* data)
{
    HJKOggSource* source = static_cast<HJKOggSource*>(data);
    off_t at = ftello(source->file);
    if (size == 0 || at < 0 || at >= source->end)
        return 0;
    size_t bytes = std::min<size_t>(size * count, static_cast<size_t>(source->end - at));
    return fread(buffer, 1, bytes, source->file) / size;
}

int SeekCallback(void* data, ogg_int64_t offset, int whence)
{
    HJKOggSource* source = static_cast<HJKOggSource*>(data);
    if (whence == SEEK_END) {
        offset += source->end;
        whence = SEEK_SET;
    }
    return fseeko(source->file, static_cast<off_t>(offset), whence);
}

// The file outlives the decoder, which is made anew for every return to the start.
int CloseCallback(void*)
{
    return 0;
}

long TellCallback(void* data)
{
    return static_cast<long>(ftello(static_cast<HJKOggSource*>(data)->file));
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
    if (source || !StoreFileName(name))
        return false;
    FILE* file = HJKOpenFile(fileName, "rb");
    if (!file)
        return false;
    source = new (std::nothrow) HJKOggSource{file, FirstLinkEnd(file)};
    if (!source || source->end <= 0 || !StartDecoder()) {
        delete source;
        source = nullptr;
        fclose(file);
        return false;
    }
    vorbis_info* info = ov_info(&decoder, -1);
    if (!info || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
        Close();
        return false;
    }
    format = HJKPcm16Format(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate));
    double seconds = ov_time_total(&decoder, -1);
    totalSeconds = seconds > 0.0 ? seconds : 0.0;
    failures = 0;
    damaged = false;
    return true;
}

bool CTOggFile::StartDecoder()
{
    if (opened)
        ov_clear(&decoder);
    opened = false;
    damaged = false;
    if (fseeko(source->file, 0, SEEK_SET) != 0 || ov_open_callbacks(source, &decoder, nullptr, 0, kCallbacks) < 0)
        return false;
    opened = true;
    atStart = true;
    return true;
}

// A decoder that has decoded anything, damage above all, is never seeked: the system's decoder has
// crashed doing so on damaged files. The start is a new decoder on the same file; a later time is
// decoded up to from there.
bool CTOggFile::Seek(int milliseconds)
{
    if (milliseconds == 0 && atStart)
        return true;
    if (!StartDecoder()) {
        Fail("cannot reopen", 0);
        return false;
    }
    uint64_t skip = HJKBytesAtTime(format, static_cast<uint32_t>(milliseconds));
    char scratch[4096];
    while (skip > 0) {
        atStart = false;
        long result =
            ov_read(&decoder, scratch, static_cast<int>(std::min<uint64_t>(skip, sizeof scratch)), 0, 2, 1, nullptr);
        if (result == OV_HOLE)
            continue;
        if (result < 0) {
            Fail("decoding error", result);
            return false;
        }
        if (result == 0)
            return false;  // beyond the end: the stream simply ends there
        skip -= static_cast<uint64_t>(result);
    }
    return true;
}

void CTOggFile::Fail(const char* what, long code)
{
    damaged = true;
    if (++failures == 1)
        Log(HJK_LOG_LIB_ERROR, "CTOggFile::Read|: %s %ld, %s ends here", what, code, fileName);
}

bool CTOggFile::Read(int position, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    uint32_t wanted = *size;
    *size = 0;
    // The second failure ends the stream for good, without another line.
    if (!source || !buffer || failures >= 2)
        return false;
    if (position == kFromStart || position >= 0) {
        if (!Seek(position == kFromStart ? 0 : position))
            return false;
    } else if (damaged || !opened) {
        return false;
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
    bool closed = true;
    if (opened) {
        opened = false;
        closed = ov_clear(&decoder) == 0;
    }
    if (source) {
        closed = fclose(source->file) == 0 && closed;
        delete source;
        source = nullptr;
    }
    format = {};
    totalSeconds = 0.0;
    FreeFileName();
    return closed;
}

CTIAudioFile* CTOggFile::Create()
{
    return new (std::nothrow) CTOggFile;
}

const HJKWaveFormat* CTOggFile::GetFormat()
{
    return source ? &format : nullptr;
}

uint32_t CTOggFile::GetDataSize()
{
    double bytes = totalSeconds * format.avgBytesPerSec;
    return source ? static_cast<uint32_t>(std::min(bytes, 4294967295.0)) : 0;
}

uint32_t CTOggFile::GetLength()
{
    return source ? static_cast<uint32_t>(std::min(totalSeconds * 1000.0, 4294967295.0)) : 0;
}
