#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture as 32-bit ARGB values, rows top to bottom.
struct HJKImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Image filters as SetLoadFilter numbers them: none keeps the picture unscaled in the top-left corner,
// point samples the nearest pixel, linear and the smoother ones interpolate.
enum HJKLoadFilter : uint32_t {
    HJK_FILTER_NONE = 1,
    HJK_FILTER_POINT = 2,
    HJK_FILTER_LINEAR = 3,
};

// Smallest of 2, 4, ..., 8192 not below n; larger values unchanged.
int HJKPowerOfTwo(int n);

// Whether an image of the size its header claims may be decoded: both sides 1 to maxSide (at most
// HJK_IMAGE_MAX_SIDE), and no more pixels than a file of fileBytes can encode at the best ratio of the
// formats read (deflate's 1032:1 over 1-bit pixels). Checked before any decoder or allocation sees
// the header, so a crafted header cannot ask for gigabytes.
enum { HJK_IMAGE_MAX_SIDE = 8192 };
bool HJKImageSizeAllowed(int64_t width, int64_t height, uint64_t fileBytes, int maxSide);

// PNG (through libpng) or BMP and any other format SDL_image reads, from a file or from memory.
// 0 decoded, -1 not an image, truncated, or not enough memory.
int HJKDecodeImageFile(const char* path, HJKImage& image);
int HJKDecodeImageMemory(const void* data, size_t size, HJKImage& image);

// Every pixel equal to key (alpha included) becomes transparent black; key 0 keys nothing.
void HJKApplyColourKey(HJKImage& image, uint32_t key);

// source scaled into a width x height picture with filter. -1 when memory runs out.
int HJKScaleImage(const HJKImage& source, int width, int height, uint32_t filter, HJKImage& scaled);

// Windows BMP file: 32-bit with alpha, or 24-bit. 0 written, -1 not.
int HJKWriteBmp(const char* path, int width, int height, const uint32_t* argb, bool withAlpha);

// An opaque 8-bit RGB PNG file of the picture (alpha dropped) in `file`; -1 when libpng fails.
int HJKEncodePng(int width, int height, const uint32_t* argb, std::vector<uint8_t>& file);
