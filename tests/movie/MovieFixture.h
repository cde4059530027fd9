#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A small movie written with libavcodec's encoders for the tests.
struct TestMovie {
    std::string path;
    std::string videoCodec = "ffv1";  // empty: no video
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    int frameCount = 10;
    int keyFrameInterval = 12;
    std::function<uint32_t(int frame, int x, int y)> colour;  // 0xRRGGBB
    std::string audioCodec;                                   // empty: no sound
    int audioRate = 22050;
    double audioSeconds = 0.0;
    std::function<int16_t(int64_t sample)> sound;  // the same on both channels
};

// Writes the movie (container from the file name's extension); 0 or -1.
int WriteTestMovie(const TestMovie& movie);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempFolder();
