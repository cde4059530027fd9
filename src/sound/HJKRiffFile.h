#pragma once

#include "sound/HJKWaveFormat.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// One RIFF chunk: id, size of its data, form type (RIFF and LIST chunks), file offset of its data.
struct HJKRiffChunk {
    uint32_t id;
    uint32_t size;
    uint32_t formType;
    uint32_t dataOffset;
    uint32_t flags;
};

constexpr uint32_t HJKFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// A RIFF WAVE file read by chunks: the outer "RIFF"/"WAVE" chunk, the "fmt " record with its extra
// bytes and the "data" chunk, each found by id (other chunks such as "LIST" are skipped). Sizes that
// reach past the file are cut to the file's end, so nothing is ever read outside it; the RIFF size
// field itself neither refuses nor cuts anything.
class CHJKRiffFile {
public:
    ~CHJKRiffFile();

    // Opens the file (data path) and reads its format; false for anything that is not a usable WAVE file.
    bool Open(const char* path);
    void Close();
    // Positions at the first byte of the "data" chunk and makes its whole size remaining.
    bool SeekToData();
    // Skips up to `bytes` of the remaining data; returns the bytes skipped.
    uint32_t Skip(uint32_t bytes);
    // Reads up to `bytes` of the remaining data; false on an I/O error.
    bool Read(void* buffer, uint32_t bytes, uint32_t* delivered);

    const HJKWaveFormat& GetFormat() const { return format; }
    const std::vector<uint8_t>& GetExtra() const { return extra; }
    uint32_t GetRemaining() const { return dataChunk.size; }

private:
    bool ReadAt(uint32_t offset, void* buffer, uint32_t bytes);
    bool ReadChunkHeader(uint32_t offset, uint32_t end, HJKRiffChunk* chunk);
    bool FindChunk(uint32_t id, HJKRiffChunk* chunk);
    bool ReadFormat();

    FILE* file = nullptr;
    uint32_t fileSize = 0;
    HJKRiffChunk riffChunk = {};
    HJKRiffChunk dataChunk = {};  // size counts the data bytes not yet read
    uint32_t readOffset = 0;
    HJKWaveFormat format = {};
    std::vector<uint8_t> extra;
};
