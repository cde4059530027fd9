// Texture loaders: format choice, sizes, colour keys, log lines, background loads and bad files.
#include "DrawModuleFixture.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using graphics_test::DrawModuleTest;
using graphics_test::Picture;
using Lines = std::vector<std::string>;

namespace {

// Runs once before the first test, so the tests share these files. Tests that need others write
// them into the same directory under names of their own.
class LoadingScratch : public testing::Environment {
public:
    void SetUp() override
    {
        graphics_test::EnterScratchDirectory("texture_loading");
        // Width 3, top-left pixel (10, 20, 30); one more pixel of that colour, the rest white and black.
        graphics_test::WriteBmp24("key.bmp", 3, 2, [](int x, int y) -> uint32_t {
            // The white left at (2, 0) and (0, 1) tells two readings of the key 0xFFFFFF apart: if
            // it meant white, these pixels would vanish instead of the two in the top-left colour.
            if ((x == 0 && y == 0) || (x == 2 && y == 1))
                return 0xFF0A141E;
            return x == 1 ? 0xFF000000 : 0xFFFFFFFF;
        });
        // Green holds the low byte of x and blue that of y, so a shifted or badly scaled pixel
        // shows. Pixel (300, 100) is 0xFF002C64, since 300 & 0xFF is 44.
        graphics_test::WriteBmp24("big.bmp", 640, 480,
                                  [](int x, int y) -> uint32_t { return 0xFF000000u | (x & 0xFF) << 8 | (y & 0xFF); });
        graphics_test::WritePng("big.png", 640, 480,
                                [](int x, int y) -> uint32_t { return 0xFF000000u | (x & 0xFF) << 8 | (y & 0xFF); });
        graphics_test::WritePng("white.png", 4, 4, [](int, int) -> uint32_t { return 0xFFFFFFFF; });
        graphics_test::WriteText("text.bmp", "this is not a picture at all, only words\n");
        mkdir("tex", 0755);
        graphics_test::WriteBmp24("tex/a.bmp", 2, 2, [](int, int) -> uint32_t { return 0xFF808080; });
    }
};
// The initialiser registers the environment before main runs. GoogleTest owns the object and
// deletes it, so nothing here may.
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new LoadingScratch);

class TextureLoading : public DrawModuleTest {
protected:
    // Draws slot n 1:1 at (0, 0) over a blue background with blending and reads the picture back.
    Picture DrawSlot(int n, int w, int h)
    {
        // The blue shows through wherever a texel is transparent, so 0x0000FF in the picture read
        // back means "keyed out". Test pictures must not use that colour themselves.
        draw->SetClearColor(0xFF0000FF);
        draw->Clear();
        draw->SetBlendMode(1);
        R().CopyRender(n, 0, 0, 0, 0, w, h, 0);
        return graphics_test::Snapshot(*draw);
    }
    // Reads the texture as it is stored, not as it is drawn, so the dump's size can differ from
    // what GetTextureSize reports.
    Picture DumpSlot(int n)
    {
        draw->SaveTexture(n, "dump.bmp");
        return graphics_test::ReadBmp("dump.bmp");
    }
};

TEST_F(TextureLoading, TopLeftColourKeyIsLoggedAndKeysOnlyThatColour)
{
    // 0xFFFFFF, with no alpha byte, asks for the colour of the top-left pixel. The log shows the
    // colour that was found, 0xFF0A141E, not the argument.
    EXPECT_EQ(0, draw->CreateTexture(0, "key.bmp", 0xFFFFFF));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [0]key.bmp", "|: FileFormat BMP", "|: TruncColor 0xFF0A141E",
                      "|: Succeeded. tex[0] texfile key.bmp"};
    // The whole log is compared, so an extra, missing or reordered line fails the test.
    EXPECT_EQ(expected, graphics_test::ReadLog());
    Picture picture = DrawSlot(0, 3, 2);
    EXPECT_EQ(0x0000FFu, picture.At(0, 0));
    EXPECT_EQ(0x0000FFu, picture.At(2, 1));
    EXPECT_EQ(0x000000u, picture.At(1, 0));
    EXPECT_EQ(0xFFFFFFu, picture.At(2, 0));
    EXPECT_EQ(0xFFFFFFu, picture.At(0, 1));
}

