/*
 * Checks what the HUD, the sprites, the map and the messages put on screen without opening one: a
 * RecordingDraw sits behind the global drawModule and keeps draw calls as text. A test writes the
 * world's globals by hand, calls DrawInGame or one of the smaller drawing functions, and compares
 * the recorded strings with their positions, sizes and sheet cells. No game step runs in between,
 * so timers and scroll hold the values the test gave them. The recorder keeps adding calls, so a
 * test that draws repeatedly has to call Forget before the next frame.
 */
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/LogFile.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "world/Display.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DisplayTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so that it cannot undo the layout values set below it.
        ResetWorldState();
        // The global points into this fixture, so the pointer is good only for as long as the
        // running test's fixture lives. SetUp aims it at the new recorder for each test.
        drawModule = &draw;
        // The odd sheet origins and unequal digit sizes make a swapped x and y, or a forgotten
        // origin, visible in the expected strings.
        digitSheetX = 200;
        digitSheetY = 300;
        digitWidth = 16;
        digitHeight = 20;
        iconSheetX = 96;
        iconSheetY = 160;
        iconSize = 32;
        hudIcons = false;
        bossBarImage = false;
        rotateEnemyShots = false;
        draw.Forget();
    }

    // The x positions of the CopyRender calls recorded so far.
    std::vector<std::string> Copies() const { return draw.CallsStartingWith("CopyRender("); }

    RecordingDraw draw;
};

TEST_F(DisplayTest, NumbersAreDrawnFromTheLastDigitLeftwards)
{
    // A digit d comes from column d % 5 and row d / 5 of the sheet, so 5 is read at x 200, y 300 +
    // 20 = 320 and 2 at x 200 + 2 * 16 = 232. Each further digit goes 18 pixels to the left, the
    // width of 16 plus 2.
    DrawNumber(1205, 600, 0);
    EXPECT_EQ((std::vector<std::string>{
                  "CopyRender(0,600,0,200,320,16,20,0)",  // 5: second row, first column
                  "CopyRender(0,582,0,200,300,16,20,0)",  // 0
                  "CopyRender(0,564,0,232,300,16,20,0)",  // 2
                  "CopyRender(0,546,0,216,300,16,20,0)",  // 1
              }),
              draw.calls);

    // Zero has no digits to peel off but still has to show one 0, and a negative number is drawn
    // the same way.
    for (int n : {0, -1}) {
        draw.Forget();
        DrawNumber(n, 10, 5);
        EXPECT_EQ((std::vector<std::string>{"CopyRender(0,10,5,200,300,16,20,0)"}), draw.calls) << n;
    }
}

