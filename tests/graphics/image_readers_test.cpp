// BMP and PNG header readers, power-of-two sizes, scaling and the BMP writer.
#include "GraphicsTestSupport.h"
#include "graphics/CBmp.h"
#include "graphics/HJKImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Checks the picture readers, the scaler and the BMP writer against pictures the tests make
// themselves, so each expected value follows from the generator or pixel list beside it. Several
// damaged files start as a whole one, read back as bytes, altered or cut at a known offset and
// written again. The environment enters a scratch directory first, which lets the tests use bare
// file names.
class ReaderScratch : public testing::Environment {
public:
    void SetUp() override { graphics_test::EnterScratchDirectory("image_readers"); }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new ReaderScratch);

// Writes only the first count bytes, which is how a file is cut short. count must not exceed
// bytes.size(), as fwrite reads that far into the buffer.
void WriteBytes(const char* path, const std::vector<uint8_t>& bytes, size_t count)
{
    FILE* file = fopen(path, "wb");
    fwrite(bytes.data(), 1, count, file);
    fclose(file);
}

TEST(ImageReaders, PowerOfTwo)
{
    // Each pair is an input and its expected result: 2 is the least result, even for 1 and -5,
    // exact powers stay, and 9000 is held at 8192 where the next power would be 16384.
    const int cases[][2] = {{1, 2},     {2, 2},      {3, 4},       {32, 32},     {33, 64}, {100, 128},
                            {300, 512}, {640, 1024}, {8192, 8192}, {9000, 9000}, {-5, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], HJKPowerOfTwo(c[0])) << c[0];
}

TEST(ImageReaders, BmpPixelsTopDownFromBottomUpRows)
{
    // The column is the high hex digit and the row the low one, so (4, 2) reads 0x42 and swapped
    // axes or flipped rows show at once.
    graphics_test::WriteBmp24("rows.bmp", 5, 3,
                              [](int x, int y) -> uint32_t { return 0xFF000000u | static_cast<uint32_t>(x * 16 + y); });
    CBmp bmp;
    ASSERT_EQ(0, bmp.LoadBmp("rows.bmp", true));
    EXPECT_EQ(5, bmp.GetWidth());
    EXPECT_EQ(3, bmp.GetHeight());
    EXPECT_EQ(24, bmp.GetBitCount());
    EXPECT_EQ(0xFF000000u, bmp.GetPixel(0, 0));
    EXPECT_EQ(0xFF000042u, bmp.GetPixel(4, 2));
    EXPECT_EQ(0xFF000021u, bmp.GetPixel(2, 1));
    EXPECT_EQ(0xFFFFFFFFu, bmp.GetPixel(5, 0));
    EXPECT_EQ(0xFFFFFFFFu, bmp.GetPixel(0, 3));
    // Headers only: no pixel to sample.
    CBmp headers;
    ASSERT_EQ(0, headers.LoadBmp("rows.bmp", false));
    EXPECT_EQ(0xFFFFFFFFu, headers.GetPixel(0, 0));
}

