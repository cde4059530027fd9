// Pack archives: the input's first two bytes give the length of the index part; the index goes to
// "pack0000.ind", the rest to "pack0000.dat"; every entry the index names is then read.
#include "FuzzSupport.h"
#include "archive/Tarnwisp.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    return 0;
}

static void CollectName(const IndexEntry* entry, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(entry->name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t indexSize = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    FuzzWriteFile("pack0000.ind", data + 2, indexSize);
    FuzzWriteFile("pack0000.dat", data + 2 + indexSize, size - 2 - indexSize);
    TarnwispOpen reader;
    reader.SetKey(size > 8 ? data[size - 1] * 0x01010101u : 0);
    std::vector<std::string> names;
    reader.ForEachEntry(CollectName, &names);
    for (const std::string& name : names) {
        char* out = nullptr;
        if (reader.ReadFile(&out, name.c_str()) >= 0)
            free(out);
    }
    char* out = nullptr;
    if (reader.ReadFile(&out, "data\\image\\img00.bmp") >= 0)
        free(out);
    return 0;
}
