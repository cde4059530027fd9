/*
 * Writes small image and text files for graphics tests, and reads back what the code under test
 * leaves on disk: its log and its saved frames. EnterScratchDirectory comes first, since the log,
 * the snapshot and relative paths resolve against the working directory. ClearLog then marks a
 * position in report.html, and ReadLog and LogFrom return what was logged after it. The mark is
 * file-level state, so the latest ClearLog counts for later reads.
 */
#include "GraphicsTestSupport.h"

#include "fakes/LogFile.h"
#include "graphics/CHJKDxDraw.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace graphics_test {

namespace {

// Byte offset in report.html where ReadLog starts; it stays 0, the whole file, until ClearLog
// moves it.
size_t logStart = 0;

// Returns the text between the two markers, searching from `from`. `end` is set just past the
// closing marker on success and left untouched on failure, so a caller can chain searches.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t from,
                    size_t* end)
{
    size_t start = text.find(open, from);
    if (start == std::string::npos)
        return std::string();
    start += open.size();
    size_t stop = text.find(close, start);
    if (stop == std::string::npos)
        return std::string();
    *end = stop + close.size();
    return text.substr(start, stop - start);
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = v & 0xFF;
    out[at + 1] = v >> 8;
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    // Low byte first, as BMP fields require: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        out[at + i] = v >> (8 * i) & 0xFF;
}

// Builds a zero-filled buffer with a 14-byte file header and a 40-byte info header, hence the 54.
// The palette and pixels are left for the caller to fill. Fields not set here stay zero, which for
// compression means plain uncompressed data.
std::vector<uint8_t> BmpHeaders(int width, int height, int bitCount, size_t paletteBytes, size_t pixelBytes)
{
    std::vector<uint8_t> out(54 + paletteBytes + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 2, static_cast<uint32_t>(out.size()));
    PutU32(out, 10, static_cast<uint32_t>(54 + paletteBytes));
    PutU32(out, 14, 40);
    PutU32(out, 18, static_cast<uint32_t>(width));
    // A positive height means rows are stored bottom-up, so the writers flip y.
    PutU32(out, 22, static_cast<uint32_t>(height));
    PutU16(out, 26, 1);
    PutU16(out, 28, static_cast<uint16_t>(bitCount));
    PutU32(out, 34, static_cast<uint32_t>(pixelBytes));
    return out;
}

void WriteBytes(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path, "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

}  // namespace

void EnterScratchDirectory(const char* name)
{
    std::string dir = std::string(name) + ".run";
    mkdir(dir.c_str(), 0755);
    if (chdir(dir.c_str()) != 0)
        perror("chdir");
    // Must follow chdir so that report.html is created inside the scratch directory.
    CHJKDebugOut().CreateLog();
    ClearLog();
}

namespace {

// Entries from byte `at` of the log's text on, as "head|message" (or the text without a bar).
std::vector<std::string> EntriesFrom(const std::string& text, size_t at)
{
    std::vector<std::string> lines;
    while (true) {
        size_t entryEnd = text.find("<br />", at);
        if (entryEnd == std::string::npos)
            break;
        std::string entry = text.substr(at, entryEnd - at);
        at = entryEnd + 6;
        size_t end = 0;
        // Two-part entries carry a head and a message in separate spans; the second search resumes
        // at `end`, after the head.
        if (entry.find("class=\"sec1\"") != std::string::npos) {
            std::string head = Between(entry, "<span class=\"sec1\">", "</span>", 0, &end);
            std::string message = Between(entry, "<span class=\"sec2\">", "</span>", end, &end);
            lines.push_back(head + "|" + message);
        } else {
            // Other entries yield the text from the first tag's end to the last closing span, so
            // nested spans stay in the result. An entry without such a pair is skipped.
            size_t open = entry.find("\">");
            size_t close = entry.rfind("</span>");
            if (open != std::string::npos && close != std::string::npos && close > open)
                lines.push_back(entry.substr(open + 2, close - open - 2));
        }
    }
    return lines;
}

// The entry written last before ClearLog: its repeats, counted before ClearLog, are written after it.
std::string entryBeforeStart;

}  // namespace

