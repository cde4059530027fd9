// Crafted BMP headers from the hostile set: sizes are checked before any decoder or allocation sees
// them. The sanitizer build runs this with allocations over 1 GB fatal, which the files once
// caused (up to 64 GB).
#include "DrawModuleFixture.h"
#include "graphics/CBmp.h"
#include "graphics/HJKImage.h"

#include <string>
#include <vector>

using graphics_test::DrawModuleTest;

namespace {

class ImageScratch : public testing::Environment {
public:
    void SetUp() override { graphics_test::EnterScratchDirectory("hostile_images"); }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new ImageScratch);

std::string Hostile(const char* name)
{
    return std::string(HJK_HOSTILE_DIR) + "/" + name;
}

bool Logged(const std::string& line)
{
    for (const std::string& entry : graphics_test::ReadLog()) {
        if (entry == line)
            return true;
    }
    return false;
}

using HostileImages = DrawModuleTest;

TEST_F(HostileImages, ClaimedSizesBeyondTheLimitOrTheFileAreRefusedBeforeDecoding)
{
    struct Case {
        const char* file;
        const char* refusal;  // the size line, or null when the header reader already refuses
    };
    const Case cases[] = {
        {"img-65535x65535-header-only.bmp", "CHJKDxDraw::CreateTexture|: image size 65535 x 65535 refused"},
        {"bmp-header-dims-64GB.bmp", "CHJKDxDraw::CreateTexture|: image size 327680 x -196608 refused"},
        {"bmp-header-dims-too-big.bmp", "CHJKDxDraw::CreateTexture|: image size 1330274117 x 1230263129 refused"},
        {"bmp-height-INT_MIN.bmp", "CHJKDxDraw::CreateTexture|: image size 4 x -2147483648 refused"},
        {"bmp-size-field-4GB.bmp", "CHJKDxDraw::CreateTexture|: image size 526162176 x 8338076 refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (uint32_t key : {0xFFFFFFu, 0u}) {
            graphics_test::ClearLog();
            std::string path = Hostile(c.file);
            EXPECT_EQ(-1, draw->CreateTexture(3, path.c_str(), key));
            EXPECT_FALSE(draw->HasTexture(3));
            EXPECT_TRUE(Logged(c.refusal));
            EXPECT_TRUE(Logged("|: D3DXERR_INVALIDDATA"));
        }
    }
}

TEST_F(HostileImages, AFileInMemoryIsCheckedTheSameWay)
{
    std::vector<uint8_t> bytes = graphics_test::ReadFileBytes(Hostile("img-65535x65535-header-only.bmp").c_str());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(-1, draw->CreateTextureFromMemory(2, bytes.data(), 0));
    EXPECT_TRUE(Logged("CHJKDxDraw::CreateTexture|: image size 65535 x 65535 refused"));
}

TEST(ImageSizeLimit, SidesAndFileSize)
{
    struct Case {
        int64_t width, height;
        uint64_t fileBytes;
        int maxSide;
        bool allowed;
    };
    const Case cases[] = {
        {640, 480, 1000, 0, true},
        {8192, 8192, 100000, 0, true},
        {8193, 1, 100000, 0, false},        // beyond the limit even when the renderer names none
        {4096, 4096, 100000, 2048, false},  // beyond what the renderer accepts
        {0, 10, 100000, 0, false},
        {10, -1, 100000, 0, false},
        {8192, 8192, 1000, 0, false},  // more pixels than 1000 bytes can encode
        {1, 1, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, HJKImageSizeAllowed(c.width, c.height, c.fileBytes, c.maxSide))
            << c.width << "x" << c.height;
}

TEST(HostileBmpHeaders, SizeFieldBeyondTheFileReadsOnlyTheFile)
{
    CBmp bmp;
    ASSERT_EQ(0, bmp.LoadBmp(Hostile("bmp-size-field-4GB.bmp").c_str(), true));
    EXPECT_GT(bmp.GetFileSize(), 2000000000u);
    EXPECT_FALSE(bmp.SizeIsSane(0));

    CBmp tall;
    ASSERT_EQ(0, tall.LoadBmp(Hostile("bmp-height-INT_MIN.bmp").c_str(), true));
    EXPECT_EQ(INT32_MIN, tall.GetHeight());
    EXPECT_EQ(0xFF000000u, tall.GetPixel(0, 0) & 0xFF000000u);  // top-down rows, no overflow
    EXPECT_FALSE(tall.SizeIsSane(0));
}

}  // namespace
