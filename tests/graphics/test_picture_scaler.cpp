// The present's one-pass scaler against the two passes it replaces: the picture enlarged by a whole
// factor with nearest pixels, then filtered linearly to the window's size by SDL's software stretch.
#include "graphics/HJKPictureScaler.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// The deleter travels with the pointer, so a surface is freed at the end of its case even when an
// ASSERT leaves the test early.
SurfacePtr MakeSurface(int width, int height)
{
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
}

// The pitch counts bytes and may include padding, so the row step in pixels is pitch / 4, not the
// width.
uint32_t At(const SDL_Surface* s, int x, int y)
{
    return static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + x];
}

// Picture size, whole factor of the first pass, and final size. With 640 x 480, factor 2 and 1024
// x 768, the reference goes through 1280 x 960 before it is filtered down.
struct ScaleCase {
    int width, height, factor, outWidth, outHeight;
};

TEST(PictureScaler, OnePassGivesTheTwoPassPictureWithinOneStepPerChannel)
{
    const ScaleCase cases[] = {
        {640, 480, 2, 1024, 768},  // full screen at 1024 x 768, sharp
        {640, 480, 2, 800, 600},  {640, 480, 3, 1366, 1024}, {640, 480, 4, 1920, 1440},
        {64, 48, 2, 100, 75},     {61, 47, 3, 150, 110},     {64, 48, 1, 100, 70},  // filtered as it is
        {64, 48, 2, 128, 96},     {64, 48, 3, 192, 144},  // whole factors: each pixel repeated
        {640, 480, 2, 1280, 960}, {2, 2, 2, 3, 3},
    };
    // A fixed seed keeps the noise the same from run to run, so a failing pixel can be found
    // again.
    std::srand(7);
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " times " << c.factor << " into "
                                        << c.outWidth << " x " << c.outHeight);
        SurfacePtr picture = MakeSurface(c.width, c.height);
        // Noise, and flat areas with sharp edges, where rounding of the filter shows.
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint32_t noise = static_cast<uint32_t>(std::rand()) << 8 ^ static_cast<uint32_t>(std::rand());
                // Blocks of 5 x 3 pixels hold noise where x / 5 + y / 3 is a multiple of 4; the
                // rest is stripes 7 pixels wide. At y = 0, x = 2 is noise, x = 7 is white and x =
                // 14 is dark. Alpha is full everywhere.
                static_cast<uint32_t*>(picture->pixels)[static_cast<size_t>(y) * (picture->pitch / 4) + x] =
                    (x / 5 + y / 3) % 4 == 0 ? 0xFF000000u | noise
                                             : ((x / 7) % 2 ? 0xFFFFFFFFu : 0xFF000000u | 0x102030u);
            }
        }
        SurfacePtr enlarged = MakeSurface(c.width * c.factor, c.height * c.factor);
        ASSERT_EQ(0, SDL_SoftStretch(picture.get(), nullptr, enlarged.get(), nullptr));
        SurfacePtr expected = MakeSurface(c.outWidth, c.outHeight);
        // At equal sizes nothing is left to filter. All pixels are opaque, so this blit is a plain
        // copy even with alpha blending on.
        if (c.outWidth == enlarged->w && c.outHeight == enlarged->h)
            ASSERT_EQ(0, SDL_BlitSurface(enlarged.get(), nullptr, expected.get(), nullptr));
        else
            ASSERT_EQ(0, SDL_SoftStretchLinear(enlarged.get(), nullptr, expected.get(), nullptr));

        CHJKPictureScaler scaler;
        // Prepare fixes the sizes that Scale then works with, so it has to come first. Scale takes
        // its row steps in pixels, hence pitch / 4 for the picture and the bare width for the
        // unpadded output.
        scaler.Prepare(c.width, c.height, c.factor, c.outWidth, c.outHeight);
        std::vector<uint32_t> out(static_cast<size_t>(c.outWidth) * c.outHeight);
        scaler.Scale(static_cast<const uint32_t*>(picture->pixels), picture->pitch / 4, out.data(), c.outWidth);
        int worst = 0, wrong = 0;
        for (int y = 0; y < c.outHeight; ++y) {
            for (int x = 0; x < c.outWidth; ++x) {
                const uint32_t got = out[static_cast<size_t>(y) * c.outWidth + x], want = At(expected.get(), x, y);
                // Shifts 0, 8 and 16 compare blue, green and red; alpha is left out.
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d =
                        std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF));
                    worst = std::max(worst, d);
                    // Only the first bad channel of a case is reported, to keep the output short;
                    // the check on worst after the loops still covers them all.
                    if (d > 1 && ++wrong == 1)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
