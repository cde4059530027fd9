// Each image set in play, drawn by the real draw module on SDL's software renderer: a moment near
// the end of a stage with the ship firing, enemies, bullets and the boss on screen. The frames are
// saved as "screen_imgNN.bmp" beside the test for people to look at; the test checks that the
// transparent colour never reaches the screen and that the picture is not empty.
#include "ContentPaths.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "game/Controls.h"
#include "graphics/CHJKDxDraw.h"
#include "world/Display.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

class ImageSetInPlay : public WorldTest, public ::testing::WithParamInterface<int> {};

TEST_P(ImageSetInPlay, SpritesAreCutOutAndDrawn)
{
    CHJKDxDraw screen;
    ASSERT_TRUE(screen.Initialize(nullptr));
    ASSERT_TRUE(screen.SecondInitialize());
    ASSERT_TRUE(screen.BeginFrame());
    drawModule = &screen;
    const int set = GetParam();
    {
        InGameFolder inGame;
        imageSetChoice = set;
        currentImageSet = -10;
        LoadImageSet();
        int width = 0, height = 0;
        ASSERT_EQ(screen.HasTexture(0), 1) << "the atlas loads";
        ASSERT_EQ(screen.GetTextureSize(0, &width, &height), 0);
        EXPECT_GE(width, 256);
        EXPECT_GE(height, 256);
        stageChoice = set < 0 ? -2 : set % 4;
        NewGame();
    }
    // A little before the boss column, the ship in front and firing.
    scrollX = (stageLength - 64) * 32.0;
    input.keys[44] = 2;
    for (int frame = 0; frame < 560; ++frame) {
        lives = 3;
        ShipReady(140, 200 + 60 * ((frame / 90) % 3));
        shipAge = 100;  // safe from hits
        if (!StepWorld(ReadLiveInput()))
            break;
    }
    shipAge = 300;  // drawn steadily, not blinking
    screen.Clear();
    DrawInGame();
    char name[64];
    std::snprintf(name, sizeof name, set < 0 ? "screen_test.bmp" : "screen_img%02d.bmp", set);
    ASSERT_EQ(screen.SaveBackBuffer(name), 0);
    screen.EndFrame();
    drawModule = &draw;
    CloseScript();
    ResetSettings(true);

    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(b.size(), 54u);
    int width = b[18] | b[19] << 8, height = b[22] | b[23] << 8, bits = b[28];
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    ASSERT_TRUE(bits == 24 || bits == 32);
    size_t offset = b[10] | b[11] << 8 | b[12] << 16, step = bits / 8, row = (width * step + 3) & ~size_t(3);
    ASSERT_GE(b.size(), offset + row * height);
    std::set<uint32_t> colours;
    int keyPixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &b[offset + y * row + x * step];
            uint32_t c = p[2] << 16 | p[1] << 8 | p[0];
            colours.insert(c);
            keyPixels += c == 0xFF00FF;
        }
    EXPECT_EQ(keyPixels, 0) << "the transparent colour shows on screen";
    EXPECT_GT(colours.size(), 8u) << "the picture is nearly empty";
}

INSTANTIATE_TEST_SUITE_P(AllSets, ImageSetInPlay, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2));

}  // namespace
