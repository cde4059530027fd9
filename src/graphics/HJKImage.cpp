#include "graphics/HJKImage.h"

#include "app/HJKFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

int CopySurface(SDL_Surface* decoded, HJKImage& image)
{
    if (!decoded)
        return -1;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb)
        return -1;
    int result = 0;
    try {
        image.pixels.resize(static_cast<size_t>(argb->w) * argb->h);
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    if (result == 0) {
        image.width = argb->w;
        image.height = argb->h;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y)
            memcpy(&image.pixels[static_cast<size_t>(y) * argb->w], static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch, static_cast<size_t>(argb->w) * 4);
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return result;
}

uint32_t Lerp(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = static_cast<float>(a >> shift & 0xFF);
        float cb = static_cast<float>(b >> shift & 0xFF);
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

uint32_t Bilinear(const HJKImage& s, float fx, float fy)
{
    fx = fx < 0 ? 0 : fx;
    fy = fy < 0 ? 0 : fy;
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    x0 = x0 < s.width - 1 ? x0 : s.width - 1;
    y0 = y0 < s.height - 1 ? y0 : s.height - 1;
    int x1 = x0 + 1 < s.width ? x0 + 1 : x0;
    int y1 = y0 + 1 < s.height ? y0 + 1 : y0;
    const uint32_t* row0 = &s.pixels[static_cast<size_t>(y0) * s.width];
    const uint32_t* row1 = &s.pixels[static_cast<size_t>(y1) * s.width];
    float tx = fx - x0, ty = fy - y0;
    return Lerp(Lerp(row0[x0], row0[x1], tx), Lerp(row1[x0], row1[x1], tx), ty);
}

}  // namespace

int HJKPowerOfTwo(int n)
{
    for (int p = 2; p <= 8192; p *= 2) {
        if (p >= n)
            return p;
    }
    return n;
}

bool HJKImageSizeAllowed(int64_t width, int64_t height, uint64_t fileBytes, int maxSide)
{
    int64_t side = maxSide > 0 && maxSide < HJK_IMAGE_MAX_SIDE ? maxSide : HJK_IMAGE_MAX_SIDE;
    if (width < 1 || height < 1 || width > side || height > side)
        return false;
    return static_cast<uint64_t>(width * height) <= fileBytes * 8 * 1032;
}

int HJKDecodeImageFile(const char* path, HJKImage& image)
{
    SDL_RWops* file = SDL_RWFromFile(HJKHostPath(path).c_str(), "rb");
    if (!file)
        return -1;
    return CopySurface(IMG_Load_RW(file, 1), image);
}

int HJKDecodeImageMemory(const void* data, size_t size, HJKImage& image)
{
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return -1;
    SDL_RWops* memory = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!memory)
        return -1;
    return CopySurface(IMG_Load_RW(memory, 1), image);
}

void HJKApplyColourKey(HJKImage& image, uint32_t key)
{
    if (key == 0)
        return;
    for (uint32_t& pixel : image.pixels) {
        if (pixel == key)
            pixel = 0;
    }
}

int HJKScaleImage(const HJKImage& source, int width, int height, uint32_t filter, HJKImage& scaled)
{
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return -1;
    try {
        scaled.pixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    scaled.width = width;
    scaled.height = height;
    if (filter == HJK_FILTER_NONE) {
        int w = source.width < width ? source.width : width;
        int h = source.height < height ? source.height : height;
        for (int y = 0; y < h; ++y)
            memcpy(&scaled.pixels[static_cast<size_t>(y) * width], &source.pixels[static_cast<size_t>(y) * source.width], static_cast<size_t>(w) * 4);
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* out = &scaled.pixels[static_cast<size_t>(y) * width];
        if (filter == HJK_FILTER_POINT) {
            // The source pixel under the centre of each target pixel.
            int sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * source.height / (2 * static_cast<int64_t>(height)));
            const uint32_t* in = &source.pixels[static_cast<size_t>(sy) * source.width];
            for (int x = 0; x < width; ++x)
                out[x] = in[(2 * static_cast<int64_t>(x) + 1) * source.width / (2 * static_cast<int64_t>(width))];
        } else {
            float fy = (y + 0.5f) * source.height / height - 0.5f;
            for (int x = 0; x < width; ++x)
                out[x] = Bilinear(source, (x + 0.5f) * source.width / width - 0.5f, fy);
        }
    }
    return 0;
}

int HJKWriteBmp(const char* path, int width, int height, const uint32_t* argb, bool withAlpha)
{
    if (!path || !argb || width <= 0 || height <= 0)
        return -1;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                              withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    if (!surface)
        return -1;
    SDL_Surface* written = withAlpha ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR24, 0);
    int result = written ? SDL_SaveBMP(written, HJKHostPath(path).c_str()) : -1;
    if (written && written != surface)
        SDL_FreeSurface(written);
    SDL_FreeSurface(surface);
    return result == 0 ? 0 : -1;
}
