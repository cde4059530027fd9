// The one-pass picture scaler of the present (see HJKPictureScaler.h).

#include "graphics/HJKPictureScaler.h"

#include <algorithm>
#include <cstring>

namespace {

const int kOne = 128;  // weights in 1/128, as SDL's linear stretch has them

// a and b weighted wa and wb (wa + wb = 128) in each channel, two channels a multiply.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb)
{
    const uint32_t rb = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 7 & 0xFF00FFu;
    const uint32_t ag = ((a >> 8 & 0xFF00FFu) * wa + (b >> 8 & 0xFF00FFu) * wb) >> 7 & 0xFF00FFu;
    return rb | ag << 8;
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
    for (std::vector<uint32_t>& row : scaledRows)
        row.resize(static_cast<size_t>(outWidth));
}

// Picture row source scaled to the output's width, kept in one of two rows: the other one, which
// holds row keep, stays.
const uint32_t* CHJKPictureScaler::ScaledRow(const uint32_t* picture, int pitch, int source, int keep)
{
    for (int i = 0; i < 2; ++i) {
        if (scaledSource[i] == source)
            return scaledRows[i].data();
    }
    const int slot = scaledSource[0] == keep ? 1 : 0;
    const uint32_t* in = picture + static_cast<size_t>(source) * pitch;
    uint32_t* out = scaledRows[slot].data();
    for (int x = 0; x < outWidth; ++x) {
        const Tap& column = columns[static_cast<size_t>(x)];
        out[x] =
            column.weight == 0 ? in[column.a] : Blend(in[column.a], in[column.b], kOne - column.weight, column.weight);
    }
    scaledSource[slot] = source;
    return out;
}

// Rows first, then columns, each blend truncated: the exact filter's value or one less, a channel.
void CHJKPictureScaler::Scale(const uint32_t* picture, int pitch, uint32_t* out, int outPitch)
{
    scaledSource[0] = scaledSource[1] = -1;
    for (int y = 0; y < outHeight; ++y, out += outPitch) {
        const Tap& row = rows[static_cast<size_t>(y)];
        const uint32_t* top = ScaledRow(picture, pitch, row.a, row.b);
        if (row.weight == 0) {
            std::memcpy(out, top, static_cast<size_t>(outWidth) * 4);
            continue;
        }
        // Channel by channel, which the compiler turns into vector code.
        const auto* upper = reinterpret_cast<const uint8_t*>(top);
        const auto* lower = reinterpret_cast<const uint8_t*>(ScaledRow(picture, pitch, row.b, row.a));
        auto* bytes = reinterpret_cast<uint8_t*>(out);
        // Sums of at most 255 x 128: 16-bit lanes.
        const uint16_t wb = static_cast<uint16_t>(row.weight), wa = static_cast<uint16_t>(kOne - wb);
        const int count = outWidth * 4;  // a local: the bytes written could be this object's
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint16_t>(upper[i] * wa + lower[i] * wb) >> 7);
    }
}
