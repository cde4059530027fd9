// The draw module's pack form: loose files first, else the entry from the pack archive.
#include "GraphicsTestSupport.h"
#include "archive/ArchiveTestFiles.h"
#include "archive/Tarnwisp.h"
#include "graphics/CHJKDxDraw.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

using graphics_test::Picture;

namespace {
const uint32_t kPackKey = 0xA5C3F00Du;
const uint32_t kRed = 0xFFFF0000u;
const uint32_t kBlue = 0xFF0000FFu;

// Columns 0 to 19 are red and the rest blue, so a picture 40 wide is split in half while one 8
// wide is all red apart from its corner.
uint32_t SplitPicture(int x, int y)
{
    if (x == 0 && y == 0)
        return 0xFFFFFFFFu;  // the colour-key pixel
    return x < 20 ? kRed : kBlue;
}

// The file is opened by its path on disk but stored under the name given, which the tests spell
// with backslashes. A failed ASSERT here leaves only this helper; the calling test goes on.
void PackAs(const char* file, const char* name, int pack = 0)
{
    TarnwispPack writer;
    ASSERT_EQ(writer.AppendFile(file, name, pack, kPackKey), 0);
}

class PackTextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        CHJKDebugOut().CreateLog();
        ASSERT_EQ(mkdir("data", 0755), 0);
        // The draw object is made only now, when the working directory is already the scratch one.
        // The three calls below follow in this order before a test may load textures.
        draw = std::make_unique<CHJKDxDraw>();
        ASSERT_TRUE(draw->Initialize(nullptr));
        ASSERT_TRUE(draw->SecondInitialize());
        ASSERT_TRUE(draw->BeginFrame());
        // Drops the lines written during start-up, so that tests see only what their own loads
        // log.
        graphics_test::ClearLog();
    }
    void TearDown() override { draw.reset(); }

    // The slot's texture as the module holds it.
    Picture SlotPicture(int slot)
    {
        // The texture is saved to a BMP file and read back, so the Picture has the size of the
        // texture, which can differ from the size of the picture loaded into it.
        std::string file = "slot" + std::to_string(slot) + ".bmp";
        draw->SaveTexture(slot, file.c_str());
        return graphics_test::ReadBmp(file.c_str());
    }

    // Declared before draw and so destroyed after it: the directory outlives the object working in
    // it.
    ScratchDirectory dir;
    std::unique_ptr<CHJKDxDraw> draw;
};
}  // namespace

// With no loose file the entry is read from the pack: a BMP as a BMP file loads (stretched over its
// power-of-two texture), a PNG decoded from memory at its own size.
TEST_F(PackTextureTest, PackedPicturesLoadWhenNoLooseFileIsThere)
{
    struct Case {
        const char* file;
        const char* name;
        uint32_t colourKey;
        int textureWidth;
        int blueX;  // a texel of the picture's right half
        std::vector<std::string> log;
    };
    // A BMP 40 wide is stretched to a texture 64 wide, which moves the colour edge from 20 to 20 *
    // 64 / 40 = 32, so texel 60 is blue. The PNG keeps its 40 columns and is sampled at 30. The
    // TruncColor line is expected only where a colour key is given, here 0xFFFFFF logged with full
    // alpha.
    const Case cases[] = {
        {"data/split.bmp",
         "data\\split.bmp",
         0xFFFFFF,
         64,
         60,
         {"CHJKDxDraw::CreateTexture|: Begin [3]data\\split.bmp", "|: FileFormat BMP", "|: TruncColor 0xFFFFFFFF",
          "|: Succeeded. / tex[3] texfile data\\split.bmp"}},
        {"data/split.png",
         "data\\split.png",
         0,
         40,
         30,
         {"CHJKDxDraw::CreateTexture|: Begin [3]data\\split.png", "|: FileFormat PNG",
          "|: Succeeded. / tex[3] texfile data\\split.png"}},
    };
    graphics_test::WriteBmp24("data/split.bmp", 40, 30, SplitPicture);
    graphics_test::WritePng("data/split.png", 40, 30, SplitPicture);
    // Both entries are packed before the first load, because the index is read just once and an
    // entry added later would not be found. The loose files must go, as they would be preferred to
    // the pack.
    for (const Case& c : cases) {
        PackAs(c.file, c.name);
        unlink(c.file);
    }
    for (const Case& c : cases) {
        graphics_test::ClearLog();
        EXPECT_EQ(draw->CreateTexture(3, c.name, c.colourKey, kPackKey), 0) << c.name;
        int width = 0, height = 0;
        // This reports the size of the source picture, 40 by 30 in both cases, even where the
        // texture behind it is larger.
        draw->GetTextureSize(3, &width, &height);
        EXPECT_EQ(width, 40) << c.name;
        EXPECT_EQ(height, 30) << c.name;
        EXPECT_EQ(draw->HasTexture(3), 1) << c.name;
        // The whole log from the Begin line on is compared, so an additional line fails the test
        // as well.
        EXPECT_EQ(graphics_test::LogFrom(c.log[0]), c.log);
        Picture picture = SlotPicture(3);
        ASSERT_EQ(picture.width, c.textureWidth) << c.name;
        // Saved pictures carry no alpha, hence the mask on the expected colour.
        EXPECT_EQ(picture.At(5, 10), kRed & 0xFFFFFF) << c.name;
        EXPECT_EQ(picture.At(c.blueX, 10), kBlue & 0xFFFFFF) << c.name;
    }
}