void ClearLog()
{
    std::string text = ReadWholeFile("report.html");
    logStart = text.size();
    // The trailer is rewritten by every entry; entries start where it starts.
    logStart = logStart >= 16 ? logStart - 16 : 0;
    std::vector<std::string> before = EntriesFrom(text, 0);
    entryBeforeStart = before.empty() ? std::string() : before.back();
}

std::vector<std::string> ReadLog()
{
    std::vector<std::string> lines = EntriesFrom(ReadWholeFile("report.html"), logStart);
    // Drops a late repeat count for the earlier entry: if that was "A|b", a first line starting
    // "A|b (repeated " is removed.
    if (!lines.empty() && !entryBeforeStart.empty() && lines[0].rfind(entryBeforeStart + " (repeated ", 0) == 0)
        lines.erase(lines.begin());
    return lines;
}

// Returns the log from the first line exactly equal to `first`, including it, or an empty list if
// none matches.
std::vector<std::string> LogFrom(const std::string& first)
{
    std::vector<std::string> lines = ReadLog();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == first)
            return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
    }
    return {};
}

void WriteBmp24(const char* path, int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> out = BmpHeaders(width, height, 24, 0, row * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            size_t at = 54 + static_cast<size_t>(height - 1 - y) * row + static_cast<size_t>(x) * 3;
            // Stored blue, green, red: 0x112233 becomes 33 22 11, and the top byte is dropped.
            out[at] = c & 0xFF;
            out[at + 1] = c >> 8 & 0xFF;
            out[at + 2] = c >> 16 & 0xFF;
        }
    }
    WriteBytes(path, out);
}

void WriteBmp8(const char* path, int width, int height, const std::function<uint8_t(int, int)>& index,
               const uint32_t palette[256])
{
    size_t row = (static_cast<size_t>(width) + 3) / 4 * 4;
    std::vector<uint8_t> out = BmpHeaders(width, height, 8, 1024, row * height);
    PutU32(out, 46, 256);
    // Palette entries take 4 bytes each, 1024 in total, so pixels start at 1078. The mask keeps
    // the fourth, reserved byte zero.
    for (int i = 0; i < 256; ++i)
        PutU32(out, 54 + 4 * static_cast<size_t>(i), palette[i] & 0x00FFFFFF);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out[54 + 1024 + static_cast<size_t>(height - 1 - y) * row + x] = index(x, y);
    }
    WriteBytes(path, out);
}

// Unlike the BMP writers, this keeps the top byte of each pixel as alpha.
void WritePng(const char* path, int width, int height, const std::function<uint32_t(int, int)>& pixel)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch)[x] = pixel(x, y);
    }
    IMG_SavePNG(surface, path);
    SDL_FreeSurface(surface);
}

void WriteText(const char* path, const char* text)
{
    FILE* file = fopen(path, "wb");
    fputs(text, file);
    fclose(file);
}

std::vector<uint8_t> ReadFileBytes(const char* path)
{
    std::string text = ReadWholeFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The right and bottom edges are exclusive: 0, 0, 2, 3 examines 6 pixels. The top byte of `rgb` is
// ignored.
int Picture::Count(uint32_t rgb, int x0, int y0, int x1, int y1) const
{
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            count += At(x, y) == (rgb & 0x00FFFFFF) ? 1 : 0;
    }
    return count;
}

Picture ReadBmp(const char* path)
{
    Picture picture;
    SDL_Surface* loaded = SDL_LoadBMP(path);
    if (!loaded)
        return picture;
    // One common format lets callers compare pixels the same way whatever the file's bit depth.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    picture.width = argb->w;
    picture.height = argb->h;
    picture.pixels.resize(static_cast<size_t>(argb->w) * argb->h);
    // Copied row by row because a surface's pitch may exceed width * 4, while `pixels` is tightly
    // packed.
    for (int y = 0; y < argb->h; ++y)
        memcpy(&picture.pixels[static_cast<size_t>(y) * argb->w], static_cast<uint8_t*>(argb->pixels) + y * argb->pitch,
               static_cast<size_t>(argb->w) * 4);
    SDL_FreeSurface(argb);
    return picture;
}

// Goes through snapshot.bmp in the working directory, which each call reuses.
Picture Snapshot(CHJKDxDraw& draw)
{
    draw.SaveBackBuffer("snapshot.bmp");
    return ReadBmp("snapshot.bmp");
}

}  // namespace graphics_test
