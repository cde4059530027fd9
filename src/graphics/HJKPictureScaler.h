#pragma once

// Scales the picture into the window's pixels in one pass. Sharp scaling is the picture enlarged by a
// whole factor with nearest texels and then filtered linearly to the window's size; the scaler gives
// that picture directly from the picture's own pixels: each window pixel's filter taps in the
// enlarged picture, taken as the linear filter of SDL's software stretch takes them (16.16 steps
// from the first pixel's centre, weights in 1/128), land on picture pixels, so each channel comes out
// as the two passes give it. A whole factor is the special case of every tap on one pixel.

#include <cstdint>
#include <vector>

class CHJKPictureScaler {
public:
    // For a width x height picture enlarged factor times (1: filtered as it is), shown in
    // outWidth x outHeight pixels. The tables are made again only when an argument changes.
    void Prepare(int width, int height, int factor, int outWidth, int outHeight);
    // picture: the picture's 32-bit pixels, pitch pixels a row; out likewise, outPitch pixels a row.
    void Scale(const uint32_t* picture, int pitch, uint32_t* out, int outPitch);

private:
    // One output column or row: picture pixels a and b and the weight of b in 1/128.
    struct Tap {
        int a, b;
        uint32_t weight;
    };
    static void MakeTaps(int size, int factor, int outSize, std::vector<Tap>& taps);

    int width = 0, height = 0, factor = 0, outWidth = 0, outHeight = 0;
    std::vector<Tap> columns, rows;
    // One row of the picture blended between two rows: red and blue, alpha and green, each channel
    // times 128 in a 32-bit lane.
    std::vector<uint64_t> blendRB, blendAG;
};