TEST_F(TextureLoading, ExplicitKeysAndNoKey)
{
    // With the alpha byte set, the argument is the key itself: black in column 1 goes, and the
    // top-left colour stays.
    EXPECT_EQ(0, draw->CreateTexture(0, "key.bmp", 0xFF000000));
    Lines log = graphics_test::ReadLog();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ("|: TruncColor 0xFF000000", log[2]);
    Picture picture = DrawSlot(0, 3, 2);
    EXPECT_EQ(0x0000FFu, picture.At(1, 0));
    EXPECT_EQ(0x0A141Eu, picture.At(0, 0));

    graphics_test::ClearLog();
    // Zero means no key, so the TruncColor line is missing from the log and both former key
    // colours are drawn. The slot is loaded again without a release in between.
    EXPECT_EQ(0, draw->CreateTexture(0, "key.bmp", 0));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [0]key.bmp", "|: FileFormat BMP",
                      "|: Succeeded. tex[0] texfile key.bmp"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
    picture = DrawSlot(0, 3, 2);
    EXPECT_EQ(0x0A141Eu, picture.At(0, 0));
    EXPECT_EQ(0x000000u, picture.At(1, 0));
}

TEST_F(TextureLoading, EightBitBmpTakesItsKeyFromThePalette)
{
    // Palette entries are 0xRRGGBB without alpha. The top-left pixel has index 0, red, which the
    // log shows with full alpha as 0xFFFF0000.
    uint32_t palette[256] = {};
    palette[0] = 0xFF0000;
    palette[1] = 0x00FF00;
    // BMP rows are padded to four bytes, so five one-byte pixels take eight. A loader that forgot
    // the padding would shift the chequered rows.
    graphics_test::WriteBmp8(
        "pal.bmp", 5, 3, [](int x, int y) -> uint8_t { return (x + y) % 2; }, palette);
    EXPECT_EQ(0, draw->CreateTexture(0, "pal.bmp", 0xFFFFFF));
    EXPECT_EQ("|: TruncColor 0xFFFF0000", graphics_test::ReadLog()[2]);
    Picture picture = DrawSlot(0, 5, 3);
    EXPECT_EQ(0x0000FFu, picture.At(0, 0));
    EXPECT_EQ(0x00FF00u, picture.At(1, 0));
}

