// BMP header and pixel reader, from a file or from memory, used for the sizes and the colour key of a
// loaded texture.

#include "graphics/CBmp.h"

#include "app/HJKFile.h"
#include "graphics/HJKImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Copies the first 54 bytes of a BMP into two header arrays and works out sizes, offsets and row
// lengths from them on demand, so both loaders must get through ReadHeaders before anything else
// has meaning. They then fill the palette, for depths other than 24 bits, and one malloc'd block
// of pixel rows that the object owns. GetPixel looks colours up in that block, bounded by
// dataSize, the bytes really held. The PNG functions stand apart: they keep no state and need just
// the first 24 bytes.
uint32_t ReadU32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// PNG stores its numbers high byte first, unlike BMP: 0, 0, 1, 44 gives 300.
uint32_t ReadU32BigEndian(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

const uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The caller must supply at least 24 bytes. The signature takes 8, the first chunk's length and
// type 8 more, which puts the width at 16 and the height at 20. Either pointer may be null when
// that side is not wanted.
int PngSizeFromHeader(const uint8_t* head, int* width, int* height)
{
    if (memcmp(head, kPngSignature, 8) != 0)
        return 2;
    if (width)
        *width = static_cast<int>(ReadU32BigEndian(head + 16));
    if (height)
        *height = static_cast<int>(ReadU32BigEndian(head + 20));
    return 0;
}

}  // namespace

CBmp::~CBmp()
{
    FreePixels();
}

void CBmp::FreePixels()
{
    free(pixels);
    pixels = nullptr;
    dataSize = 0;
}

int CBmp::GetBitCount() const
{
    return ReadU16(infoHeader + 14);
}

uint32_t CBmp::GetFileSize() const
{
    return ReadU32(fileHeader + 2);
}

// No length is passed, so a non-null image must hold at least the six bytes up to the end of the
// size field.
uint32_t CBmp::ImageSizeField(const void* image)
{
    const uint8_t* p = static_cast<const uint8_t*>(image);
    if (!p || p[0] != 'B' || p[1] != 'M')
        return 0;
    return ReadU32(p + 2);
}

// file: the first size bytes of the file (at least the 54 header bytes).
int CBmp::ReadHeaders(const uint8_t* file, size_t size)
{
    if (size < 54 || file[0] != 'B' || file[1] != 'M')
        return 2;
    memcpy(fileHeader, file, sizeof fileHeader);
    memcpy(infoHeader, file + 14, sizeof infoHeader);
    width = static_cast<int32_t>(ReadU32(infoHeader + 4));
    height = static_cast<int32_t>(ReadU32(infoHeader + 8));
    // One-byte pixels are stored in rows padded to 4 bytes, so a width of 5 gives 8. The sum is
    // made in 64 bits because a width near the int32_t limit would overflow.
    rowPixels = static_cast<int32_t>((static_cast<int64_t>(width) + 3) / 4 * 4);
    paletteEntries = GetBitCount() * 32;
    return 0;
}

// Where the pixel rows begin: the file header says so, which also holds for the longer info headers
// and for palettes of fewer than 256 entries.
uint32_t CBmp::PixelOffset() const
{
    // An offset inside the 54 header bytes is raised to 54, so header bytes are not taken for
    // pixels.
    uint32_t offset = ReadU32(fileHeader + 10);
    return offset < 54 ? 54 : offset;
}

size_t CBmp::RowBytes() const
{
    int64_t w = width < 0 ? 0 : width;
    // Three bytes a pixel, padded to 4: a width of 5 takes 15 bytes and is stored as 16.
    if (GetBitCount() == 24)
        return static_cast<size_t>((w * 3 + 3) / 4 * 4);
    return static_cast<size_t>(rowPixels < 0 ? 0 : rowPixels);
}

bool CBmp::SizeIsSane(int maxSide) const
{
    if (!HJKImageSizeAllowed(width, Rows(), storedBytes, maxSide))
        return false;
    uint32_t compression = ReadU32(infoHeader + 16);
    if (compression != 0 && compression != 3)
        return true;  // run-length data: only the ratio bound holds
    // Counted in bits, so that it holds for depths below 8 too: 5 pixels of 4 bits are 20 bits,
    // which round up to 4 bytes.
    uint64_t rowBytes = (static_cast<uint64_t>(width) * GetBitCount() + 31) / 32 * 4;
    return PixelOffset() + rowBytes * static_cast<uint64_t>(Rows()) <= storedBytes;
}