TEST(ImageReaders, BmpFailuresAndLies)
{
    CBmp bmp;
    graphics_test::ClearLog();
    EXPECT_EQ(1, bmp.LoadBmp("nothing-here.bmp", true));
    EXPECT_EQ(std::vector<std::string>{"CBmp::LoadBmp bmpfile nothing-here.bmp open error"}, graphics_test::ReadLog());
    graphics_test::WriteText("words.bmp", "words, not a bitmap, long enough to hold two headers of a bitmap file");
    EXPECT_EQ(2, bmp.LoadBmp("words.bmp", true));
    graphics_test::WriteText("short.bmp", "BM");
    EXPECT_EQ(2, bmp.LoadBmp("short.bmp", true));

    // A size field far beyond the file, and the file cut inside the pixel rows.
    graphics_test::WriteBmp24("whole.bmp", 8, 8,
                              [](int x, int y) -> uint32_t { return 0xFF000000u | static_cast<uint32_t>(x + y); });
    std::vector<uint8_t> bytes = graphics_test::ReadFileBytes("whole.bmp");
    // Bytes 2 to 5 hold the file size, lowest byte first: FF FF FF 7F is 0x7FFFFFFF.
    bytes[2] = bytes[3] = bytes[4] = 0xFF;
    bytes[5] = 0x7F;
    // 54 header bytes and two rows of 8 * 3 = 24 bytes. Rows are stored bottom-up, so only picture
    // rows 7 and 6 are kept, and (7, 7) still reads 7 + 7 = 0x0E.
    WriteBytes("cut.bmp", bytes, 54 + 24 * 2);
    ASSERT_EQ(0, bmp.LoadBmp("cut.bmp", true));
    EXPECT_EQ(0xFF00000Eu, bmp.GetPixel(7, 7));  // data row 0
    EXPECT_EQ(0xFFFFFFFFu, bmp.GetPixel(0, 0));  // data row 7 is not there
    EXPECT_EQ(0x7FFFFFFFu, bmp.GetFileSize());

    // The same image in memory, read only as far as the caller says it goes.
    EXPECT_EQ(0, bmp.LoadBmpFromMemory(bytes.data(), 54 + 24 * 2));
    EXPECT_EQ(0xFF00000Eu, bmp.GetPixel(7, 7));
    EXPECT_EQ(0xFFFFFFFFu, bmp.GetPixel(0, 0));
    // 20 bytes end inside the headers, so this is refused although the buffer goes on.
    EXPECT_EQ(2, bmp.LoadBmpFromMemory(bytes.data(), 20));
    EXPECT_EQ(0u, CBmp::ImageSizeField("PK"));
}

TEST(ImageReaders, EightBitPaletteAndTopDownRows)
{
    uint32_t palette[256] = {};
    palette[3] = 0x123456;
    palette[7] = 0xABCDEF;
    graphics_test::WriteBmp8(
        "pal.bmp", 3, 2, [](int x, int y) -> uint8_t { return x == 0 && y == 0 ? 3 : 7; }, palette);
    CBmp bmp;
    ASSERT_EQ(0, bmp.LoadBmp("pal.bmp", true));
    EXPECT_EQ(0xFF123456u, bmp.GetPixel(0, 0));
    EXPECT_EQ(0xFFABCDEFu, bmp.GetPixel(2, 1));

    // A negative height stores the rows top-down.
    graphics_test::WriteBmp24("up.bmp", 2, 2,
                              [](int x, int y) -> uint32_t { return 0xFF000000u | static_cast<uint32_t>(x + 10 * y); });
    std::vector<uint8_t> bytes = graphics_test::ReadFileBytes("up.bmp");
    int32_t negative = -2;
    // Offset 22 is the height field. The pixel rows stay as they were, so the first stored one, y
    // = 1 with colour 10 = 0x0A, becomes the top.
    memcpy(&bytes[22], &negative, 4);
    WriteBytes("down.bmp", bytes, bytes.size());
    ASSERT_EQ(0, bmp.LoadBmp("down.bmp", true));
    EXPECT_EQ(-2, bmp.GetHeight());
    EXPECT_EQ(0xFF00000Au, bmp.GetPixel(0, 0));  // the first stored row is now the top
}

