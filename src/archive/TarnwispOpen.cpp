// Reading an entry out of a pack archive: finding it in the index and unscrambling its data.

#include "app/HJKFile.h"
#include "archive/Tarnwisp.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
uint32_t GetU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads a name up to and including its 0 byte; -1 when the file ends first or the name is longer
// than the format allows.
int ReadName(FILE* file, char* name, size_t capacity)
{
    for (size_t n = 0; n < capacity; ++n) {
        int c = fgetc(file);
        if (c == EOF)
            return -1;
        name[n] = static_cast<char>(c);
        if (c == 0)
            return 0;
    }
    return -1;
}

IndexEntry* NewEntry(const char* name, uint32_t offset, uint32_t size, uint32_t check, int pack)
{
    size_t length = strlen(name);
    IndexEntry* entry = new IndexEntry;
    entry->offset = offset;
    entry->size = size;
    entry->check = check;
    entry->name = new char[length + 1];
    memcpy(entry->name, name, length + 1);
    entry->pack = pack;
    entry->left = nullptr;
    entry->right = nullptr;
    return entry;
}

void DeleteEntry(IndexEntry* entry)
{
    delete[] entry->name;
    delete entry;
}

// The entries [first, last) of a list sorted by name as a tree of the least depth.
IndexEntry* BalancedTree(IndexEntry* const* first, IndexEntry* const* last)
{
    if (first == last)
        return nullptr;
    IndexEntry* const* middle = first + (last - first) / 2;
    (*middle)->left = BalancedTree(first, middle);
    (*middle)->right = BalancedTree(middle + 1, last);
    return *middle;
}
}  // namespace

TarnwispOpen::TarnwispOpen() : root(NewEntry("", 0xFFFFFFFFu, 0xFFFFFFFFu, 0, -1)), key(0)
{
    // Index files are numbered without gaps: the first missing one ends the list.
    std::vector<IndexEntry*> entries;
    for (int pack = 0; pack <= MAX_PACK; ++pack) {
        if (LoadIndexFile(pack, &entries) != 0)
            break;
    }
    // Built once, balanced: inserted one by one, names that come sorted (as a pack tool writes them)
    // would make the tree a list, and loading quadratic. Of equal names the last read wins.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const IndexEntry* a, const IndexEntry* b) { return strcmp(a->name, b->name) < 0; });
    std::vector<IndexEntry*> kept;
    kept.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && strcmp(entries[i]->name, entries[i + 1]->name) == 0)
            DeleteEntry(entries[i]);
        else
            kept.push_back(entries[i]);
    }
    // Every name sorts after the sentinel's empty one.
    root->right = BalancedTree(kept.data(), kept.data() + kept.size());
}

TarnwispOpen::~TarnwispOpen()
{
    std::vector<IndexEntry*> pending(1, root);
    while (!pending.empty()) {
        IndexEntry* entry = pending.back();
        pending.pop_back();
        if (entry->left)
            pending.push_back(entry->left);
        if (entry->right)
            pending.push_back(entry->right);
        DeleteEntry(entry);
    }
}

int TarnwispOpen::LoadIndexFile(int pack, std::vector<IndexEntry*>* entries)
{
    char path[64];
    if (PackFileName(path, sizeof path, pack, "ind") != 0)
        return -1;
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return -1;
    uint8_t head[RECORD_HEAD];
    char name[MAX_NAME + 1];
    while (fread(head, 1, sizeof head, file) == sizeof head) {
        if (ReadName(file, name, sizeof name) != 0)
            break;
        // The empty name belongs to the sentinel and can never be looked up.
        if (name[0] != '\0')
            entries->push_back(NewEntry(name, GetU32(head), GetU32(head + 4), GetU32(head + 8), pack));
    }
    fclose(file);
    return 0;
}

IndexEntry* TarnwispOpen::Find(const char* name)
{
    if (!name || name[0] == '\0')
        return nullptr;
    IndexEntry* node = root;
    while (node) {
        int order = strcmp(name, node->name);
        if (order == 0)
            return node;
        node = order < 0 ? node->left : node->right;
    }
    return nullptr;
}

void TarnwispOpen::ForEachEntry(void (*visit)(const IndexEntry* entry, void* context), void* context) const
{
    std::vector<const IndexEntry*> pending;
    const IndexEntry* node = root->right;
    while (node || !pending.empty()) {
        while (node) {
            pending.push_back(node);
            node = node->left;
        }
        node = pending.back();
        pending.pop_back();
        visit(node, context);
        node = node->right;
    }
}

int TarnwispOpen::FileSize(const char* path)
{
    if (!path)
        return -1;
    FILE* file = HJKOpenFile(path, "r+b");
    if (!file)
        return -1;
    int64_t size = SeekEnd(file);
    fclose(file);
    return (size < 0 || size > INT_MAX) ? -1 : static_cast<int>(size);
}

void TarnwispOpen::SetKey(uint32_t newKey)
{
    key = newKey;
}

int TarnwispOpen::ReadFile(char** out, const char* name)
{
    if (!out || *out || !name)
        return -1;
    const IndexEntry* entry = Find(name);
    return entry ? ReadEntry(out, entry) : ReadLooseFile(out, name);
}

int TarnwispOpen::ReadEntry(char** out, const IndexEntry* entry)
{
    char path[64];
    if (entry->size > INT_MAX || PackFileName(path, sizeof path, entry->pack, "dat") != 0)
        return -1;
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return -1;
    // An entry must lie inside its data file: checked before anything is allocated for it, so a
    // damaged or hostile index cannot ask for gigabytes.
    int64_t end = SeekEnd(file);
    if (end < 0 || entry->offset > end || entry->size > end - entry->offset ||
        fseeko(file, static_cast<off_t>(entry->offset), SEEK_SET) != 0) {
        fclose(file);
        return -1;
    }
    uint8_t* buffer = static_cast<uint8_t*>(malloc(entry->size ? entry->size : 1));
    if (!buffer) {
        fclose(file);
        return -1;
    }
    size_t got = fread(buffer, 1, entry->size, file);
    fclose(file);
    uint32_t check = BeginEntry(entry->offset, key);
    ApplyKeystream(buffer, got);
    check = Crc32(check, buffer, got);
    if (got != entry->size || check != entry->check) {
        free(buffer);
        return -1;
    }
    *out = reinterpret_cast<char*>(buffer);
    return static_cast<int>(entry->size);
}

int TarnwispOpen::ReadLooseFile(char** out, const char* name)
{
    int size = FileSize(name);
    if (size < 0)
        return -1;
    FILE* file = HJKOpenFile(name, "r+b");
    if (!file)
        return -1;
    char* buffer = static_cast<char*>(malloc(size ? static_cast<size_t>(size) : 1));
    if (!buffer) {
        fclose(file);
        return -1;
    }
    // At most the measured size: a file that grew since cannot overrun the buffer.
    size_t got = fread(buffer, 1, static_cast<size_t>(size), file);
    fclose(file);
    *out = buffer;
    return static_cast<int>(got);
}
