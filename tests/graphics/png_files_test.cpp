// PNG files of every colour type and bit depth, with and without a transparent colour (tRNS), plain
// and interlaced, through the draw module's loader. The files are written here byte by byte (zlib for
// the compressed stream) and the expected ARGB values follow the PNG standard's rules, so neither side
// leans on the decoder under test.
#include "DrawModuleFixture.h"

#include <zlib.h>

#include <string>
#include <vector>

using graphics_test::DrawModuleTest;
using graphics_test::Picture;

namespace {

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngCase {
    int colourType;
    int depth;
    bool transparent;  // with a tRNS chunk
    bool interlaced;   // Adam7
};

const int kWidth = 13, kHeight = 9;  // odd sizes: partial bytes at low depths, empty interlace passes

int Channels(int colourType)
{
    switch (colourType) {
    case kRgb:
        return 3;
    case kGreyAlpha:
        return 2;
    case kRgba:
        return 4;
    default:
        return 1;
    }
}

// The raw sample of channel c at (x, y), spread over the whole range of the depth.
uint32_t Sample(const PngCase& c, int x, int y, int channel)
{
    uint32_t mixed = (static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y) * 104729u +
                      static_cast<uint32_t>(channel) * 7717u + 12345u) *
                     2654435761u;
    return (mixed >> 8) & ((1u << c.depth) - 1);
}

// Palette entry i: three distinct colours per index.
uint32_t PaletteColour(int i)
{
    return static_cast<uint32_t>((i * 37 + 11) & 0xFF) << 16 | static_cast<uint32_t>((i * 91 + 7) & 0xFF) << 8 |
           static_cast<uint32_t>((255 - i * 53) & 0xFF);
}
// tRNS of a palette image: alpha values for the entries up to that of pixel (1, 1), which is clear;
// the entries after them stay opaque.
uint32_t PaletteAlphaCount(const PngCase& c)
{
    return Sample(c, 1, 1, 0) + 1;
}
uint32_t PaletteAlpha(const PngCase& c, uint32_t index)
{
    return index + 1 == PaletteAlphaCount(c) ? 0 : (index * 77 + 128) & 0xFF;
}

// The sample scaled to 8 bits: low depths exactly (v * 255 / (2^depth - 1)), 16 bits rounded.
uint32_t To8(uint32_t v, int depth)
{
    if (depth == 16)
        return (v * 255 + 32767) / 65535;
    return v * 255 / ((1u << depth) - 1);
}