// A loose file of the name decides before the pack is looked at: it loads, or fails when empty.
TEST_F(PackTextureTest, LooseFileComesFirst)
{
    struct Case {
        bool empty;
        int result;
        int width;
        std::vector<std::string> log;
    };
    // The width tells which source was used: 8 is the loose file, 40 would be the packed one. The
    // empty file has to fail although a good entry of the same name is in the pack.
    const Case cases[] = {
        {false,
         0,
         8,
         {"CHJKDxDraw::CreateTexture|: Begin [0]data\\a.bmp", "|: FileFormat BMP",
          "|: Succeeded. / tex[0] texfile data\\a.bmp"}},
        {true,
         -1,
         1,  // the pack form sets all four sizes to 1 before it looks
         {"CHJKDxDraw::CreateTexture|: Begin [0]data\\a.bmp", "|: Faild filesize = 0 ? / tex[0] texfile data\\a.bmp"}},
    };
    graphics_test::WriteBmp24("data/a.bmp", 40, 30, SplitPicture);
    // The 40 by 30 picture goes into the pack first; the loop then overwrites the loose file with
    // other contents.
    PackAs("data/a.bmp", "data\\a.bmp");
    for (const Case& c : cases) {
        if (c.empty)
            WriteBytes("data/a.bmp", Bytes());
        else
            graphics_test::WriteBmp24("data/a.bmp", 8, 8, [](int, int) { return 0xFF00FF00u; });
        graphics_test::ClearLog();
        EXPECT_EQ(draw->CreateTexture(0, "data\\a.bmp", 0, kPackKey), c.result);
        // The first case leaves a texture in slot 0, so 0 in the second case also shows that a
        // failed load does not keep the old one.
        EXPECT_EQ(draw->HasTexture(0), c.empty ? 0 : 1);
        int width = 0;
        draw->GetTextureSize(0, &width, nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(graphics_test::LogFrom(c.log[0]), c.log);
    }
}

// The index files are read once, by the first pack load: later loads find their entries in what was
// read then, even with the index file gone.
TEST_F(PackTextureTest, TheIndexIsReadOnceForEveryLoad)
{
    graphics_test::WriteBmp24("data/a.bmp", 40, 30, SplitPicture);
    graphics_test::WriteBmp24("data/b.bmp", 8, 8, SplitPicture);
    PackAs("data/a.bmp", "data\\a.bmp");
    PackAs("data/b.bmp", "data\\b.bmp");
    unlink("data/a.bmp");
    unlink("data/b.bmp");
    // This first load reads the index with both records in it.
    EXPECT_EQ(draw->CreateTexture(1, "data\\a.bmp", 0, kPackKey), 0);
    // Only the index goes. The data file stays, since the bytes of b.bmp are still to be read from
    // it.
    ASSERT_EQ(unlink("pack0000.ind"), 0);
    EXPECT_EQ(draw->CreateTexture(2, "data\\b.bmp", 0, kPackKey), 0);
    int width = 0;
    draw->GetTextureSize(2, &width, nullptr);
    // 8 is the width of b.bmp, so the second load did not get the first entry again.
    EXPECT_EQ(width, 8);
}

TEST_F(PackTextureTest, MissingOrUnreadableEntryIsNotFound)
{
    graphics_test::WriteBmp24("data/a.bmp", 40, 30, SplitPicture);
    PackAs("data/a.bmp", "data\\a.bmp");
    unlink("data/a.bmp");

    struct Case {
        const char* file;
        uint32_t key;
    };
    // The first case has the right name with one key bit changed, so the entry is found but fails
    // its check. The second has the right key and a name that is not in the pack. Both must end in
    // the same log line.
    for (const Case& c : {Case{"data\\a.bmp", kPackKey ^ 0x100u}, Case{"data\\b.bmp", kPackKey}}) {
        graphics_test::ClearLog();
        EXPECT_EQ(draw->CreateTexture(2, c.file, 0, c.key), -1) << c.file;
        EXPECT_EQ(draw->HasTexture(2), 0);
        std::vector<std::string> log = graphics_test::ReadLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string("|: Failed. / ") + c.file + " not found");
    }
}