TEST_F(DisplayTest, IconsCloseUpWhenManyAndTurnIntoANumberFromTen)
{
    // Row 1 of the icon sheet starts at y 160 + 32 = 192. Up to three icons stand 32 pixels apart,
    // four stand 25 apart. From ten on, one icon is followed by the number, whose last digit lies
    // 80 pixels right of the start: for 12 the 2 is at 180 and the 1 at 162.
    struct Case {
        int count;
        std::vector<std::string> expected;
    } cases[] = {
        {4,
         {"CopyRender(0,100,440,96,192,32,32,0)", "CopyRender(0,125,440,96,192,32,32,0)",
          "CopyRender(0,150,440,96,192,32,32,0)", "CopyRender(0,175,440,96,192,32,32,0)"}},
        {3,
         {"CopyRender(0,100,440,96,192,32,32,0)", "CopyRender(0,132,440,96,192,32,32,0)",
          "CopyRender(0,164,440,96,192,32,32,0)"}},
        {12,
         {"CopyRender(0,100,440,96,192,32,32,0)", "CopyRender(0,180,440,232,300,16,20,0)",
          "CopyRender(0,162,440,216,300,16,20,0)"}},
        {-1, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        draw.Forget();
        DrawIcons(c.count, 1, 100, 440);
        EXPECT_EQ(c.expected, draw.calls) << c.count;
    }
}

TEST_F(DisplayTest, SpritesPickTheirCellByCounterAndRow)
{
    // Sheet origin 128,0, cells of 32 pixels, 3 frames of 8 counts each. Frame 2 and row 2 give
    // the cell at 128 + 64 = 192, 64. In the second call the scale of 0.5 halves only the drawn
    // size, while the source cell stays 32 by 32.
    SpriteDef sprite = {128, 0, 32, 3, 8};
    DrawSprite(sprite, 50, 60, 17, 2, 1.0, 0.0);  // frame (17 / 8) % 3 = 2
    DrawSprite(sprite, 50, 60, -5, 0, 0.5, 1.5);  // negative counter counts as 0
    EXPECT_EQ((std::vector<std::string>{"RotateRenderC(0,50,60,32,32,192,64,32,32,0.000000,0)",
                                        "RotateRenderC(0,50,60,16,16,128,0,32,32,1.500000,0)"}),
              draw.calls);
}

// The x of the first credits line and the x of "LIFE: " in one drawn frame.
struct FrameLayout {
    // -1000 means that the line was not drawn at all; a test can expect that value too.
    int creditX = -1000;
    int lifeX = -1000;
    bool attemptShown = false;
};

FrameLayout LayoutOf(const RecordingDraw& draw)
{
    FrameLayout layout;
    for (const std::string& call : draw.calls) {
        int font, x, y;
        char text[128] = {};
        // Calls other than DrawText fail to match all four fields and are skipped. The text is
        // read up to its closing quote and cut at 127 characters, which leaves room for the
        // terminator.
        if (sscanf(call.c_str(), "DrawText(%d,%d,%d,\"%127[^\"]", &font, &x, &y, text) != 4)
            continue;
        std::string t = text;
        if (font == FONT_SMALL && y == 390 && t.find(" :") != std::string::npos)
            layout.creditX = x;
        if (t == "LIFE: ")
            layout.lifeX = x;
        if (t.find("回目の挑戦") != std::string::npos)
            layout.attemptShown = true;
    }
    return layout;
}

TEST_F(DisplayTest, CreditsSlideInAndPushTheBottomLineOut)
{
    lives = 3;
    struct Case {
        int frame;
        int creditX;
        int lifeX;
    } cases[] = {{50, -300, 350}, {300, 0, 650}, {750, -300, 350}, {900, -1000, 350}};
    // While the credits show, "LIFE: " stays 650 pixels right of them: -300 gives 350 and 0 gives
    // 650. At frame 900 the credits are gone and the line is back at its resting place of 350.
    for (const Case& c : cases) {
        gameFrame = c.frame;
        draw.Forget();
        DrawInGame();
        FrameLayout layout = LayoutOf(draw);
        EXPECT_EQ(c.creditX, layout.creditX) << c.frame;
        EXPECT_EQ(c.lifeX, layout.lifeX) << c.frame;
    }
}

TEST_F(DisplayTest, AttemptLineGoesAtScroll150AndGameOverTextReplacesIt)
{
    lives = 3;
    scrollX = 149.9;
    DrawInGame();
    EXPECT_TRUE(LayoutOf(draw).attemptShown);
    draw.Forget();
    scrollX = 150.0;
    DrawInGame();
    EXPECT_FALSE(LayoutOf(draw).attemptShown);

    draw.Forget();
    lives = 0;
    // Back to a scroll where the attempt line would show, so that only the lost lives can be what
    // hides it.
    scrollX = 0;
    DrawInGame();
    EXPECT_FALSE(LayoutOf(draw).attemptShown);
    EXPECT_EQ(1u, draw.CallsStartingWith("DrawText(0,200,200,\"ﾔﾗﾚﾁｬｯﾀ\")").size());
}

TEST_F(DisplayTest, BossBarIsDrawnUntilTheBossIsDefeated)
{
    lives = 3;
    gameFrame = 900;
    Enemy& boss = enemies[5];
    boss.life = 500;
    boss.kind = KIND_BOSS;
    boss.x = 400;
    boss.y = 200;
    double fullLife = EnemyLife(KIND_BOSS) * 10.0;
    // Stored life is ten times EnemyLife, hence the division by 10. The result is truncated to
    // whole pixels, as the recorded call holds an integer width.
    int expectedLength = static_cast<int>(500 * bossBarWidth / EnemyLife(KIND_BOSS) / 10.0);
    DrawInGame();
    // The red bar is drawn first at full width and the green one over it at the share of life
    // left, so the order of the two matters. The bar is centred on the boss: 400 - 160 / 2 = 320.
    std::vector<std::string> fills = draw.CallsStartingWith("FillRect(320,120,");
    ASSERT_EQ(2u, fills.size()) << fullLife;
    EXPECT_EQ("FillRect(320,120,160,8,ffff0000)", fills[0]);
    EXPECT_EQ("FillRect(320,120," + std::to_string(expectedLength) + ",8,ff00ff00)", fills[1]);

    draw.Forget();
    // A defeated boss keeps its life of 500 here and loses only the bar; its 96 pixel sprite must
    // still be drawn.
    boss.defeated = 1;
    DrawInGame();
    EXPECT_TRUE(draw.CallsStartingWith("FillRect(320,120,").empty());
    EXPECT_FALSE(draw.CallsStartingWith("RotateRenderC(0,400,200,96,96,").empty());
}

TEST_F(DisplayTest, WarningBlinksTwentyFramesOnAndTwentyOff)
{
    lives = 3;
    std::vector<int> shown;
    // Starting at 1 leaves out the timer's resting value 0, which is why the first block counts 19
    // frames and not 20.
    for (int t = 1; t < 180; ++t) {
        bossTimer = t;
        draw.Forget();
        DrawInGame();
        if (!draw.CallsStartingWith("DrawText(2,180,160,\"WARNING!!\")").empty())
            shown.push_back(t);
    }
    ASSERT_FALSE(shown.empty());
    for (int t : shown)
        EXPECT_LT(t % 40, 20) << t;
    EXPECT_EQ(19u + 20u * 4u, shown.size());  // 1..19, 40..59, 80..99, 120..139, 160..179
}

TEST_F(DisplayTest, OneFrameDrawsInLayerOrder)
{
    lives = 3;
    shipAge = 300;
    gameFrame = 900;
    playerShots[0].active = 1;
    items[0].active = 1;
    enemies[0].life = 10;
    enemies[0].kind = 1;
    effects[0].active = 1;
    effects[0].scale = 1.0;
    enemyShots[0].active = 1;
    clearTimer = 400;

    DrawInGame();
    std::vector<std::string> order;
    // Repeats in a row are merged, so a layer counts once however many calls it makes. A layer
    // that another one interrupts appears twice and fails the comparison.
    auto note = [&](const std::string& what) {
        if (order.empty() || order.back() != what)
            order.push_back(what);
    };
    for (const std::string& call : draw.calls) {
        // CopyRender also draws digits and icons, so it stands for the map only before any other
        // layer has been seen.
        if (call.rfind("CopyRender(0,", 0) == 0 && order.empty())
            note("map");
        else if (call.rfind("SetTextureColor", 0) == 0)
            note("shots");
        else if (call.rfind("BeginText(0)", 0) == 0)
            note("score");
        else if (call.rfind("BeginText(1)", 0) == 0)
            note("credits");
        else if (call.rfind("EndText(0)", 0) == 0)
            note("bottom");
        else if (call.rfind("BeginText(2)", 0) == 0)
            note("message");
    }
    EXPECT_EQ((std::vector<std::string>{"map", "shots", "score", "credits", "bottom", "message"}), order);
    // After the message: the effect and then the enemy shot, both from their own sprites.
    std::vector<std::string> tail(draw.calls.end() - 2, draw.calls.end());
    EXPECT_EQ(0u, tail[0].find("RotateRenderC(0,0,0,32,32,0,96,"));   // effect
    EXPECT_EQ(0u, tail[1].find("RotateRenderC(0,0,0,32,32,96,32,"));  // enemy shot
}

TEST_F(DisplayTest, ColumnsOutsideTheMapDrawNothing)
{
    stageLength = 10;
    scrollX = -64;
    DrawInGame();
    int tiles = 0;
    for (const std::string& call : draw.calls) {
        int tex, x, y;
        // At scroll -64 column c is drawn at x (c + 2) * 32, so columns -2 and -1 would land at 0
        // and 32. The range lets those through on purpose: if they were drawn, the count would be
        // too high.
        if (sscanf(call.c_str(), "CopyRender(%d,%d,%d,", &tex, &x, &y) == 3 &&
            call.find(",32,32,0)") != std::string::npos && y % 32 == 0 && x >= 0 && x < 700)
            ++tiles;
    }
    // Columns -2 .. 18 are on screen; only 0 .. 18 exist.
    EXPECT_EQ(19 * 15, tiles);
}

// Counts the options in a frame by their size: they are drawn at 16 by 16.
int HalfSizeShips(const std::vector<std::string>& calls)
{
    int count = 0;
    for (const std::string& call : calls) {
        if (call.rfind("RotateRenderC(0,", 0) == 0 && call.find(",16,16,") != std::string::npos)
            ++count;
    }
    return count;
}

// A stage's config.dat may hold any option count (the hostile one: INT_MAX options, spacing
// INT_MIN). The value is kept as it is; only the options the trail can place are drawn and fire.
TEST_F(DisplayTest, OptionCountFromAFileIsBoundedWhereItIsUsed)
{
    std::string bytes = ReadWholeFile(HJK_HOSTILE_DIR "/stage-config-startOptions-INT_MAX.dat");
    ASSERT_EQ(114u, bytes.size());
    ScratchDirectory scratch;
    scratch.Write("stage_edit\\config.dat", bytes);
    // -2 selects the stage_edit folder, where the file was just written.
    LoadSettings(-2);
    EXPECT_EQ(INT32_MAX, startOptions);
    EXPECT_EQ(INT32_MIN, optionSpacing);
    optionCount = startOptions;  // as a new game takes it
    lives = 2;

    struct Case {
        int32_t spacing;
        int drawn;
    };
    // Options sit on the ship's trail at multiples of the spacing, so TRAIL_LENGTH divided by the
    // spacing is the most that fit. The sign is ignored, 0 counts as 1, and INT32_MIN, whose
    // magnitude does not fit an int32_t, is larger than the trail and places none.
    const Case cases[] = {
        {INT32_MIN, 0}, {10, TRAIL_LENGTH / 10}, {1, TRAIL_LENGTH}, {0, TRAIL_LENGTH}, {-7, TRAIL_LENGTH / 7}};
    for (const Case& c : cases) {
        optionSpacing = c.spacing;
        draw.Forget();
        DrawInGame();
        EXPECT_EQ(c.drawn, HalfSizeShips(draw.calls)) << c.spacing;
        EXPECT_EQ(c.drawn, PlacedOptionCount());
    }
    optionSpacing = 10;
    optionCount = 3;
    draw.Forget();
    DrawInGame();
    EXPECT_EQ(3, HalfSizeShips(draw.calls)) << "counts in range are drawn as they are";
}

// INT_MAX in every field of an image set's layout: sheet positions saturate instead of overflowing
// (the sanitizer build fails on any overflow here).
TEST_F(DisplayTest, ExtremeLayoutValuesDrawWithoutOverflow)
{
    for (int32_t v : {INT32_MAX, INT32_MIN}) {
        for (SpriteDef* d :
             {&shipSprite, &enemySprite, &shotSprite, &enemyShotSprite, &effectSprite, &bossSprite, &itemSprite})
            *d = SpriteDef{v, v, v, v, v};
        tileSheetX = tileSheetY = iconSheetX = iconSheetY = iconSize = v;
        bossBarX = bossBarY = bossBarWidth = bossBarHeight = v;
        digitSheetX = digitSheetY = digitWidth = digitHeight = v;
        // Both values of the flags are run, because they choose between different ways of drawing
        // the HUD, the boss bar and the enemy shots.
        for (bool flag : {false, true}) {
            hudIcons = bossBarImage = rotateEnemyShots = flag;
            lives = 5;
            bombs = INT32_MAX;
            score = INT32_MAX;
            gameFrame = 300;
            bossCreditTimer = 50;
            playerShots[0].active = 1;
            items[0].active = 1;
            effects[0].active = 1;
            effects[0].scale = 1.0;
            enemyShots[0].active = 1;
            enemies[0] = Enemy{};
            enemies[0].life = INT32_MAX;
            enemies[0].kind = KIND_BOSS;
            enemies[1].life = 10;
            enemies[1].kind = 3;
            enemies[1].age = INT32_MAX;
            draw.Forget();
            DrawInGame();
            EXPECT_FALSE(draw.calls.empty());
            // Nine is the largest count still drawn as separate icons, so it multiplies the
            // extreme icon size the furthest.
            DrawIcons(9, 1, 0, 0);
            size_t first = draw.calls.size();
            // INT32_MAX ends in 7, which sits in column 2 and row 1. Both offsets would pass the
            // end of the range, so the expected sheet position stays at 2147483647.
            DrawNumber(INT32_MAX, 600, 0);
            if (v == INT32_MAX) {
                EXPECT_EQ("CopyRender(0,600,0,2147483647,2147483647,2147483647,2147483647,0)", draw.calls[first])
                    << "the last digit (7) of INT_MAX from a sheet at INT_MAX";
            }
        }
    }
}
}  // namespace