int CBmp::LoadBmp(const char* path, bool readPixels)
{
    FILE* file = HJKOpenFile(path, "rb");
    if (!file) {
        Log(HJK_LOG_INFO, "CBmp::LoadBmp bmpfile %s open error", path);
        return 1;
    }
    // A file whose length cannot be found counts as 0 bytes; its headers are still read, but no
    // pixels.
    off_t end = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : 0;
    storedBytes = end > 0 ? static_cast<uint64_t>(end) : 0;
    rewind(file);
    uint8_t head[54];
    size_t got = fread(head, 1, sizeof head, file);
    int result = ReadHeaders(head, got);
    if (result == 0 && readPixels) {
        FreePixels();
        if (GetBitCount() != 24) {
            // The palette array holds 256 entries; deeper images carry no palette to fill it.
            int entries = paletteEntries < 256 ? paletteEntries : 256;
            memset(palette, 0, sizeof palette);
            // The header read left the file at byte 54, where the palette is taken from, so no
            // seek may come between.
            size_t read = fread(palette, 4, static_cast<size_t>(entries), file);
            (void)read;
        }
        uint32_t offset = PixelOffset();
        // A size field larger than the file reads what is there, and allocates no more.
        int64_t wanted = static_cast<int64_t>(std::min<uint64_t>(GetFileSize(), storedBytes)) - offset;
        if (wanted > 0 && fseek(file, offset, SEEK_SET) == 0) {
            pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(wanted)));
            if (pixels)
                dataSize = static_cast<int32_t>(fread(pixels, 1, static_cast<size_t>(wanted), file));
        }
    }
    fclose(file);
    return result;
}

int CBmp::LoadBmpFromMemory(const void* image, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(image);
    if (!p)
        return 2;
    // A refused image returns before any member changes, so an earlier picture stays usable.
    int result = ReadHeaders(p, size);
    if (result != 0)
        return result;
    storedBytes = size;
    FreePixels();
    if (GetBitCount() != 24) {
        size_t entries = static_cast<size_t>(paletteEntries < 256 ? paletteEntries : 256);
        // Cannot wrap below zero, since ReadHeaders has refused sizes under 54. An image of 74
        // bytes has room for 5 entries; the rest stay zero.
        size_t available = (size - 54) / 4;
        memset(palette, 0, sizeof palette);
        memcpy(palette, p + 54, 4 * (entries < available ? entries : available));
    }
    size_t offset = PixelOffset();
    if (offset < size) {
        size_t count = size - offset;
        pixels = static_cast<uint8_t*>(malloc(count));
        if (pixels) {
            memcpy(pixels, p + offset, count);
            dataSize = static_cast<int32_t>(count);
        }
    }
    return 0;
}

uint32_t CBmp::GetPixel(int x, int y) const
{
    if (!pixels || x < 0 || y < 0 || x >= width || y >= Rows())
        return 0xFFFFFFFF;
    // Rows are stored bottom-up unless the height is negative.
    size_t row = static_cast<size_t>(height < 0 ? y : height - 1 - y);
    size_t at = row * RowBytes() + static_cast<size_t>(x) * (GetBitCount() == 24 ? 3 : 1);
    if (GetBitCount() == 24) {
        // A truncated file leaves fewer bytes than its headers promise, so the position is checked
        // against what was read.
        if (at + 3 > static_cast<size_t>(dataSize))
            return 0xFFFFFFFF;
        return 0xFF000000u | pixels[at + 2] << 16 | pixels[at + 1] << 8 | pixels[at];
    }
    if (at + 1 > static_cast<size_t>(dataSize))
        return 0xFFFFFFFF;
    // A byte index cannot leave the 256 entries; each is stored blue, green, red.
    const uint8_t* entry = palette[pixels[at]];
    return 0xFF000000u | entry[2] << 16 | entry[1] << 8 | entry[0];
}

int ReadPngSize(const char* path, int* width, int* height)
{
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return 1;
    uint8_t head[25];
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    if (got < 24)
        return 1;
    return PngSizeFromHeader(head, width, height);
}

int ReadPngSizeFromMemory(const void* data, size_t size, int* width, int* height)
{
    if (!data || size < 24)
        return 1;
    return PngSizeFromHeader(static_cast<const uint8_t*>(data), width, height);
}
