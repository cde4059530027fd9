// Content hashes of stage folders.
#include "stages/StageHash.h"

#include "stages/StageFiles.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Folds stage files into one 64-bit value, byte by byte with xor then multiply, so order matters.
// StageFolderHash takes the played kinds in table order, StageFolderFullHash every name in the
// folder, sorted. Both go through AddFile, and one refused file abandons the hash with the
// caller's value left untouched.
struct Fnv {
    uint64_t value = 1469598103934665603ull;

    void Bytes(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    void Number(int64_t n) { Bytes(&n, sizeof n); }
    void Text(const std::string& text)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
        // "bc" hash differently.
        Number(static_cast<int64_t>(text.size()));
        Bytes(text.data(), text.size());
    }
};

// Adds the file `name` of `folder`; a missing one as -1. 0, or -1 when it is no readable stage file.
int AddFile(Fnv& fnv, const std::string& folder, const std::string& name, std::string* problem)
{
    std::string bytes;
    StageReadResult result = ReadStageFile(folder + "/" + name, StageFileKindOf(name).limit, &bytes, problem);
    if (result == STAGE_READ_REFUSED)
        return -1;
    // A missing file adds -1 after its name, which differs from the length 0 of an empty file.
    fnv.Text(name);
    if (result == STAGE_READ_MISSING)
        fnv.Number(-1);
    else
        fnv.Text(bytes);
    return 0;
}

}  // namespace

int ListStageFolder(const std::string& folder, std::string* problem, std::vector<std::string>* names)
{
    names->clear();
    DIR* directory = opendir(folder.c_str());
    if (!directory) {
        *problem = folder + ": " + strerror(errno);
        return -1;
    }
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // A folder of thousands of entries is no stage; stop before the list grows without bound.
        if (names->size() >= STAGE_MAX_FILES) {
            // Reached at the 65th entry; names still holds the first 64.
            closedir(directory);
            *problem = folder + ": more than " + std::to_string(STAGE_MAX_FILES) + " entries";
            return -1;
        }
        names->push_back(name);
    }
    closedir(directory);
    // readdir promises no order, and the hash depends on it.
    std::sort(names->begin(), names->end());
    return 0;
}

int StageFolderHash(const std::string& folder, uint64_t* hash, std::string* problem)
{
    Fnv fnv;
    // Stops before the last entry, whose name is null. An absent played file still counts, so
    // adding it later changes the hash.
    for (int i = 0; i + 1 < stageFileKindCount; ++i) {
        if (stageFileKinds[i].played && AddFile(fnv, folder, stageFileKinds[i].name, problem) != 0)
            return -1;
    }
    *hash = fnv.value;
    return 0;
}

int StageFolderFullHash(const std::string& folder, uint64_t* hash, std::string* problem)
{
    std::vector<std::string> names;
    if (ListStageFolder(folder, problem, &names) != 0)
        return -1;
    Fnv fnv;
    // A subfolder is refused as no regular file, which fails the whole hash.
    for (const std::string& name : names) {
        if (AddFile(fnv, folder, name, problem) != 0)
            return -1;
    }
    *hash = fnv.value;
    return 0;
}