TEST(ImageReaders, PngHeader)
{
    graphics_test::WritePng("size.png", 640, 480, [](int, int) -> uint32_t { return 0xFF000000; });
    int w = 0, h = 0;
    EXPECT_EQ(0, ReadPngSize("size.png", &w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    EXPECT_EQ(1, ReadPngSize("absent.png", &w, &h));
    std::vector<uint8_t> bytes = graphics_test::ReadFileBytes("size.png");
    // The height ends at byte 24: 8 of signature, 8 of chunk length and type, 4 of width, 4 of
    // height. 23 bytes are one too few.
    WriteBytes("short.png", bytes, 23);
    EXPECT_EQ(1, ReadPngSize("short.png", &w, &h));
    bytes[0] = 'X';
    WriteBytes("unsigned.png", bytes, bytes.size());
    EXPECT_EQ(2, ReadPngSize("unsigned.png", &w, &h));
    EXPECT_EQ(2, ReadPngSizeFromMemory(bytes.data(), bytes.size(), &w, &h));
    // The signature is still wrong here, yet the answer is 1: the length is checked first.
    EXPECT_EQ(1, ReadPngSizeFromMemory(bytes.data(), 10, &w, &h));
}

TEST(ImageReaders, ScalingFiltersAndColourKey)
{
    HJKImage source;
    source.width = 3;
    source.height = 1;
    source.pixels = {0xFF000000, 0xFF0000FF, 0xFFFFFFFF};
    HJKImage scaled;
    // Point: the source pixel under each target pixel's centre.
    ASSERT_EQ(0, HJKScaleImage(source, 4, 2, HJK_FILTER_POINT, scaled));
    // Target centre x falls at (x + 0.5) * 3 / 4: 0.375, 1.125, 1.875 and 2.625, so source pixel 1
    // is taken twice.
    std::vector<uint32_t> point = {0xFF000000, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF};
    EXPECT_EQ(point, std::vector<uint32_t>(scaled.pixels.begin(), scaled.pixels.begin() + 4));
    EXPECT_EQ(point, std::vector<uint32_t>(scaled.pixels.begin() + 4, scaled.pixels.end()));
    // None: the picture in the top-left corner, the rest transparent black.
    ASSERT_EQ(0, HJKScaleImage(source, 4, 2, HJK_FILTER_NONE, scaled));
    EXPECT_EQ(0xFFFFFFFFu, scaled.pixels[2]);
    EXPECT_EQ(0u, scaled.pixels[3]);
    EXPECT_EQ(0u, scaled.pixels[4]);
    // Linear blends neighbours.
    ASSERT_EQ(0, HJKScaleImage(source, 6, 1, HJK_FILTER_LINEAR, scaled));
    // The centre of target pixel 2 lies at 2.5 * 3 / 6 = 1.25, between the centres 0.5 of black
    // and 1.5 of blue, so its blue must be a mixture.
    EXPECT_GT(scaled.pixels[2] & 0xFF, 0x00u);
    EXPECT_LT(scaled.pixels[2] & 0xFF, 0xFFu);
    EXPECT_EQ(-1, HJKScaleImage(source, 0, 2, HJK_FILTER_POINT, scaled));

    HJKApplyColourKey(source, 0xFF0000FF);
    EXPECT_EQ(0u, source.pixels[1]);
    EXPECT_EQ(0xFF000000u, source.pixels[0]);
    HJKApplyColourKey(source, 0);
    EXPECT_EQ(0xFF000000u, source.pixels[0]);
}

TEST(ImageReaders, BmpWriterRoundTrip)
{
    const uint32_t pixels[6] = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF, 0xFF000000, 0x7F7F7F7F};
    ASSERT_EQ(0, HJKWriteBmp("shot.bmp", 3, 2, pixels, false));
    graphics_test::Picture opaque = graphics_test::ReadBmp("shot.bmp");
    ASSERT_EQ(3, opaque.width);
    EXPECT_EQ(0x102030u, opaque.At(0, 0));
    EXPECT_EQ(0x7F7F7Fu, opaque.At(2, 1));
    CBmp bmp;
    ASSERT_EQ(0, bmp.LoadBmp("shot.bmp", true));
    EXPECT_EQ(24, bmp.GetBitCount());
    // Alpha 0x80 is not stored in 24 bits, so the pixel comes back opaque; the file written with
    // true below keeps it.
    EXPECT_EQ(0xFF405060u, bmp.GetPixel(1, 0));
    ASSERT_EQ(0, HJKWriteBmp("dump.bmp", 3, 2, pixels, true));
    HJKImage decoded;
    ASSERT_EQ(0, HJKDecodeImageFile("dump.bmp", decoded));
    EXPECT_EQ(0x80405060u, decoded.pixels[1]);
    EXPECT_EQ(-1, HJKWriteBmp("no-such-folder/x.bmp", 3, 2, pixels, true));
}

}  // namespace
