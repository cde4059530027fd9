// "stage.dat" through the map reader, and a refused or read map back through the writer.
#include "content/StageFile.h"

#include <cstdio>

static int32_t rows[MAP_ROWS][MAP_COLUMNS];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    StageMapHeader header = {};
    int result = ReadStageMap(file, &header, rows);
    fclose(file);
    if (result == 0) {
        FILE* out = fopen("/dev/null", "wb");
        if (out) {
            WriteStageMap(out, header, rows);
            fclose(out);
        }
    }
    return 0;
}