uint32_t Expected(const PngCase& c, int x, int y)
{
    auto s = [&](int channel) { return Sample(c, x, y, channel); };
    switch (c.colourType) {
    case kGrey: {
        uint32_t grey = To8(s(0), c.depth);
        bool clear = c.transparent && s(0) == Sample(c, 1, 1, 0);
        return (clear ? 0u : 0xFF000000u) | grey * 0x010101u;
    }
    case kRgb: {
        bool clear =
            c.transparent && s(0) == Sample(c, 1, 1, 0) && s(1) == Sample(c, 1, 1, 1) && s(2) == Sample(c, 1, 1, 2);
        return (clear ? 0u : 0xFF000000u) | To8(s(0), c.depth) << 16 | To8(s(1), c.depth) << 8 | To8(s(2), c.depth);
    }
    case kPalette: {
        uint32_t index = s(0);
        uint32_t alpha = c.transparent && index < PaletteAlphaCount(c) ? PaletteAlpha(c, index) : 0xFF;
        return alpha << 24 | PaletteColour(static_cast<int>(index));
    }
    case kGreyAlpha:
        return To8(s(1), c.depth) << 24 | To8(s(0), c.depth) * 0x010101u;
    default:
        return To8(s(3), c.depth) << 24 | To8(s(0), c.depth) << 16 | To8(s(1), c.depth) << 8 | To8(s(2), c.depth);
    }
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& file, const char* type, const std::vector<uint8_t>& data)
{
    Put32(file, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    Put32(file, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Scanlines (filter type 0) of the pixels x0, x0 + dx, ... by y0, y0 + dy, ...; nothing for an empty pass.
void PutScanlines(std::vector<uint8_t>& raw, const PngCase& c, int x0, int y0, int dx, int dy)
{
    if (x0 >= kWidth || y0 >= kHeight)
        return;
    for (int y = y0; y < kHeight; y += dy) {
        raw.push_back(0);
        uint32_t bits = 0;
        int count = 0;
        for (int x = x0; x < kWidth; x += dx) {
            for (int channel = 0; channel < Channels(c.colourType); ++channel) {
                bits = bits << c.depth | Sample(c, x, y, channel);
                count += c.depth;
                while (count >= 8) {
                    raw.push_back(static_cast<uint8_t>(bits >> (count - 8)));
                    count -= 8;
                }
            }
        }
        if (count > 0)
            raw.push_back(static_cast<uint8_t>(bits << (8 - count)));
    }
}

std::vector<uint8_t> MakePng(const PngCase& c)
{
    std::vector<uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> header;
    Put32(header, kWidth);
    Put32(header, kHeight);
    header.insert(header.end(), {static_cast<uint8_t>(c.depth), static_cast<uint8_t>(c.colourType), 0, 0,
                                 static_cast<uint8_t>(c.interlaced)});
    PutChunk(file, "IHDR", header);
    if (c.colourType == kPalette) {
        std::vector<uint8_t> palette;
        for (int i = 0; i < (1 << c.depth); ++i) {
            uint32_t rgb = PaletteColour(i);
            palette.insert(palette.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                           static_cast<uint8_t>(rgb)});
        }
        PutChunk(file, "PLTE", palette);
    }
    if (c.transparent) {
        std::vector<uint8_t> trns;
        if (c.colourType == kPalette) {
            for (uint32_t i = 0; i < PaletteAlphaCount(c); ++i)
                trns.push_back(static_cast<uint8_t>(PaletteAlpha(c, i)));
        } else {
            // The colour of pixel (1, 1), as 16-bit values whatever the depth.
            for (int channel = 0; channel < Channels(c.colourType); ++channel)
                trns.insert(trns.end(), {static_cast<uint8_t>(Sample(c, 1, 1, channel) >> 8),
                                         static_cast<uint8_t>(Sample(c, 1, 1, channel))});
        }
        PutChunk(file, "tRNS", trns);
    }
    std::vector<uint8_t> raw;
    if (c.interlaced) {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : passes)
            PutScanlines(raw, c, pass[0], pass[1], pass[2], pass[3]);
    } else {
        PutScanlines(raw, c, 0, 0, 1, 1);
    }
    std::vector<uint8_t> compressed(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(compressed.size());
    compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    compressed.resize(size);
    PutChunk(file, "IDAT", compressed);
    PutChunk(file, "IEND", {});
    return file;
}

class PngScratch : public testing::Environment {
public:
    void SetUp() override { graphics_test::EnterScratchDirectory("png_files"); }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new PngScratch);

class PngFiles : public DrawModuleTest {};

TEST_F(PngFiles, EveryColourTypeAndDepthGivesTheStandardsArgb)
{
    std::vector<PngCase> cases;
    const std::vector<int> depths[] = {{1, 2, 4, 8, 16}, {}, {8, 16}, {1, 2, 4, 8}, {8, 16}, {}, {8, 16}};
    for (int type : {kGrey, kRgb, kPalette, kGreyAlpha, kRgba}) {
        for (int depth : depths[type]) {
            for (bool interlaced : {false, true}) {
                cases.push_back({type, depth, false, interlaced});
                // A transparent colour belongs to the types without an alpha channel.
                if (type == kGrey || type == kRgb || type == kPalette)
                    cases.push_back({type, depth, true, interlaced});
            }
        }
    }
    for (const PngCase& c : cases) {
        std::string name = "type" + std::to_string(c.colourType) + "_depth" + std::to_string(c.depth) +
                           (c.transparent ? "_trns" : "") + (c.interlaced ? "_adam7" : "") + ".png";
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = MakePng(c);
        FILE* file = fopen(name.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);

        ASSERT_EQ(0, draw->CreateTexture(1, name.c_str(), 0));
        int w = 0, h = 0;
        draw->GetTextureSize(1, &w, &h);
        ASSERT_EQ(kWidth, w);
        ASSERT_EQ(kHeight, h);
        ASSERT_EQ(0, draw->SaveTexture(1, "dump.bmp"));
        Picture picture = graphics_test::ReadBmp("dump.bmp");
        ASSERT_EQ(kWidth, picture.width);
        int wrong = 0, transparent = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint32_t got = picture.pixels[static_cast<size_t>(y) * kWidth + x], expected = Expected(c, x, y);
                transparent += expected >> 24 == 0;
                if (got != expected && ++wrong == 1)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << expected;
            }
        }
        EXPECT_EQ(0, wrong);
        // The fixture means what it says: a transparent colour that occurs in the picture.
        if (c.transparent) {
            EXPECT_GT(transparent, 0);
        }
    }
}

}  // namespace
