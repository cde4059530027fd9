// icongen: writes the program's built-in icon (the window icon) as a PNG of any size, for the
// desktop's icon theme. Sizes that are not a multiple of the icon's own average the source pixels
// each target pixel covers, so 16 and 48 stay clean.
//
//     icongen SIZE out.png
#include "game/GameIcon.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Area-weighted average of the source pixels under target pixel (x, y), with premultiplied alpha
// so that transparent pixels lend no colour to the edges.
uint32_t Sample(const uint32_t* source, int x, int y, int size)
{
    double scale = static_cast<double>(GAME_ICON_SIZE) / size;
    double x0 = x * scale, x1 = (x + 1) * scale, y0 = y * scale, y1 = (y + 1) * scale;
    double sum[4] = {};
    double area = 0.0;
    for (int sy = static_cast<int>(y0); sy < GAME_ICON_SIZE && sy < y1; ++sy) {
        double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < GAME_ICON_SIZE && sx < x1; ++sx) {
            double w = (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)) * h;
            uint32_t p = source[sy * GAME_ICON_SIZE + sx];
            double a = (p >> 24) / 255.0;
            sum[0] += w * a * ((p >> 16) & 0xFF);
            sum[1] += w * a * ((p >> 8) & 0xFF);
            sum[2] += w * a * (p & 0xFF);
            sum[3] += w * a;
            area += w;
        }
    }
    if (area <= 0.0 || sum[3] <= 0.0)
        return 0;
    auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
    uint32_t alpha = channel(255.0 * sum[3] / area);
    return (alpha << 24) | (channel(sum[0] / sum[3]) << 16) | (channel(sum[1] / sum[3]) << 8) |
           channel(sum[2] / sum[3]);
}

}  // namespace

int main(int argc, char** argv)
{
    int size = argc == 3 ? atoi(argv[1]) : 0;
    if (size < 1 || size > 1024) {
        fprintf(stderr, "usage: icongen SIZE out.png   (SIZE 1..1024)\n");
        return 2;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y) * size + x] = Sample(GameIconPixels(), x, y, size);
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface || IMG_SavePNG(surface, argv[2]) != 0) {
        fprintf(stderr, "icongen: cannot write %s: %s\n", argv[2], SDL_GetError());
        SDL_FreeSurface(surface);
        return 1;
    }
    SDL_FreeSurface(surface);
    return 0;
}
