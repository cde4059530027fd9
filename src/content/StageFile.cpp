/*
 * Converts a stage map between its binary file form and memory, one row at a time. Reading checks
 * the header's length against both the map's width and the measured file size before it stores
 * anything, and writing checks it before the first byte goes out. Both directions pass rows
 * through one shared buffer, so they must not run at the same time.
 */
#include "content/StageFile.h"

namespace {

int32_t DecodeInt(const unsigned char* bytes)
{
    // Widening to unsigned before the shift keeps a top byte of 0x80 or more from overflowing a
    // signed int; FF FF FF FF decodes to -1.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

void EncodeInt(int32_t value, unsigned char* bytes)
{
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

long FileSize(FILE* file)
{
    // The caller's read position is lost: reading starts at byte 0 afterwards. A -1 from here
    // falls below the header size, so ReadStageMap refuses it.
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    long size = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// One row of encoded tile codes: the largest block the map reads or writes at once.
unsigned char rowBytes[4 * MAP_COLUMNS];

}  // namespace

int ReadStageMap(FILE* file, StageMapHeader* header, int32_t (*rows)[MAP_COLUMNS])
{
    long size = FileSize(file);
    unsigned char bytes[STAGE_MAP_HEADER_SIZE];
    if (size < STAGE_MAP_HEADER_SIZE || fread(bytes, 1, STAGE_MAP_HEADER_SIZE, file) != STAGE_MAP_HEADER_SIZE)
        return -1;
    int32_t length = DecodeInt(bytes);
    // A length of 300 needs 12 + 4 * 15 * 300 = 18012 bytes; a longer file passes and its tail is
    // ignored. The upper bound also keeps a row within rowBytes.
    if (length < 0 || length > MAP_COLUMNS || size < STAGE_MAP_HEADER_SIZE + 4L * MAP_ROWS * length)
        return -1;
    header->length = length;
    header->section1Column = DecodeInt(bytes + 4);
    header->section2Column = DecodeInt(bytes + 8);
    for (int r = 0; r < MAP_ROWS; ++r) {
        size_t got = fread(rowBytes, 4, static_cast<size_t>(length), file);
        for (size_t c = 0; c < got; ++c)
            rows[r][c] = DecodeInt(rowBytes + 4 * c);
    }
    return 0;
}

int WriteStageMap(FILE* file, const StageMapHeader& header, const int32_t (*rows)[MAP_COLUMNS])
{
    if (header.length < 0 || header.length > MAP_COLUMNS)
        return -1;
    unsigned char bytes[STAGE_MAP_HEADER_SIZE];
    EncodeInt(header.length, bytes);
    EncodeInt(header.section1Column, bytes + 4);
    EncodeInt(header.section2Column, bytes + 8);
    if (fwrite(bytes, 1, STAGE_MAP_HEADER_SIZE, file) != STAGE_MAP_HEADER_SIZE)
        return -1;
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < header.length; ++c)
            EncodeInt(rows[r][c], rowBytes + 4 * c);
        if (fwrite(rowBytes, 4, static_cast<size_t>(header.length), file) != static_cast<size_t>(header.length))
            return -1;
    }
    return 0;
}
