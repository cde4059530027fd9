/*
 * Checks how ActionIs turns the signed counters of the scripted input into a yes or no for an
 * action, from the keyboard and from the pad. One test runs four control tests over five counter
 * values, the other pairs seven actions with their keys and pad elements. Both clear the input
 * before switching between key and pad, so that a pass comes from the source just set.
 */
#include "content/Game.h"
#include "game/Controls.h"
#include "world/WorldTestSupport.h"

namespace {

class ControlsTest : public WorldTest {};

// Each test on every counter value of the key alone and of the pad element alone.
TEST_F(ControlsTest, EachTestOnTheKeyOrThePad)
{
    struct Case {
        ControlTest test;
        bool passes[5];  // counters -1, 0, 1, 2, 255
    };
    // CONTROL_ACTIVE differs from CONTROL_HELD at -1, and CONTROL_REPEAT passes at 1 and 255 but
    // not at 2.
    const Case cases[] = {
        {CONTROL_HELD, {false, false, true, true, true}},
        {CONTROL_PRESSED, {false, false, true, false, false}},
        {CONTROL_ACTIVE, {true, false, true, true, true}},
        {CONTROL_REPEAT, {false, false, true, false, true}},
    };
    const int counters[5] = {-1, 0, 1, 2, 255};
    for (const Case& c : cases) {
        for (int n = 0; n < 5; ++n) {
            input.Clear();
            input.keys[HJK_KEY_X] = counters[n];
            EXPECT_EQ(c.passes[n], ActionIs(ACTION_BOMB, c.test))
                << "key, test " << c.test << ", counter " << counters[n];
            input.Clear();
            input.pad[padBombButton] = counters[n];
            EXPECT_EQ(c.passes[n], ActionIs(ACTION_BOMB, c.test))
                << "pad, test " << c.test << ", counter " << counters[n];
        }
    }
}

TEST_F(ControlsTest, ActionsUseTheirKeysAndPadElements)
{
    // Values other than the 4, 5 and 6 put back at the end, so that fixed element numbers in
    // ActionIs would fail.
    padShotButton = 9;
    padBombButton = 10;
    padSlowButton = 11;
    struct Case {
        Action action;
        int key;
        int padElement;
    };
    const Case cases[] = {
        {ACTION_SHOT, HJK_KEY_Z, 9},      {ACTION_BOMB, HJK_KEY_X, 10},   {ACTION_SLOW, HJK_KEY_C, 11},
        {ACTION_UP, HJK_KEY_UP, 0},       {ACTION_DOWN, HJK_KEY_DOWN, 1}, {ACTION_LEFT, HJK_KEY_LEFT, 2},
        {ACTION_RIGHT, HJK_KEY_RIGHT, 3},
    };
    for (const Case& c : cases) {
        input.Clear();
        input.keys[c.key] = 1;
        EXPECT_TRUE(ActionIs(c.action, CONTROL_PRESSED)) << c.action;
        input.Clear();
        input.pad[c.padElement] = 1;
        EXPECT_TRUE(ActionIs(c.action, CONTROL_PRESSED)) << c.action;
        // The press moves to a foreign element: 4 for the shot, whose own is 9, and 9 for the
        // rest.
        input.pad[c.padElement == 9 ? 4 : 9] = 1;
        input.pad[c.padElement] = 0;
        EXPECT_FALSE(ActionIs(c.action, CONTROL_PRESSED)) << c.action;
    }
    padShotButton = 4;
    padBombButton = 5;
    padSlowButton = 6;
}

}  // namespace
