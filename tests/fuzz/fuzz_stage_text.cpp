// The stage compiler's text form: compiled, and a compiled map written back as text.
#include "content/StageText.h"

#include <cstdio>

static int32_t rows[MAP_ROWS][MAP_COLUMNS];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    FILE* sink = fopen("/dev/null", "wb");
    if (in && sink) {
        StageMapHeader header = {};
        if (CompileStageText(in, "fuzz.txt", sink, &header, rows) == 0)
            WriteStageText(sink, header, rows);
    }
    if (in)
        fclose(in);
    if (sink)
        fclose(sink);
    return 0;
}
