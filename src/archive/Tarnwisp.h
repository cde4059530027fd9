#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class MTRandom;

// Pack archive: numbered pairs of files, an index "pack0000.ind" of named entries and a data file
// "pack0000.dat" holding their bytes, each entry XORed with its own MT19937 keystream and protected
// by a CRC-32 check. Index record: offset, size, check (uint32 little-endian each), then the name
// and its terminating 0 byte.

// One entry of the name tree.
struct IndexEntry {
    uint32_t offset;  // start of the entry's bytes in its data file
    uint32_t size;    // number of bytes
    uint32_t check;   // check value over the plain bytes
    char* name;       // owned copy
    int32_t pack;     // number of the index file it came from, selects the data file
    IndexEntry* left;
    IndexEntry* right;
};

class TarnwispBase {
public:
    enum {
        MAX_PACK = 9999,
        MAX_NAME = 1031,  // name bytes in an index record, not counting the terminating 0
        RECORD_HEAD = 12,
    };

    TarnwispBase();
    virtual ~TarnwispBase();

    // The keystream seed of the entry stored at offset: offset and key mixed by a bijective hash,
    // so equal files at different offsets scramble differently.
    static uint32_t EntrySeed(uint32_t offset, uint32_t key);
    // CRC-32 (the zlib/PNG one), chainable: Crc32(Crc32(0, a), b) is the CRC of a followed by b.
    static uint32_t Crc32(uint32_t crc, const void* data, size_t size);
    // The check stored in the index: CRC-32 of the seed's 4 little-endian bytes followed by the plain bytes.
    static uint32_t CheckStart(uint32_t seed);

protected:
    // "pack0000.ind" and the like; 0 or -1 when the number is out of range.
    int PackFileName(char* out, size_t outSize, int pack, const char* extension) const;
    // Seeds the keystream for the entry at offset and returns the check's start value.
    uint32_t BeginEntry(uint32_t offset, uint32_t key);
    // XORs bytes with the next keystream bytes (the same call scrambles and unscrambles).
    void ApplyKeystream(uint8_t* bytes, size_t size);
    // Moves to the end of the stream and returns that position, or -1.
    static int64_t SeekEnd(FILE* file);

    MTRandom* generator;
    const char* prefix;

private:
    TarnwispBase(const TarnwispBase&) = delete;
    TarnwispBase& operator=(const TarnwispBase&) = delete;
};

// Reads entries: all index files are loaded into a name tree, balanced, when the reader is built.
class TarnwispOpen : public TarnwispBase {
public:
    TarnwispOpen();
    ~TarnwispOpen() override;

    // Size of the file at path opened for reading and updating, or -1: a missing or read-only
    // file counts as missing.
    int FileSize(const char* path);
    void SetKey(uint32_t key);
    // *out must be null. Reads the entry name, or the loose file of that name when the index has
    // no such entry, into a buffer from malloc that the caller frees; returns its byte count, or
    // -1 with *out null.
    int ReadFile(char** out, const char* name);
    IndexEntry* Find(const char* name);

    // Calls visit for every entry of the tree in name order.
    void ForEachEntry(void (*visit)(const IndexEntry* entry, void* context), void* context) const;

private:
    // Appends the entries of one index file, in the order read; -1 when there is no such file.
    int LoadIndexFile(int pack, std::vector<IndexEntry*>* entries);
    int ReadEntry(char** out, const IndexEntry* entry);
    int ReadLooseFile(char** out, const char* name);

    IndexEntry* root;
    uint32_t key;
};

// Writes entries: appends files to a pack.
class TarnwispPack : public TarnwispBase {
public:
    TarnwispPack();
    ~TarnwispPack() override;

    // Appends the file at sourcePath as entry name to pack number pack; 0, or -1 when rejected or
    // when a file cannot be read or written (nothing is then left in the index).
    int AppendFile(const char* sourcePath, const char* name, int pack, uint32_t key);
    // AppendFile with the part of sourcePath after its last '\' or '/' as the name.
    int AppendFileByName(const char* sourcePath, int pack, uint32_t key);

private:
    int WriteEntry(FILE* source, int data, uint32_t offset, uint32_t key, uint32_t* size, uint32_t* check);
};
