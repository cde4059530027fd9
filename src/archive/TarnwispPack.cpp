// Writing pack archives: appending a file's scrambled data and its index entry, or nothing on failure.

#include "app/HJKFile.h"
#include "archive/Tarnwisp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {
void PutU32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

int WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

void CutBack(int fd, off_t length)
{
    while (ftruncate(fd, length) != 0 && errno == EINTR) {
    }
}

int OpenForAppending(const char* path)
{
    return open(HJKHostPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}
}  // namespace

TarnwispPack::TarnwispPack() = default;

TarnwispPack::~TarnwispPack() = default;

// Scrambles the whole source into the data file; the entry's size and check come back through
// size and check. An entry the reader could not return (over INT_MAX bytes, or reaching past the
// 32-bit offsets) is refused.
int TarnwispPack::WriteEntry(FILE* source, int data, uint32_t offset, uint32_t key, uint32_t* size, uint32_t* check)
{
    uint8_t chunk[65536];
    uint32_t crc = BeginEntry(offset, key);
    uint64_t total = 0;
    for (;;) {
        size_t got = fread(chunk, 1, sizeof chunk, source);
        if (got == 0)
            break;
        total += got;
        if (total > INT_MAX || offset + total > UINT32_MAX)
            return -1;
        crc = Crc32(crc, chunk, got);
        ApplyKeystream(chunk, got);
        if (WriteAll(data, chunk, got) != 0)
            return -1;
    }
    if (ferror(source))
        return -1;
    *size = static_cast<uint32_t>(total);
    *check = crc;
    return 0;
}

int TarnwispPack::AppendFile(const char* sourcePath, const char* name, int pack, uint32_t key)
{
    if (!sourcePath || !name || pack < 0 || pack > MAX_PACK)
        return -1;
    // A name the reader could neither load nor look up is refused rather than stored.
    size_t nameLength = strlen(name);
    if (nameLength == 0 || nameLength > MAX_NAME)
        return -1;
    char dataPath[64];
    char indexPath[64];
    if (PackFileName(dataPath, sizeof dataPath, pack, "dat") != 0 ||
        PackFileName(indexPath, sizeof indexPath, pack, "ind") != 0)
        return -1;

    FILE* source = HJKOpenFile(sourcePath, "rb");
    if (!source)
        return -1;
    int data = OpenForAppending(dataPath);
    int index = data >= 0 ? OpenForAppending(indexPath) : -1;
    off_t offset = data >= 0 ? lseek(data, 0, SEEK_END) : -1;
    off_t indexEnd = index >= 0 ? lseek(index, 0, SEEK_END) : -1;

    int result = -1;
    if (index >= 0 && offset >= 0 && offset <= static_cast<off_t>(UINT32_MAX) && indexEnd >= 0) {
        uint32_t size = 0;
        uint32_t check = 0;
        uint8_t record[RECORD_HEAD + MAX_NAME + 1];
        if (WriteEntry(source, data, static_cast<uint32_t>(offset), key, &size, &check) == 0) {
            PutU32(record, static_cast<uint32_t>(offset));
            PutU32(record + 4, size);
            PutU32(record + 8, check);
            memcpy(record + RECORD_HEAD, name, nameLength + 1);
            result = WriteAll(index, record, RECORD_HEAD + nameLength + 1);
        }
        // Nothing half-written stays behind: no record without its bytes, no bytes without a record.
        if (result != 0) {
            CutBack(data, offset);
            CutBack(index, indexEnd);
        }
    }
    fclose(source);
    if (data >= 0)
        close(data);
    if (index >= 0)
        close(index);
    return result;
}

int TarnwispPack::AppendFileByName(const char* sourcePath, int pack, uint32_t key)
{
    if (!sourcePath)
        return -1;
    const char* name = sourcePath;
    for (const char* c = sourcePath; *c; ++c) {
        if (*c == '\\' || *c == '/')
            name = c + 1;
    }
    return AppendFile(sourcePath, name, pack, key);
}
