// What decoding a picture file holds in memory: the largest single request made through operator
// new is watched. A BMP is decoded as it is read, so what follows its pixels is never read, and no
// copy of the file is made.
#include "GraphicsTestSupport.h"
#include "graphics/HJKImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {
size_t largestRequest = 0;
}

void* operator new(size_t size)
{
    if (size > largestRequest)
        largestRequest = size;
    if (void* block = malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// The no-throw form too: the modules allocate with it, and under AddressSanitizer it does not go
// through the plain one, whose blocks the delete below must free.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (size > largestRequest)
        largestRequest = size;
    return malloc(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    free(block);
}

void operator delete(void* block, size_t) noexcept
{
    free(block);
}

namespace {

class ImageScratch : public testing::Environment {
public:
    void SetUp() override { graphics_test::EnterScratchDirectory("image_memory"); }
};
testing::Environment* const scratch = testing::AddGlobalTestEnvironment(new ImageScratch);

// The pictures' own pixels are the largest thing held: 16 x 16 ones before 200 MB of zeros take no
// more than without them; the control shows that the watch sees the decoded pixels.
TEST(ImageMemory, ABmpIsDecodedWithoutReadingWhatFollowsItsPixels)
{
    struct Case {
        const char* name;
        int side;
        off_t padding;
        size_t most;
    } cases[] = {
        {"small.bmp", 16, 0, 1 << 16}, {"padded.bmp", 16, 200 << 20, 1 << 16}, {"large.bmp", 1024, 0, 4 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_test::WriteBmp24(c.name, c.side, c.side,
                                  [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 7 + y); });
        std::vector<uint8_t> bytes = graphics_test::ReadFileBytes(c.name);
        ASSERT_EQ(0, truncate(c.name, static_cast<off_t>(bytes.size()) + c.padding));
        HJKImage image;
        largestRequest = 0;
        ASSERT_EQ(0, HJKDecodeImageFile(c.name, image));
        EXPECT_EQ(c.side, image.width);
        EXPECT_EQ(0xFF000000u | 7u, image.pixels[1]);
        EXPECT_LE(largestRequest, c.most);
        EXPECT_GE(largestRequest, static_cast<size_t>(c.side) * c.side * 4);
    }
}

}  // namespace
