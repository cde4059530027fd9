// BMP and PNG files through the draw module's loaders (file, memory and pack forms' memory path),
// then drawn: header readers, size checks, the decoders and the colour key.
#include "FuzzSupport.h"
#include "graphics/CHJKDxDraw.h"

#include <cstdlib>

static CHJKDxDraw* draw;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    draw = new CHJKDxDraw;
    if (!draw->Initialize(nullptr) || !draw->SecondInitialize())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The name decides the loader; the first byte of a PNG signature makes it a .png.
    const char* name = size > 0 && data[0] == 137 ? "fuzz.png" : "fuzz.bmp";
    FuzzWriteFile(name, data, size);
    draw->BeginFrame();
    for (uint32_t key : {0xFFFFFFu, 0xFF000000u}) {
        if (draw->CreateTexture(1, name, key) == 0)
            draw->Renderer2d->CopyRender(1, 0, 0, 0, 0, 64, 64, 0);
    }
    // The memory form trusts the image's own size field: give it a copy at least that long.
    if (size >= 6 && data[0] == 'B' && data[1] == 'M') {
        uint32_t field = data[2] | data[3] << 8 | data[4] << 16 | static_cast<uint32_t>(data[5]) << 24;
        if (field <= size)
            draw->CreateTextureFromMemory(2, data, 0xFFFFFF);
    }
    draw->EndFrame();
    return 0;
}
