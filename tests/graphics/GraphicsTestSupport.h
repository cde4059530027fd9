#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHJKDxDraw;

namespace graphics_test {

// Runs the test binary in a fresh folder of its own, so that binaries running side by side do not
// share report.html or fixtures. Recreates the log.
void EnterScratchDirectory(const char* name);

// The log entries written since the last ClearLog, as "head|message" (or the text without a bar).
std::vector<std::string> ReadLog();
void ClearLog();
// The entries from the first one equal to first onwards (empty when it is not there).
std::vector<std::string> LogFrom(const std::string& first);

// Fixtures. pixel(x, y) gives 0xAARRGGBB.
void WriteBmp24(const char* path, int width, int height, const std::function<uint32_t(int, int)>& pixel);
void WriteBmp8(const char* path, int width, int height, const std::function<uint8_t(int, int)>& index,
               const uint32_t palette[256]);
void WritePng(const char* path, int width, int height, const std::function<uint32_t(int, int)>& pixel);
void WriteText(const char* path, const char* text);
std::vector<uint8_t> ReadFileBytes(const char* path);

// A picture read back from a BMP file written by the module.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF; }
    // Pixels of colour (RGB) inside [x0, x1) x [y0, y1).
    int Count(uint32_t rgb, int x0, int y0, int x1, int y1) const;
};
Picture ReadBmp(const char* path);
// The back buffer as it is now.
Picture Snapshot(CHJKDxDraw& draw);

}  // namespace graphics_test
