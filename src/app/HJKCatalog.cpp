// Reader of GNU gettext's compiled catalogs (.mo). The file is a header of 32-bit words (magic number,
// revision, string count, offsets of the original and translation tables), two tables of (length,
// offset) pairs and the strings themselves. Catalogs are data files like any other, so every count and
// offset is checked against the file's size before it is used.
#include "app/HJKCatalog.h"

#include "app/HJKFile.h"
#include "app/HJKText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const uint32_t kMagic = 0x950412DE;
const uint32_t kMagicSwapped = 0xDE120495;
const size_t kHeaderSize = 28;
const size_t kMaxFileSize = 16u << 20;  // far above any catalog of the game

uint32_t Swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

class MoFile {
public:
    MoFile(const unsigned char* bytes, size_t size, bool swapped) : bytes(bytes), size(size), swapped(swapped) {}

    bool Word(size_t offset, uint32_t* value) const
    {
        if (offset > size || size - offset < 4)
            return false;
        uint32_t v;
        memcpy(&v, bytes + offset, 4);
        *value = swapped ? Swap32(v) : v;
        return true;
    }

    // String number index of the table at tableOffset; only the part before the first 0 byte counts,
    // which for plural entries is the singular form.
    bool String(uint32_t tableOffset, uint32_t index, std::string* text) const
    {
        uint32_t length, offset;
        size_t slot = static_cast<size_t>(tableOffset) + static_cast<size_t>(index) * 8;
        if (!Word(slot, &length) || !Word(slot + 4, &offset))
            return false;
        if (offset > size || size - offset < static_cast<size_t>(length) + 1 || bytes[offset + length] != 0)
            return false;
        const char* start = reinterpret_cast<const char*>(bytes + offset);
        text->assign(start, strnlen(start, length));
        return true;
    }

private:
    const unsigned char* bytes;
    size_t size;
    bool swapped;
};

}  // namespace

int HJKCatalog::Load(const char* path)
{
    entries.clear();
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return -1;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaxFileSize)
        bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    if (bytes.size() > kMaxFileSize)
        return -1;
    return LoadBytes(bytes.data(), bytes.size());
}

int HJKCatalog::LoadBytes(const unsigned char* bytes, size_t size)
{
    entries.clear();
    if (!bytes || size < kHeaderSize)
        return -1;
    uint32_t magic;
    memcpy(&magic, bytes, 4);
    if (magic != kMagic && magic != kMagicSwapped)
        return -1;
    MoFile mo(bytes, size, magic == kMagicSwapped);
    uint32_t revision, count, originals, translations;
    mo.Word(4, &revision);
    mo.Word(8, &count);
    mo.Word(12, &originals);
    mo.Word(16, &translations);
    if ((revision >> 16) > 1 || count > size / 8)
        return -1;

    std::vector<Entry> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string original, translation;
        if (!mo.String(originals, i, &original) || !mo.String(translations, i, &translation))
            return -1;
        // The entry with the empty original is the catalog's own header, not a text.
        if (original.empty() || translation.empty())
            continue;
        read.push_back({HJKUtf8ToShiftJis(original.c_str()), HJKUtf8ToShiftJis(translation.c_str())});
    }
    std::sort(read.begin(), read.end(), [](const Entry& a, const Entry& b) { return a.original < b.original; });
    entries.swap(read);
    return 0;
}

const char* HJKCatalog::Find(const char* text) const
{
    if (!text)
        return nullptr;
    auto it = std::lower_bound(entries.begin(), entries.end(), text,
                               [](const Entry& e, const char* key) { return strcmp(e.original.c_str(), key) < 0; });
    if (it == entries.end() || it->original != text)
        return nullptr;
    return it->translation.c_str();
}
