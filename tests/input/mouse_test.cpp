/*
 * Exercises CHJKDxMouse against SDL's event queue and cursor, and the two functions that convert
 * between window and picture coordinates. A wheel test initialises the mouse, pushes events and
 * lets Update close the frame before it reads the direction; events pushed before Init are lost to
 * the mouse. The coordinate test works on windows of its own and leaves the mouse aside.
 */
#include "input/CHJKDxMouse.h"
#include "input/HJKInputWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class MouseTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        mouse.CreateLog();
    }

    void TearDown() override
    {
        // The event queue and the cursor's visibility belong to SDL rather than to the mouse, so
        // leftovers could reach the next test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_ShowCursor(SDL_ENABLE);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static void PushWheel(int steps, bool flipped)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = steps;
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    int WheelAfterFrame()
    {
        mouse.Update();
        // 99 is no wheel direction, so a GetPos that leaves the output untouched is noticed.
        int wheel = 99;
        EXPECT_EQ(0, mouse.GetPos(nullptr, nullptr, &wheel));
        return wheel;
    }

    CHJKDxMouse mouse;
};

TEST_F(MouseTest, WheelDirectionOfEachFrame)
{
    ASSERT_EQ(0, mouse.Init(nullptr));
    EXPECT_EQ(0, WheelAfterFrame());
    PushWheel(1, false);
    EXPECT_EQ(1, WheelAfterFrame());
    EXPECT_EQ(0, WheelAfterFrame()) << "the direction lasts one frame";
    // Three steps still read as -1: the sign counts, not the distance.
    PushWheel(-3, false);
    EXPECT_EQ(-1, WheelAfterFrame());
    PushWheel(2, true);  // a flipped device reports the opposite sign
    EXPECT_EQ(-1, WheelAfterFrame());
    PushWheel(2, false);
    PushWheel(-2, false);  // turned back and forth within one frame
    // 2 and -2 cancel to 0; taking the last event alone would give -1.
    EXPECT_EQ(0, WheelAfterFrame());
}

TEST_F(MouseTest, WheelEventsBeforeInitOrAfterDestructionAreNotSeen)
{
    {
        CHJKDxMouse other;
        ASSERT_EQ(0, other.Init(nullptr));
    }
    PushWheel(1, false);  // the destroyed mouse must no longer watch
    ASSERT_EQ(0, mouse.Init(nullptr));
    EXPECT_EQ(0, WheelAfterFrame());
}

TEST_F(MouseTest, UninitialisedMouseNeverChangesItsCounters)
{
    EXPECT_EQ(-1, mouse.Update());
    for (int button = 0; button < HJK_MOUSE_BUTTONS; ++button)
        EXPECT_EQ(0, mouse.GetButton(button));
}

TEST_F(MouseTest, ButtonsOutsideTheEightReadZero)
{
    ASSERT_EQ(0, mouse.Init(nullptr));
    EXPECT_EQ(0, mouse.Update());
    for (int button : {-1, 8, 255}) {
        EXPECT_EQ(0, mouse.GetButton(button));
        EXPECT_EQ(0, mouse.GetButtonState(button));
    }
}

TEST_F(MouseTest, ShowCursorCountsLikeTheSystem)
{
    ASSERT_EQ(0, mouse.Init(nullptr));
    EXPECT_EQ(0, mouse.ShowCursor(2));
    EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY)) << "2 hides";
    mouse.ShowCursor(0);
    mouse.ShowCursor(1);
    EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY)) << "hidden twice, shown once";
    // Counting from 0, with the cursor visible at 0 or above: 2 gives -1, 0 gives -2, 1 gives -1,
    // and 0x101, whose low byte is 1, returns to 0.
    mouse.ShowCursor(0x101);
    EXPECT_EQ(SDL_ENABLE, SDL_ShowCursor(SDL_QUERY)) << "only the low byte counts";
    mouse.ShowCursor(0x100);
    EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
}

TEST_F(MouseTest, PositionQueriesAcceptMissingOutputs)
{
    ASSERT_EQ(0, mouse.Init(nullptr));
    int x = -12345;
    EXPECT_EQ(0, mouse.GetPos(&x, nullptr, nullptr));
    EXPECT_EQ(x, mouse.GetX());
    EXPECT_EQ(0, mouse.GetPos(nullptr, nullptr, nullptr));
}

// The draw module scales the 640 x 480 picture into the window; cursor positions follow that scaling.
TEST_F(MouseTest, WindowCoordinatesMapToThePicture)
{
    // Window coordinates go in, picture coordinates are expected. At 1280 x 720 the scale is the
    // smaller of 2 and 1.5, so the picture is 960 wide and x 640 gives (640 - 160) / 1.5 = 320.
    struct Case {
        int windowWidth, windowHeight;
        int windowX, windowY;
        int pictureX, pictureY;
    } cases[] = {
        {640, 480, 100, 200, 100, 200},   {1280, 960, 640, 480, 320, 240},
        {1280, 960, 1279, 959, 639, 479}, {1280, 720, 160, 0, 0, 0},  // letterboxed: 160 pixels of border on each side
        {1280, 720, 640, 360, 320, 240},
    };
    for (const Case& c : cases) {
        SDL_Window* window = SDL_CreateWindow("mouse", 0, 0, c.windowWidth, c.windowHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(nullptr, window) << SDL_GetError();
        int x = -1, y = -1;
        HJKWindowToPicture(window, c.windowX, c.windowY, &x, &y);
        EXPECT_EQ(c.windowX, x) << "without a renderer nothing is scaled";
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(nullptr, renderer) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 640, 480);
        HJKWindowToPicture(window, c.windowX, c.windowY, &x, &y);
        EXPECT_EQ(c.pictureX, x) << c.windowWidth << "x" << c.windowHeight << " at " << c.windowX;
        EXPECT_EQ(c.pictureY, y) << c.windowWidth << "x" << c.windowHeight << " at " << c.windowY;
        int backX = -1, backY = -1;
        HJKPictureToWindow(window, c.pictureX, c.pictureY, &backX, &backY);
        // The way back may miss by the size of a picture pixel: 1279 became 639, which returns as
        // 1278, within the tolerance of 1280 / 640 = 2.
        EXPECT_NEAR(c.windowX, backX, c.windowWidth / 640);
        EXPECT_NEAR(c.windowY, backY, c.windowWidth / 640);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
}

}  // namespace
