// hjkpack: builds the numbered pack files the texture loader reads, and reads them back.
//
//   hjkpack [-C dir] add [-b | -n name] <pack> <key> <file>...
//   hjkpack [-C dir] list
//   hjkpack [-C dir] extract <key> <name> <outfile | ->
//   hjkpack [-C dir] verify <key>
//
// The pack files live in the working directory (or dir). By default an entry is named by the file's
// path as given, with '/' written as '\', which is how the game spells its data paths
// ("data\image\img00.bmp"); -b names it by the bare file name, -n by the given name.

#include "archive/Tarnwisp.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* programName = "hjkpack";

// The usage on `out`, returning `status`: standard output and 0 when asked for, else standard error and 2.
int Usage(FILE* out = stderr, int status = 2)
{
    fprintf(out,
            "usage: %s [-C dir] add [-b | -n name] <pack> <key> <file>...\n"
            "       %s [-C dir] list\n"
            "       %s [-C dir] extract <key> <name> <outfile | ->\n"
            "       %s [-C dir] verify <key>\n"
            "       %s --help\n",
            programName, programName, programName, programName, programName);
    return status;
}

bool ParseNumber(const char* text, unsigned long max, unsigned long* value)
{
    if (!text || !*text || *text == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long parsed = strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || parsed > max)
        return false;
    *value = parsed;
    return true;
}

bool ParseKey(const char* text, uint32_t* key)
{
    unsigned long value = 0;
    if (!ParseNumber(text, 0xFFFFFFFFul, &value)) {
        fprintf(stderr, "hjkpack: bad key %s (a number up to 0xFFFFFFFF)\n", text);
        return false;
    }
    *key = static_cast<uint32_t>(value);
    return true;
}

std::string GamePath(const char* path)
{
    std::string name = path;
    // "./data/x.bmp" is the game's "data\x.bmp".
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    for (char& c : name) {
        if (c == '/')
            c = '\\';
    }
    return name;
}

int Add(int argc, char** argv)
{
    bool bareNames = false;
    const char* givenName = nullptr;
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (strcmp(argv[i], "-b") == 0)
            bareNames = true;
        else if (strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            givenName = argv[++i];
        else
            return Usage();
    }
    unsigned long pack = 0;
    uint32_t key = 0;
    if (argc - i < 3 || (bareNames && givenName) || (givenName && argc - i != 3))
        return Usage();
    if (!ParseNumber(argv[i], TarnwispBase::MAX_PACK, &pack)) {
        fprintf(stderr, "hjkpack: bad pack number %s (0 to %d)\n", argv[i], TarnwispBase::MAX_PACK);
        return 2;
    }
    if (!ParseKey(argv[i + 1], &key))
        return 2;
    TarnwispPack writer;
    int failures = 0;
    for (int f = i + 2; f < argc; ++f) {
        std::string name = givenName ? givenName : GamePath(argv[f]);
        int result = bareNames ? writer.AppendFileByName(argv[f], static_cast<int>(pack), key)
                               : writer.AppendFile(argv[f], name.c_str(), static_cast<int>(pack), key);
        if (result != 0) {
            fprintf(stderr, "hjkpack: cannot add %s\n", argv[f]);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

void CollectEntry(const IndexEntry* entry, void* context)
{
    static_cast<std::vector<IndexEntry>*>(context)->push_back(*entry);
}

std::vector<IndexEntry> Entries(const TarnwispOpen& reader)
{
    std::vector<IndexEntry> entries;
    reader.ForEachEntry(CollectEntry, &entries);
    return entries;
}

int List()
{
    TarnwispOpen reader;
    printf("pack  offset      size        check       name\n");
    for (const IndexEntry& entry : Entries(reader)) {
        printf("%04d  0x%08X  %-10u  0x%08X  %s\n", static_cast<int>(entry.pack), static_cast<unsigned>(entry.offset),
               static_cast<unsigned>(entry.size), static_cast<unsigned>(entry.check), entry.name);
    }
    return 0;
}

int Extract(int argc, char** argv)
{
    uint32_t key = 0;
    if (argc != 3)
        return Usage();
    if (!ParseKey(argv[0], &key))
        return 2;
    TarnwispOpen reader;
    // Only packed entries: the reader would otherwise hand back a loose file of that name.
    if (!reader.Find(argv[1])) {
        fprintf(stderr, "hjkpack: %s is not in the packs\n", argv[1]);
        return 1;
    }
    reader.SetKey(key);
    char* bytes = nullptr;
    int size = reader.ReadFile(&bytes, argv[1]);
    if (size < 0) {
        fprintf(stderr, "hjkpack: %s does not pass its check (wrong key or damaged pack)\n", argv[1]);
        return 1;
    }
    bool toStdout = strcmp(argv[2], "-") == 0;
    FILE* out = toStdout ? stdout : fopen(argv[2], "wb");
    bool written = out && fwrite(bytes, 1, static_cast<size_t>(size), out) == static_cast<size_t>(size);
    if (out && !toStdout)
        written = fclose(out) == 0 && written;
    free(bytes);
    if (!written) {
        fprintf(stderr, "hjkpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int Verify(int argc, char** argv)
{
    uint32_t key = 0;
    if (argc != 1)
        return Usage();
    if (!ParseKey(argv[0], &key))
        return 2;
    TarnwispOpen reader;
    reader.SetKey(key);
    int count = 0;
    int failed = 0;
    for (const IndexEntry& entry : Entries(reader)) {
        char* bytes = nullptr;
        ++count;
        if (reader.ReadFile(&bytes, entry.name) < 0) {
            printf("FAILED  %s\n", entry.name);
            ++failed;
        }
        free(bytes);
    }
    printf("%d entries, %d failed\n", count, failed);
    return failed ? 1 : 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0) {
        const char* slash = strrchr(argv[0], '/');
        programName = slash ? slash + 1 : argv[0];
    }
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
        return Usage(stdout, 0);
    int arg = 1;
    if (arg + 1 < argc && strcmp(argv[arg], "-C") == 0) {
        if (chdir(argv[arg + 1]) != 0) {
            fprintf(stderr, "%s: cannot enter %s\n", programName, argv[arg + 1]);
            return 2;
        }
        arg += 2;
    }
    if (arg >= argc)
        return Usage();
    const char* command = argv[arg];
    int restCount = argc - arg - 1;
    char** rest = argv + arg + 1;
    if (strcmp(command, "add") == 0)
        return Add(restCount, rest);
    if (strcmp(command, "list") == 0)
        return restCount == 0 ? List() : Usage();
    if (strcmp(command, "extract") == 0)
        return Extract(restCount, rest);
    if (strcmp(command, "verify") == 0)
        return Verify(restCount, rest);
    return Usage();
}