TEST_F(PackTextureTest, DamagedBmpEntryFails)
{
    // These bytes are no picture, but they are packed correctly and pass the archive's check. The
    // failure therefore comes from the BMP decoding, which is why the log says "Not Bitmap" and
    // not "not found".
    WriteBytes("data/a.bmp", PatternBytes(500, 1));
    PackAs("data/a.bmp", "data\\a.bmp");
    unlink("data/a.bmp");
    EXPECT_EQ(draw->CreateTexture(1, "data\\a.bmp", 0, kPackKey), -1);
    EXPECT_EQ(draw->HasTexture(1), 0);
    std::vector<std::string> log = graphics_test::LogFrom("|: Not Bitmap");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "|: Failed. / tex[1] texfile data\\a.bmp");
}

// A loose file that cannot be opened for updating counts as missing, so the packed picture loads.
TEST_F(PackTextureTest, ReadOnlyLooseFileFallsThroughToThePack)
{
    // The unprivileged child must be able to enter the directory and read the pack; otherwise the
    // load would fail for a different reason.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    graphics_test::WriteBmp24("data/a.bmp", 40, 30, SplitPicture);
    PackAs("data/a.bmp", "data\\a.bmp");
    // Loose and packed pictures differ in width, 8 against 40, so the child can tell which one it
    // got.
    graphics_test::WriteBmp24("data/a.bmp", 8, 8, [](int, int) { return 0xFF00FF00u; });
    ASSERT_EQ(chmod("data/a.bmp", 0444), 0);
    // Released before the fork: the child sets up a draw object of its own and should not share
    // the parent's.
    draw.reset();
    // The exit code names the failing step: 3 for start-up, 1 for a wrong result or width, 90 when
    // the privileges could not be dropped. Root could open the 0444 file for updating, hence the
    // change of user.
    EXPECT_EXIT(
        {
            BecomeNobody();
            CHJKDxDraw childDraw;
            int width = 0;
            if (!childDraw.Initialize(nullptr) || !childDraw.SecondInitialize())
                exit(3);
            int result = childDraw.CreateTexture(0, "data\\a.bmp", 0, kPackKey);
            childDraw.GetTextureSize(0, &width, nullptr);
            exit(result == 0 && width == 40 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The game's own image sets, generated as the build generates them, packed with hjkpack; with the
// loose files gone, every set loads through the pack form exactly as it loaded from its file.
TEST_F(PackTextureTest, GameImageSetsRoundTripThroughTheTool)
{
    ASSERT_EQ(mkdir("data/image", 0755), 0);
    // The two lists run in parallel: pictures[i] and layouts[i] come from the same set, and later
    // loops rely on the shared index.
    std::vector<std::string> pictures;
    std::vector<std::string> layouts;
    for (int n = 0; n < 10; ++n) {
        char bmp[64], csv[64], source[64];
        snprintf(bmp, sizeof bmp, "data/image/img%02d.bmp", n);
        snprintf(csv, sizeof csv, "data/image/img%02d.csv", n);
        snprintf(source, sizeof source, "img%02d.set", n);
        pictures.push_back(bmp);
        layouts.push_back(csv);
        CommandRun made =
            RunCommand(std::string(IMAGEGEN_PATH) + " " + IMAGE_SET_DIR + "/" + source + " " + bmp + " " + csv);
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    CommandRun made = RunCommand(std::string(IMAGEGEN_PATH) + " " + IMAGE_SET_DIR + "/test.set img.bmp img.csv");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    pictures.push_back("img.bmp");
    layouts.push_back("img.csv");

    // How each set loads from its file, as the game loads it.
    std::vector<std::string> gameNames;
    // The reference pictures and layout bytes are held in memory, because the files themselves are
    // deleted before the packs are read.
    std::vector<Picture> fromFiles;
    std::vector<Bytes> layoutBytes;
    std::string files;
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::string gameName = pictures[i];
        for (char& c : gameName)
            c = c == '/' ? '\\' : c;
        gameNames.push_back(gameName);
        // The form without a key reads the loose file. The first pack load must wait until the
        // pack is complete, since it reads the index for good.
        ASSERT_EQ(draw->CreateTexture(1, gameName.c_str(), 0xFFFFFF), 0) << gameName;
        fromFiles.push_back(SlotPicture(1));
        // Guards the later comparison: two pictures that both failed to read back would otherwise
        // be equal.
        ASSERT_GT(fromFiles.back().width, 0);
        layoutBytes.push_back(ReadBytes(layouts[i]));
        // The tool takes all the files in one call, each picture followed by its layout.
        files += " " + pictures[i] + " " + layouts[i];
    }

    char key[16];
    snprintf(key, sizeof key, "0x%08X", kPackKey);
    CommandRun added = RunCommand(std::string(HJKPACK_PATH) + " add 0 " + key + files);
    ASSERT_EQ(added.exitCode, 0) << added.output;
    // Verified while the loose files still exist, so that a packing fault shows up before the
    // loads below.
    CommandRun verified = RunCommand(std::string(HJKPACK_PATH) + " verify " + key);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    // From here on the pack is the only place the pictures and layouts can come from.
    for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_EQ(unlink(pictures[i].c_str()), 0);
        ASSERT_EQ(unlink(layouts[i].c_str()), 0);
    }

    for (size_t i = 0; i < pictures.size(); ++i) {
        // Empties the slot, so that a picture left from the previous round cannot pass for this
        // one.
        draw->ReleaseTexture(0);
        EXPECT_EQ(draw->CreateTexture(0, gameNames[i].c_str(), 0xFFFFFF, kPackKey), 0) << gameNames[i];
        Picture fromPack = SlotPicture(0);
        EXPECT_EQ(fromPack.width, fromFiles[i].width) << gameNames[i];
        EXPECT_EQ(fromPack.height, fromFiles[i].height) << gameNames[i];
        // Compared inside EXPECT_TRUE, so that a mismatch prints the name and not the full pixel
        // data.
        EXPECT_TRUE(fromPack.pixels == fromFiles[i].pixels) << gameNames[i];
    }
    // The layouts are not textures, so they are read straight from the archive and compared byte
    // for byte.
    TarnwispOpen reader;
    reader.SetKey(kPackKey);
    for (size_t i = 0; i < layouts.size(); ++i) {
        std::string name = layouts[i];
        for (char& c : name)
            c = c == '/' ? '\\' : c;
        char* out = nullptr;
        int size = reader.ReadFile(&out, name.c_str());
        EXPECT_EQ(size, static_cast<int>(layoutBytes[i].size())) << name;
        // A failed read gives -1 and a null buffer, from which no range may be built.
        if (size > 0) {
            EXPECT_TRUE(Bytes(out, out + size) == layoutBytes[i]) << name;
        }
        free(out);
    }
}
