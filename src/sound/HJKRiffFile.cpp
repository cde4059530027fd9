// RIFF chunk navigation for the WAVE readers: descend into and ascend out of chunks, bounded by
// their parents.

#include "sound/HJKRiffFile.h"

#include "app/HJKFile.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kRiff = HJKFourCC('R', 'I', 'F', 'F');
const uint32_t kWave = HJKFourCC('W', 'A', 'V', 'E');
const uint32_t kFmt = HJKFourCC('f', 'm', 't', ' ');
const uint32_t kData = HJKFourCC('d', 'a', 't', 'a');

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CHJKRiffFile::~CHJKRiffFile()
{
    Close();
}

bool CHJKRiffFile::Open(const char* path)
{
    Close();
    file = HJKOpenFile(path, "rb");
    if (!file)
        return false;
    if (fseeko(file, 0, SEEK_END) == 0) {
        off_t end = ftello(file);
        fileSize = end < 0 ? 0 : static_cast<uint32_t>(std::min<off_t>(end, UINT32_MAX));
    }
    if (!ReadChunkHeader(0, fileSize, &riffChunk) || riffChunk.id != kRiff ||
        !ReadAt(riffChunk.dataOffset, &riffChunk.formType, 4) || riffChunk.formType != kWave || !ReadFormat() ||
        !SeekToData()) {
        Close();
        return false;
    }
    return true;
}

void CHJKRiffFile::Close()
{
    if (file)
        fclose(file);
    file = nullptr;
    fileSize = 0;
    riffChunk = {};
    dataChunk = {};
    readOffset = 0;
    format = {};
    extra.clear();
}

bool CHJKRiffFile::ReadAt(uint32_t offset, void* buffer, uint32_t bytes)
{
    if (!file || offset > fileSize || bytes > fileSize - offset || fseeko(file, offset, SEEK_SET) != 0)
        return false;
    return fread(buffer, 1, bytes, file) == bytes;
}

// A chunk header at offset inside [.., end); its size is cut to what the enclosing range holds.
bool CHJKRiffFile::ReadChunkHeader(uint32_t offset, uint32_t end, HJKRiffChunk* chunk)
{
    uint8_t header[8];
    if (end < 8 || offset > end - 8 || !ReadAt(offset, header, 8))
        return false;
    *chunk = {};
    chunk->id = Le32(header);
    chunk->dataOffset = offset + 8;
    chunk->size = std::min(Le32(header + 4), end - chunk->dataOffset);
    return true;
}

// The chunks after the form type are walked by size until one with the id appears. The walk ends
// at the end of the file, not at the end the RIFF size field declares: old tools wrote that field
// before the audio was known (often 36, the header alone), and other players play such files whole.
bool CHJKRiffFile::FindChunk(uint32_t id, HJKRiffChunk* chunk)
{
    uint32_t end = fileSize;
    uint32_t offset = riffChunk.dataOffset + 4;
    while (ReadChunkHeader(offset, end, chunk)) {
        if (chunk->id == id)
            return true;
        uint64_t next = static_cast<uint64_t>(chunk->dataOffset) + chunk->size + (chunk->size & 1);
        if (next >= end)
            return false;
        offset = static_cast<uint32_t>(next);
    }
    return false;
}

bool CHJKRiffFile::ReadFormat()
{
    HJKRiffChunk chunk;
    uint8_t record[18];
    if (!FindChunk(kFmt, &chunk) || chunk.size < 16 || !ReadAt(chunk.dataOffset, record, 16))
        return false;
    format.formatTag = Le16(record);
    format.channels = Le16(record + 2);
    format.samplesPerSec = Le32(record + 4);
    format.avgBytesPerSec = Le32(record + 8);
    format.blockAlign = Le16(record + 12);
    format.bitsPerSample = Le16(record + 14);
    format.extraSize = 0;
    if (format.formatTag != HJK_WAVE_FORMAT_PCM) {
        // The extra bytes must lie inside the "fmt " chunk.
        if (chunk.size < 18 || !ReadAt(chunk.dataOffset + 16, record + 16, 2))
            return false;
        format.extraSize = Le16(record + 16);
        if (format.extraSize > chunk.size - 18)
            return false;
        extra.resize(format.extraSize);
        if (format.extraSize && !ReadAt(chunk.dataOffset + 18, extra.data(), format.extraSize))
            return false;
    }
    // Every later size and time computation divides by these.
    return format.channels != 0 && format.samplesPerSec != 0 && format.avgBytesPerSec != 0 && format.blockAlign != 0;
}

bool CHJKRiffFile::SeekToData()
{
    if (!FindChunk(kData, &dataChunk))
        return false;
    // A partial frame at the end is not sound; dropping it keeps every read frame-aligned.
    dataChunk.size -= dataChunk.size % format.blockAlign;
    readOffset = dataChunk.dataOffset;
    return true;
}

uint32_t CHJKRiffFile::Skip(uint32_t bytes)
{
    uint32_t skipped = std::min(bytes, dataChunk.size);
    readOffset += skipped;
    dataChunk.size -= skipped;
    return skipped;
}

bool CHJKRiffFile::Read(void* buffer, uint32_t bytes, uint32_t* delivered)
{
    *delivered = 0;
    uint32_t wanted = std::min(bytes, dataChunk.size);
    if (wanted == 0)
        return true;
    if (!file || fseeko(file, readOffset, SEEK_SET) != 0)
        return false;
    size_t got = fread(buffer, 1, wanted, file);
    if (got == 0 && ferror(file))
        return false;
    *delivered = static_cast<uint32_t>(got);
    readOffset += *delivered;
    dataChunk.size -= *delivered;
    return true;
}
