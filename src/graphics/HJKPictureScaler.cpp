// The one-pass picture scaler of the present (see HJKPictureScaler.h).

#include "graphics/HJKPictureScaler.h"

#include <algorithm>

namespace {

const int kOne = 128;  // weights in 1/128, as SDL's linear stretch has them

// Two channels of a pixel (bits 0..7 and 16..23) in two 32-bit lanes.
uint64_t Lanes(uint32_t pixel)
{
    return (pixel & 0xFFu) | static_cast<uint64_t>(pixel >> 16 & 0xFFu) << 32;
}

uint32_t FromLanes(uint64_t lanes)
{
    return static_cast<uint32_t>(lanes & 0xFFu) | static_cast<uint32_t>(lanes >> 32 & 0xFFu) << 16;
}

}  // namespace

void CHJKPictureScaler::MakeTaps(int size, int factor, int outSize, std::vector<Tap>& taps)
{
    const int64_t enlarged = static_cast<int64_t>(size) * factor;
    // The step and the first position as SDL's stretch computes them: half a step, rounded, from the
    // start, less half a source pixel.
    const int64_t step = (enlarged << 16) / outSize;
    int64_t position = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
    taps.resize(static_cast<size_t>(outSize));
    for (Tap& tap : taps) {
        int64_t index = 0;
        uint32_t weight = 0;
        if (position >= 0) {
            index = position >> 16;
            weight = static_cast<uint32_t>(position >> 9) & (kOne - 1);
            if (index > enlarged - 2) {
                index = std::max<int64_t>(enlarged - 2, 0);
                weight = enlarged > 1 ? kOne : 0;
            }
        }
        tap.a = static_cast<int>(index / factor);
        tap.b = static_cast<int>(std::min(index + 1, enlarged - 1) / factor);
        tap.weight = tap.a == tap.b ? 0 : weight;
        if (tap.weight == kOne) {
            tap.a = tap.b;
            tap.weight = 0;
        }
        position += step;
    }
}

void CHJKPictureScaler::Prepare(int w, int h, int f, int ow, int oh)
{
    if (w == width && h == height && f == factor && ow == outWidth && oh == outHeight)
        return;
    width = w, height = h, factor = std::max(f, 1), outWidth = ow, outHeight = oh;
    MakeTaps(width, factor, outWidth, columns);
    MakeTaps(height, factor, outHeight, rows);
    blendRB.resize(static_cast<size_t>(width));
    blendAG.resize(static_cast<size_t>(width));
}

void CHJKPictureScaler::Scale(const uint32_t* picture, int pitch, uint32_t* out, int outPitch)
{
    for (int y = 0; y < outHeight; ++y, out += outPitch) {
        const Tap& row = rows[static_cast<size_t>(y)];
        const uint32_t* top = picture + static_cast<size_t>(row.a) * pitch;
        if (row.weight == 0) {
            // One picture row: a pixel, or two blended, each channel exact in 1/128.
            for (int x = 0; x < outWidth; ++x) {
                const Tap& column = columns[static_cast<size_t>(x)];
                const uint32_t a = top[column.a];
                if (column.weight == 0) {
                    out[x] = a;
                    continue;
                }
                const uint32_t b = top[column.b], wb = column.weight, wa = kOne - wb;
                const uint32_t rb = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 7 & 0xFF00FFu;
                const uint32_t ag = ((a >> 8 & 0xFF00FFu) * wa + (b >> 8 & 0xFF00FFu) * wb) >> 7 & 0xFF00FFu;
                out[x] = rb | ag << 8;
            }
            continue;
        }
        // Two picture rows: blended vertically first, each channel times 128 (as SDL's does).
        const uint32_t* bottom = picture + static_cast<size_t>(row.b) * pitch;
        const uint64_t hb = row.weight, ha = kOne - hb;
        for (int x = 0; x < width; ++x) {
            blendRB[static_cast<size_t>(x)] = Lanes(top[x]) * ha + Lanes(bottom[x]) * hb;
            blendAG[static_cast<size_t>(x)] = Lanes(top[x] >> 8) * ha + Lanes(bottom[x] >> 8) * hb;
        }
        for (int x = 0; x < outWidth; ++x) {
            const Tap& column = columns[static_cast<size_t>(x)];
            const uint64_t wb = column.weight, wa = kOne - wb;
            const uint64_t rb =
                (blendRB[static_cast<size_t>(column.a)] * wa + blendRB[static_cast<size_t>(column.b)] * wb) >> 14;
            const uint64_t ag =
                (blendAG[static_cast<size_t>(column.a)] * wa + blendAG[static_cast<size_t>(column.b)] * wb) >> 14;
            out[x] = FromLanes(rb) | FromLanes(ag) << 8;
        }
    }
}
