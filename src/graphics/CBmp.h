#pragma once

#include "app/HJKDebugOut.h"

#include <cstddef>
#include <cstdint>

// Reader of a BMP file's headers and pixel data, enough to sample the colour of one pixel (the
// loaders take the colour key from the top-left pixel).
class CBmp : public CHJKBase {
public:
    CBmp() = default;
    CBmp(const CBmp&) = delete;
    CBmp& operator=(const CBmp&) = delete;
    ~CBmp() override;

    // 0 read, 1 the file cannot be opened, 2 not a BMP file.
    int LoadBmp(const char* path, bool readPixels);
    // A whole BMP file image of size bytes (the file header's size field when the caller has no other).
    int LoadBmpFromMemory(const void* image, size_t size);
    // The file header's size field of a BMP file image; 0 when it does not begin with "BM".
    static uint32_t ImageSizeField(const void* image);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetBitCount() const;
    uint32_t GetFileSize() const;
    // Whether the headers describe a picture worth decoding: sides within maxSide and the sanity
    // limit, and, for uncompressed data, all its rows within the file (see HJKImageSizeAllowed).
    bool SizeIsSane(int maxSide) const;
    // 0xFF000000 | red << 16 | green << 8 | blue of image pixel (x, y), y from the top;
    // 0xFFFFFFFF without pixel data or outside it.
    uint32_t GetPixel(int x, int y) const;
    // Drops the pixel data (GetPixel then gives 0xFFFFFFFF), once what was wanted of it is taken.
    void FreePixels();

private:
    int ReadHeaders(const uint8_t* file, size_t size);
    size_t RowBytes() const;
    int64_t Rows() const { return height < 0 ? -static_cast<int64_t>(height) : height; }
    uint32_t PixelOffset() const;

    uint8_t infoHeader[40] = {};
    uint8_t palette[256][4] = {};
    uint8_t fileHeader[14] = {};
    int32_t width = 0;
    int32_t rowPixels = 0;
    int32_t height = 0;
    int32_t dataSize = 0;
    uint8_t* pixels = nullptr;
    int32_t paletteEntries = 0;
    uint64_t storedBytes = 0;  // bytes of the file or memory image the headers came from
};

// Size fields of a PNG file's header chunk: 0 read, 1 cannot be opened or shorter than 24 bytes,
// 2 not a PNG signature.
int ReadPngSize(const char* path, int* width, int* height);
int ReadPngSizeFromMemory(const void* data, size_t size, int* width, int* height);
