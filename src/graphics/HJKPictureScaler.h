#pragma once

// Scales the picture into the window's pixels in one pass. Sharp scaling is the picture enlarged by a
// whole factor with nearest texels and then filtered linearly to the window's size; the scaler gives
// that picture directly from the picture's own pixels: each window pixel's filter taps in the
// enlarged picture, taken as the linear filter of SDL's software stretch takes them (16.16 steps
// from the first pixel's centre, weights in 1/128), land on picture pixels, so each channel comes out
// as the two passes give it, or one less where the filter's exact value has a fraction (each picture
// row is scaled once a frame, and the rows are then blended). A whole factor is the special case of
// every tap on one pixel, exact.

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
    const uint32_t* ScaledRow(const uint32_t* picture, int pitch, int source, int keep);

    int width = 0, height = 0, factor = 0, outWidth = 0, outHeight = 0;
    std::vector<Tap> columns, rows;
    // Two picture rows scaled to the output's width, and which rows they are (-1: none).
    std::vector<uint32_t> scaledRows[2];
    int scaledSource[2] = {-1, -1};
};