TEST_F(TextureLoading, PowerOfTwoSizesForBmpButNotForPng)
{
    // A BMP is stretched to the next powers of two, 640 to 1024 and 480 to 512, while
    // GetTextureSize still gives the picture's own size. Callers therefore work in picture pixels
    // and never see the stored size.
    ASSERT_EQ(0, draw->CreateTexture(1, "big.bmp", 0));
    int w = 0, h = 0;
    draw->GetTextureSize(1, &w, &h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    Picture dump = DumpSlot(1);
    EXPECT_EQ(1024, dump.width);
    EXPECT_EQ(512, dump.height);

    ASSERT_EQ(0, draw->CreateTexture(2, "big.png", 0));
    draw->GetTextureSize(2, &w, &h);
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    dump = DumpSlot(2);
    EXPECT_EQ(640, dump.width);
    EXPECT_EQ(480, dump.height);

    // Drawn 1:1, the stretched BMP shows its own pixels again.
    Picture picture = DrawSlot(1, 640, 480);
    // Every seventh row and fifth column is compared, 69 x 128 pixels. At gives no alpha, so the
    // expected value has none either.
    int wrong = 0;
    for (int y = 0; y < 480; y += 7) {
        for (int x = 0; x < 640; x += 5)
            wrong += picture.At(x, y) != static_cast<uint32_t>((x & 0xFF) << 8 | (y & 0xFF));
    }
    EXPECT_EQ(0, wrong);
}

TEST_F(TextureLoading, PngKeepsWhiteOpaqueUnderTheTopLeftKey)
{
    // If the key worked as it does for a BMP, the white top-left pixel would make the whole
    // picture transparent and (1, 1) would read blue. There is no TruncColor line either.
    ASSERT_EQ(0, draw->CreateTexture(3, "white.png", 0xFFFFFF));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [3]white.png", "|: FileFormat PNG",
                      "|: Succeeded. tex[3] texfile white.png"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
    EXPECT_EQ(0xFFFFFFu, DrawSlot(3, 4, 4).At(1, 1));
}

TEST_F(TextureLoading, MissingAndForeignFilesLogTheirReasons)
{
    // A missing BMP logs two lines of reasons before the Failed line; the missing PNG below logs
    // none.
    EXPECT_EQ(-1, draw->CreateTexture(1, "missing.bmp", 0));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [1]missing.bmp", "|: FileFormat BMP",
                      "CBmp::LoadBmp bmpfile missing.bmp open error", "|: Open Error",
                      "|: Failed. tex[1] texfile missing.bmp"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
    EXPECT_EQ(0, draw->HasTexture(1));

    graphics_test::ClearLog();
    EXPECT_EQ(-1, draw->CreateTexture(1, "missing.png", 0));
    expected = {"CHJKDxDraw::CreateTexture|: Begin [1]missing.png", "|: FileFormat PNG",
                "|: Failed. tex[1] texfile missing.png"};
    EXPECT_EQ(expected, graphics_test::ReadLog());

    graphics_test::ClearLog();
    // This file opens but does not begin with "BM", which gives "Not Bitmap". A file that has the
    // two letters and bad data after them gets D3DXERR_INVALIDDATA instead, as noise.bmp does
    // further down.
    EXPECT_EQ(-1, draw->CreateTexture(1, "text.bmp", 0));
    expected = {"CHJKDxDraw::CreateTexture|: Begin [1]text.bmp", "|: FileFormat BMP", "|: Not Bitmap",
                "|: Failed. tex[1] texfile text.bmp"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
}

TEST_F(TextureLoading, FormatChoiceBySubstringAndRejectedNumbers)
{
    graphics_test::WriteBmp24("upper.BMP", 2, 2, [](int, int) -> uint32_t { return 0xFFFFFFFF; });
    // The extension is matched by case, and a name that matches no format still returns 0 and logs
    // Succeeded while the slot stays empty. Only HasTexture tells whether there is a picture.
    EXPECT_EQ(0, draw->CreateTexture(4, "upper.BMP", 0));
    EXPECT_EQ(0, draw->HasTexture(4));
    EXPECT_EQ("|: Succeeded. tex[4] texfile upper.BMP", graphics_test::ReadLog().back());

    graphics_test::WriteBmp24("both.bmp.png", 2, 2, [](int, int) -> uint32_t { return 0xFFFFFFFF; });
    graphics_test::ClearLog();
    // The name holds both extensions and the file is a BMP: ".bmp" wins although ".png" stands
    // last.
    EXPECT_EQ(0, draw->CreateTexture(4, "both.bmp.png", 0));
    EXPECT_EQ("|: FileFormat BMP", graphics_test::ReadLog()[1]);
    EXPECT_EQ(1, draw->HasTexture(4));

    graphics_test::ClearLog();
    EXPECT_EQ(-1, draw->CreateTexture(200, "key.bmp", 0));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [200]key.bmp", "|: TextureNumber Error"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
    // 262 acts as its low byte, 6, and is accepted, while 200 above is out of range.
    EXPECT_EQ(0, draw->CreateTexture(256 + 6, "key.bmp", 0));
    EXPECT_EQ(1, draw->HasTexture(6));
}

TEST_F(TextureLoading, BasePathIsPrependedToTheLoadedPath)
{
    ASSERT_EQ(0, draw->SetBasePath("tex/"));
    EXPECT_EQ(0, draw->CreateTexture(7, "a.bmp", 0));
    Lines log = graphics_test::ReadLog();
    // The Begin line names the path as the caller gave it; the Succeeded line names it with the
    // base path in front.
    EXPECT_EQ("CHJKDxDraw::CreateTexture|: Begin [7]a.bmp", log.front());
    EXPECT_EQ("|: Succeeded. tex[7] texfile tex/a.bmp", log.back());
    // Backslash paths as the game writes them.
    draw->SetBasePath("");
    // The file was made as tex/a.bmp, so it is found only if the backslash is turned into a slash.
    EXPECT_EQ(0, draw->CreateTexture(7, "tex\\a.bmp", 0));
    EXPECT_EQ(1, draw->HasTexture(7));
}

TEST_F(TextureLoading, OverlongPathIsRefused)
{
    // With the extension the name has 304 characters. No such file exists, but the log gives
    // "FileName Error" rather than an open error, so the length is what stops it.
    std::string name(300, 'n');
    name += ".bmp";
    EXPECT_EQ(-1, draw->CreateTexture(1, name.c_str(), 0));
    EXPECT_EQ("|: FileName Error", graphics_test::ReadLog().back());
}

TEST_F(TextureLoading, BrokenImagesFailWithoutCrashing)
{
    // A header that promises 64 x 64 pixels over a file cut short.
    std::vector<uint8_t> bytes;
    graphics_test::WriteBmp24("full.bmp", 64, 64,
                              [](int x, int) -> uint32_t { return 0xFF000000u | static_cast<uint32_t>(x); });
    bytes = graphics_test::ReadFileBytes("full.bmp");
    FILE* file = fopen("cut.bmp", "wb");
    // 54 bytes are the two BMP headers; 100 bytes of pixels follow where 64 x 64 x 3 = 12288 are
    // promised.
    fwrite(bytes.data(), 1, 54 + 100, file);
    fclose(file);
    // A header whose size fields lie: a huge width.
    bytes[18] = 0xFF;
    bytes[19] = 0xFF;
    bytes[20] = 0xFF;
    // Bytes 18 to 21 hold the width, lowest byte first. A top byte of 0x0F keeps the signed value
    // positive: 0x0FFFFFFF, or 268435455 pixels.
    bytes[21] = 0x0F;
    file = fopen("lying.bmp", "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    // "BM" and noise.
    graphics_test::WriteText("noise.bmp",
                             "BM\x01\x02\x03 not a bitmap beyond the first two bytes, none of it at all....");
    // A PNG cut after its header chunk, and one whose signature is wrong.
    bytes = graphics_test::ReadFileBytes("big.png");
    file = fopen("cut.png", "wb");
    // The signature (8 bytes) and the header chunk (25) end at byte 33, so the 60 bytes kept break
    // off in what follows, and the file still starts as a valid PNG.
    fwrite(bytes.data(), 1, 60, file);
    fclose(file);
    // Changes the "P" of the signature, so the file is not recognised as a PNG at all. The rest
    // stays whole.
    bytes[1] = 'X';
    file = fopen("bad.png", "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);

    struct Case {
        const char* file;
        const char* reason;  // the line before the Failed line, or null for none
    } cases[] = {
        {"cut.bmp", "|: D3DXERR_INVALIDDATA"},
        {"lying.bmp", "|: D3DXERR_INVALIDDATA"},
        {"noise.bmp", "|: D3DXERR_INVALIDDATA"},
        {"cut.png", "|: D3DXERR_INVALIDDATA"},
        {"bad.png", nullptr},
    };
    for (const Case& c : cases) {
        graphics_test::ClearLog();
        EXPECT_EQ(-1, draw->CreateTexture(8, c.file, 0xFFFFFF)) << c.file;
        EXPECT_EQ(0, draw->HasTexture(8)) << c.file;
        Lines log = graphics_test::ReadLog();
        // Has to be an ASSERT: the lookup of the line before the last relies on there being enough
        // lines. Without a reason the log is exactly Begin, FileFormat and Failed.
        ASSERT_GE(log.size(), 3u) << c.file;
        EXPECT_EQ(std::string("|: Failed. tex[8] texfile ") + c.file, log.back());
        if (c.reason)
            EXPECT_EQ(c.reason, log[log.size() - 2]) << c.file;
        else
            EXPECT_EQ(3u, log.size()) << c.file;
    }
}

TEST_F(TextureLoading, BmpImageInMemoryIsFittedLikeAFile)
{
    // The magenta corner is the key. Elsewhere x * 40 + y is at most 84, so it stays within the
    // blue byte and gives each pixel its own value; a swapped row or column would show.
    graphics_test::WriteBmp24("mem.bmp", 3, 5, [](int x, int y) -> uint32_t {
        return x == 0 && y == 0 ? 0xFFFF00FF : 0xFF00C000 + static_cast<uint32_t>(x * 40 + y);
    });
    std::vector<uint8_t> image = graphics_test::ReadFileBytes("mem.bmp");
    // No length is passed, only a pointer, so the caller must supply the whole image that the
    // header describes.
    ASSERT_EQ(0, draw->CreateTextureFromMemory(9, image.data(), 0xFFFFFF));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [9]From Memory", "|: FileFormat BMP",
                      "|: TruncColor 0xFFFF00FF"};
    // A load from memory ends without a Succeeded line, and the refused one below without a Failed
    // line; the return value is what tells them apart.
    EXPECT_EQ(expected, graphics_test::ReadLog());
    int w = 0, h = 0;
    draw->GetTextureSize(9, &w, &h);
    EXPECT_EQ(3, w);
    EXPECT_EQ(5, h);
    Picture picture = DrawSlot(9, 3, 5);
    EXPECT_EQ(0x0000FFu, picture.At(0, 0));
    EXPECT_EQ(0x00C000u + 2 * 40 + 4, picture.At(2, 4));
    EXPECT_EQ(0x00C000u + 1 * 40 + 2, picture.At(1, 2));

    graphics_test::ClearLog();
    // The array is filled with zeros up to 64 bytes, more than the 54 of the BMP headers, so
    // reading the headers stays inside it.
    const char notBmp[64] = "PK this is something else";
    EXPECT_EQ(-1, draw->CreateTextureFromMemory(9, notBmp, 0));
    expected = {"CHJKDxDraw::CreateTexture|: Begin [9]From Memory", "|: FileFormat BMP", "|: Not Bitmap"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
}

TEST_F(TextureLoading, PackFormLooseFiles)
{
    // The call with a fourth argument words its log differently: a slash stands before "tex[10]".
    // It loads the loose file all the same.
    EXPECT_EQ(0, draw->CreateTexture(10, "key.bmp", 0, 1234));
    Lines expected = {"CHJKDxDraw::CreateTexture|: Begin [10]key.bmp", "|: FileFormat BMP",
                      "|: Succeeded. / tex[10] texfile key.bmp"};
    EXPECT_EQ(expected, graphics_test::ReadLog());
    EXPECT_EQ(1, draw->HasTexture(10));

    graphics_test::WriteText("empty.bmp", "");
    graphics_test::ClearLog();
    // An empty file is turned away before the format is looked at, so there is no FileFormat line.
    EXPECT_EQ(-1, draw->CreateTexture(10, "empty.bmp", 0, 1234));
    expected = {"CHJKDxDraw::CreateTexture|: Begin [10]empty.bmp",
                "|: Faild filesize = 0 ? / tex[10] texfile empty.bmp"};
    EXPECT_EQ(expected, graphics_test::ReadLog());

    graphics_test::ClearLog();
    EXPECT_EQ(-1, draw->CreateTexture(10, "text.bmp", 0, 1234));
    EXPECT_EQ("|: Failed. / tex[10] texfile text.bmp", graphics_test::ReadLog().back());
    // The slot held key.bmp from the first load; after the failed ones it is empty and does not
    // keep the old picture.
    EXPECT_EQ(0, draw->HasTexture(10));

    graphics_test::ClearLog();
    EXPECT_EQ(-1, draw->CreateTexture(10, "nowhere.bmp", 0, 1234));
    EXPECT_EQ("|: Failed. / nowhere.bmp not found", graphics_test::ReadLog().back());
}

TEST_F(TextureLoading, LoadedSlotBecomesARenderTargetKeepingItsPicture)
{
    ASSERT_EQ(0, draw->CreateTexture(14, "white.png", 0));
    ASSERT_EQ(0, draw->SetRenderTargetTexture(14));
    int w = 0, h = 0;
    draw->GetTextureSize(14, &w, &h);
    EXPECT_EQ(4, w);
    draw->SetBlendMode(0);
    // Paints columns 0 and 1 only. Red at (1, 1) shows that drawing reached the texture, white at
    // (3, 1) that the loaded picture survived the change to a render target.
    R().FillRect(0, 0, 2, 4, 0xFFFF0000);
    // Must come before DrawSlot, which clears the current target and then draws slot 14: with the
    // slot still as target it would wipe the picture under test.
    ASSERT_EQ(0, draw->ResetRenderTarget());
    Picture picture = DrawSlot(14, 4, 4);
    EXPECT_EQ(0xFF0000u, picture.At(1, 1));
    EXPECT_EQ(0xFFFFFFu, picture.At(3, 1));
}

TEST_F(TextureLoading, BackgroundLoadRunsOnceAtATimePerSlot)
{
    // 0 means the load was started, 1 that the slot already has one registered, and -1 that the
    // slot number is refused.
    EXPECT_EQ(0, draw->CreateTextureBG(11, "big.bmp", 0xFFFFFF));
    EXPECT_EQ(1, draw->CreateTextureBG(11, "big.bmp", 0xFFFFFF));
    EXPECT_EQ(-1, draw->CreateTextureBG(130, "big.bmp", 0));
    // The texture is made on this thread, when the frame ends or the slot is next asked about.
    for (int i = 0; i < 2000 && draw->IsTextureLoading(11); ++i)
        SDL_Delay(1);
    // The wait above gives up after 2000 rounds of about a millisecond, so a stuck loader fails
    // here instead of hanging the test.
    EXPECT_EQ(0, draw->IsTextureLoading(11));
    EXPECT_EQ(1, draw->HasTexture(11));
    // Still registered until EndFrame reaps it.
    EXPECT_EQ(1, draw->CreateTextureBG(11, "big.bmp", 0));
    // Takes the finished load off the slot; without it the next CreateTextureBG would return 1
    // again.
    draw->EndFrame();
    draw->BeginFrame();
    EXPECT_EQ(0, draw->CreateTextureBG(11, "missing.bmp", 0));
    // Releasing waits for the loader.
    EXPECT_EQ(0, draw->ReleaseTexture(11));
    // Nothing polls for this load, so its Failed line is sure to be in the log below only because
    // the release waited. The picture from big.bmp goes with the slot as well.
    EXPECT_EQ(0, draw->IsTextureLoading(11));
    EXPECT_EQ(0, draw->HasTexture(11));
    Lines log = graphics_test::ReadLog();
    // The lines are searched for one by one, so the test does not depend on the order in which
    // background loads write to the log.
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "|: Succeeded. tex[11] texfile big.bmp"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "|: Failed. tex[11] texfile missing.bmp"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "CHJKDxDraw::CreateTextureBG|: Begin [11]big.bmp"));
}

TEST_F(TextureLoading, LoaderStillRunningWhenTheModuleGoes)
{
    // One load for each decoder, both started just before the module is destroyed and neither
    // waited for.
    EXPECT_EQ(0, draw->CreateTextureBG(12, "big.png", 0));
    EXPECT_EQ(0, draw->CreateTextureBG(13, "big.bmp", 0));
    // No check follows: the test passes if destroying the module with loads under way neither
    // crashes nor hangs.
    draw.reset();
}

}  // namespace
