/*
 * Checks how CHJKDxPad turns joysticks and controllers into numbered elements: 0 to 3 are up,
 * down, left and right, 4 to 15 the twelve buttons. The tests set state on SDL virtual joysticks,
 * and Update samples it once per frame. An element's counter then reads 1 in the frame of the
 * press, rises while it is held, reads -1 in the frame of release and 0 after that. Pads keep
 * their slot across frames, and plugging or unplugging takes effect at the next Update.
 */
#include "input/CHJKDxPad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PadAxis, ScalesOntoThousands)
{
    // The expected values fit (raw + 32768) * 2000 / 65535, rounded down, minus 1000. For -9831
    // that is 699.99, so 699 and -301; for -9830 it is 700.02, so 700 and -300. The pairs on
    // either side of 300 matter because the stick threshold lies there.
    struct Case {
        int raw;
        int scaled;
    } cases[] = {
        {-32768, -1000}, {32767, 1000}, {0, 0}, {-9830, -300}, {-9831, -301}, {9862, 300}, {9863, 301}, {16384, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.scaled, HJKScaleAxis(c.raw)) << c.raw;
}

// Virtual joysticks SDL drives like real ones. Each test attaches what it needs.
class PadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
        pads.CreateLog();
    }

    void TearDown() override
    {
        // The pads member outlives TearDown, so its joysticks are let go here, before the
        // subsystem they belong to is shut down.
        pads.Release();
        for (SDL_Joystick* joystick : handles) {
            // Some tests unplug a pad themselves; its handle stays open even so and still has to
            // be closed.
            if (SDL_JoystickGetAttached(joystick))
                DetachVirtual(joystick);
            SDL_JoystickClose(joystick);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    // A plain joystick (no controller mapping) with two axes, twelve or more buttons and a hat.
    SDL_Joystick* AttachJoystick(int buttons = 14) { return Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, buttons, 1); }

    // A joystick SDL maps as a game controller (buttons in SDL's controller order, axes likewise).
    SDL_Joystick* AttachController()
    {
        return Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1,
                      0);
    }

    SDL_Joystick* Attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(nullptr, joystick) << SDL_GetError();
        // The fixture keeps the handle and closes it in TearDown; callers just use it to set
        // inputs.
        handles.push_back(joystick);
        return joystick;
    }

    static void DetachVirtual(SDL_Joystick* joystick)
    {
        // Device indexes move down when an earlier joystick goes: with the first of two removed,
        // the second changes from index 1 to 0. The instance ID stays the same, so it is what the
        // search compares.
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) {
                SDL_JoystickDetachVirtual(index);
                return;
            }
        }
    }

    CHJKDxPad pads;
    std::vector<SDL_Joystick*> handles;
};

TEST_F(PadTest, NoJoystickReadsNothing)
{
    ASSERT_EQ(0, pads.Initialize(nullptr));
    EXPECT_EQ(0, pads.GetCount());
    EXPECT_EQ(0, pads.Update());
    // A value no element has, to show that an unsuccessful search leaves the output alone.
    int element = -7;
    EXPECT_EQ(0, pads.FindAnyButton(nullptr, &element, 0, 0xFFFF));
    EXPECT_EQ(-7, element);
    // Runs from one below the first slot to one past the last.
    for (int pad = -1; pad <= HJK_PAD_COUNT; ++pad)
        EXPECT_EQ(0, pads.GetButton(pad, 4));
}

TEST_F(PadTest, StickThresholdIsThreeHundred)
{
    SDL_Joystick* joystick = AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    ASSERT_EQ(1, pads.GetCount());

    // The raw values sit on both sides of the threshold: exactly 300 in either direction is still
    // at rest, 301 is a press. Negative y is up.
    struct Case {
        int x, y;
        bool up, down, left, right;
    } cases[] = {
        {0, -9831, true, false, false, false},   // y = -301
        {0, -9830, false, false, false, false},  // y = -300
        {0, 9862, false, false, false, false},   // y = +300
        {0, 9863, false, true, false, false},    // y = +301
        {-9831, 0, false, false, true, false},     {-9830, 0, false, false, false, false},
        {9863, 0, false, false, false, true},      {9862, 0, false, false, false, false},
        {-32768, 32767, false, true, true, false}, {32767, -32768, true, false, false, true},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(joystick, 0, static_cast<Sint16>(c.x));
        SDL_JoystickSetVirtualAxis(joystick, 1, static_cast<Sint16>(c.y));
        pads.Update();
        bool expected[4] = {c.up, c.down, c.left, c.right};
        // The expected order matches elements 0 to 3. Comparing with > 0 accepts a direction held
        // over several cases, and treats the -1 of one just released as not pressed: up reads 1 in
        // the first case and -1 in the second.
        for (int direction = 0; direction < 4; ++direction)
            EXPECT_EQ(expected[direction], pads.GetButton(0, direction) > 0)
                << c.x << "," << c.y << " direction " << direction;
    }
}

TEST_F(PadTest, FirstTwelveButtonsAreElementsFourToFifteen)
{
    // Four more buttons than there are elements for them, so the surplus can be seen to go
    // nowhere.
    SDL_Joystick* joystick = AttachJoystick(16);
    ASSERT_EQ(0, pads.Initialize(nullptr));
    for (int button = 0; button < 16; ++button)
        SDL_JoystickSetVirtualButton(joystick, button, SDL_PRESSED);
    pads.Update();
    for (int element = 0; element < 4; ++element)
        EXPECT_EQ(0, pads.GetButton(0, element));
    for (int element = 4; element < 16; ++element) {
        EXPECT_EQ(1, pads.GetButton(0, element)) << element;
        EXPECT_EQ(1, pads.GetButtonState(0, element)) << element;
    }
    EXPECT_EQ(0, pads.GetButton(0, 16)) << "buttons past the twelfth have no element";
    EXPECT_EQ(0, pads.GetButton(0, -1));

    // Button 0 stays down, so one Update shows holding and releasing side by side: element 4 goes
    // to counter 2 and state 2, element 5 to counter -1 and state 4.
    for (int button = 1; button < 16; ++button)
        SDL_JoystickSetVirtualButton(joystick, button, SDL_RELEASED);
    pads.Update();
    EXPECT_EQ(2, pads.GetButton(0, 4));
    EXPECT_EQ(2, pads.GetButtonState(0, 4));
    EXPECT_EQ(-1, pads.GetButton(0, 5));
    EXPECT_EQ(4, pads.GetButtonState(0, 5));
    pads.Update();
    EXPECT_EQ(3, pads.GetButton(0, 4));
    EXPECT_EQ(0, pads.GetButton(0, 5));
}

TEST_F(PadTest, JoystickWithFewButtonsReadsOnlyThose)
{
    SDL_Joystick* joystick = AttachJoystick(2);
    ASSERT_EQ(0, pads.Initialize(nullptr));
    // The second button is element 5; elements 6 to 15 have no button behind them and have to read
    // 0.
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_PRESSED);
    pads.Update();
    EXPECT_EQ(0, pads.GetButton(0, 4));
    EXPECT_EQ(1, pads.GetButton(0, 5));
    for (int element = 6; element < 16; ++element)
        EXPECT_EQ(0, pads.GetButton(0, element));
}

TEST_F(PadTest, HatDrivesTheDirections)
{
    SDL_Joystick* joystick = AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    struct Case {
        // SDL's diagonals are two direction bits combined, so LEFTUP has to press elements 0 and 2
        // together.
        Uint8 hat;
        bool up, down, left, right;
    } cases[] = {
        {SDL_HAT_UP, true, false, false, false},        {SDL_HAT_DOWN, false, true, false, false},
        {SDL_HAT_LEFT, false, false, true, false},      {SDL_HAT_RIGHT, false, false, false, true},
        {SDL_HAT_LEFTUP, true, false, true, false},     {SDL_HAT_RIGHTDOWN, false, true, false, true},
        {SDL_HAT_CENTERED, false, false, false, false},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualHat(joystick, 0, c.hat);
        pads.Update();
        bool expected[4] = {c.up, c.down, c.left, c.right};
        for (int direction = 0; direction < 4; ++direction)
            EXPECT_EQ(expected[direction], pads.GetButton(0, direction) > 0)
                << "hat " << int(c.hat) << " direction " << direction;
    }
    // Stick and hat pressing the same direction still count one press.
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_UP);
    // The last case left the hat centred, so this is a fresh press of up from two sources. The
    // counter moves once per frame, not once per source, and reads 1.
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    pads.Update();
    EXPECT_EQ(1, pads.GetButton(0, 0));
}

TEST_F(PadTest, ControllerButtonsComeInTheDocumentedOrder)
{
    SDL_Joystick* joystick = AttachController();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    ASSERT_EQ(1, pads.GetCount());
    struct Case {
        int input;  // virtual button (SDL controller button) or, when trigger, virtual axis
        bool trigger;
        int element;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, false, 4},
        {SDL_CONTROLLER_BUTTON_B, false, 5},
        {SDL_CONTROLLER_BUTTON_X, false, 6},
        {SDL_CONTROLLER_BUTTON_Y, false, 7},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false, 8},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false, 9},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, true, 10},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, true, 11},
        {SDL_CONTROLLER_BUTTON_BACK, false, 12},
        {SDL_CONTROLLER_BUTTON_START, false, 13},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, false, 14},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, false, 15},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, false, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, 2},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false, 3},
    };
    for (const Case& c : cases) {
        if (c.trigger)
            SDL_JoystickSetVirtualAxis(joystick, c.input, 32767);
        else
            SDL_JoystickSetVirtualButton(joystick, c.input, SDL_PRESSED);
        pads.Update();
        int element = -1;
        // Searching with the full mask also catches an input that lands on a wrong, lower element.
        EXPECT_EQ(1, pads.FindButton(0, &element, 1, 0xFFFF)) << "input " << c.input;
        EXPECT_EQ(c.element, element) << "input " << c.input;
        if (c.trigger)
            SDL_JoystickSetVirtualAxis(joystick, c.input, -32768);  // a trigger's rest
        else
            SDL_JoystickSetVirtualButton(joystick, c.input, SDL_RELEASED);
        // The first Update after the release gives -1, which a search without the down-only flag
        // still reports; the second brings the counter to 0, so the next case starts clean.
        pads.Update();
        pads.Update();
        ASSERT_EQ(0, pads.FindButton(0, &element, 0, 0xFFFF));
    }
    // The guide button has no element; a trigger pressed a fifth of its way does not count.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_GUIDE, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -20000);
    pads.Update();
    EXPECT_EQ(0, pads.FindButton(0, nullptr, 0, 0xFFFF));
    // The left stick gives the directions.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    // The right stick is pushed up at the same time, and element 0 staying at 0 shows that it does
    // not steer.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    pads.Update();
    EXPECT_EQ(1, pads.GetButton(0, 3));
    EXPECT_EQ(0, pads.GetButton(0, 0));
}

// A pad's buttons are named as its maker prints them: the mapping SDL has for the pad says which
// button is which, its maker's ids which names are printed on them.
TEST_F(PadTest, ButtonLabelsFollowTheControllerMappingAndTheMaker)
{
    // labels[0] belongs to element 4, the first button, hence the element - 4 below.
    struct Pad {
        const char* name;
        Uint16 vendor, product;
        const char* labels[HJK_PAD_BUTTONS];
    } kinds[] = {
        {"Xbox 360 pad", 0x045E, 0x028E, {"A", "B", "X", "Y", "LB", "RB", "LT", "RT", "Back", "Start", "LS", "RS"}},
        {"PS4 pad",
         0x054C,
         0x09CC,
         {"Cross", "Circle", "Square", "Triangle", "L1", "R1", "L2", "R2", "Share", "Options", "L3", "R3"}},
    };
    for (const Pad& kind : kinds) {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // Six axes and fifteen buttons cover a0 to a5 and b0 to b14 in the mapping string.
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.vendor_id = kind.vendor;
        desc.product_id = kind.product;
        desc.name = kind.name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        // The mapping the pad's community database line would give, for this pad's GUID.
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
        std::string mapping = std::string(guid) + "," + kind.name +
                              ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
                              "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                              "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5";
        // The mapping is found by GUID, so it has to be in place before Initialize opens the pad.
        // SDL returns 1 for a new mapping and 0 for an updated one; a negative result is an error.
        ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
        handles.push_back(SDL_JoystickOpen(index));
        ASSERT_EQ(0, pads.Initialize(nullptr));
        char label[16];
        for (int element = 4; element < HJK_PAD_ELEMENTS; ++element) {
            EXPECT_EQ(0, pads.GetLabel(0, element, label, sizeof label)) << kind.name << element;
            EXPECT_STREQ(kind.labels[element - 4], label) << kind.name << element;
        }
        // Directions, an empty slot and a buffer too small for the name.
        EXPECT_EQ(-1, pads.GetLabel(0, 0, label, sizeof label));
        EXPECT_STREQ("", label);
        EXPECT_EQ(-1, pads.GetLabel(1, 4, label, sizeof label));
        // Four bytes hold three characters and the terminator: Triangle is cut to Tri, while Y
        // fits whole, and the call succeeds in both cases.
        EXPECT_EQ(0, pads.GetLabel(0, 7, label, 4));
        EXPECT_EQ(std::string(kind.labels[3]).substr(0, 3), label);
        // Release and detach before the next kind is attached, so that it becomes pad 0 again.
        pads.Release();
        DetachVirtual(handles.back());
    }

    // A plain joystick has no printed names the game could know.
    AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    char label[16];
    EXPECT_EQ(-1, pads.GetLabel(0, 4, label, sizeof label));
}

TEST_F(PadTest, FindPadButtonHonoursMaskAndDownOnly)
{
    SDL_Joystick* joystick = AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_PRESSED);  // element 5
    pads.Update();
    int element = -1;
    // Element 5 is bit 0x20, which 0x0F lacks and 0x30 contains.
    EXPECT_EQ(0, pads.FindButton(0, &element, 1, 0x0F));
    EXPECT_EQ(-1, element);
    EXPECT_EQ(1, pads.FindButton(0, &element, 1, 0x30));
    EXPECT_EQ(5, element);
    pads.Update();
    EXPECT_EQ(2, pads.FindButton(0, &element, 0, 0x30));

    SDL_JoystickSetVirtualButton(joystick, 1, SDL_RELEASED);
    pads.Update();
    element = -1;
    EXPECT_EQ(0, pads.FindButton(0, &element, 1, 0xFFFF)) << "released this frame is not down";
    EXPECT_EQ(-1, element);
    // Without the down-only flag a release counts as a find, and its -1 is returned along with the
    // element.
    EXPECT_EQ(-1, pads.FindButton(0, &element, 0, 0xFFFF));
    EXPECT_EQ(5, element);

    // The lowest element in the mask wins.
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    pads.Update();
    EXPECT_EQ(1, pads.FindButton(0, &element, 1, 0xFFFF));
    EXPECT_EQ(0, element);
    // Elements 0, 4 and 7 are down. 0xFFFE takes away bit 0, so 4 is the next lowest; a mask of
    // bit 7 alone leaves 7.
    EXPECT_EQ(1, pads.FindButton(0, &element, 1, 0xFFFE));
    EXPECT_EQ(4, element);
    EXPECT_EQ(1, pads.FindButton(0, &element, 1, 1u << 7));
    EXPECT_EQ(7, element);

    for (int pad : {-1, 8, 100})
        EXPECT_EQ(0, pads.FindButton(pad, &element, 0, 0xFFFFFFFF));
}

TEST_F(PadTest, FindAnyPadButtonSearchesPadsInOrder)
{
    SDL_Joystick* first = AttachJoystick();
    SDL_Joystick* second = AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    ASSERT_EQ(2, pads.GetCount());
    SDL_JoystickSetVirtualButton(second, 2, SDL_PRESSED);  // pad 1 element 6
    pads.Update();
    int pad = -1, element = -1;
    EXPECT_EQ(1, pads.FindAnyButton(&pad, &element, 1, 0xFFFF));
    EXPECT_EQ(1, pad);
    EXPECT_EQ(6, element);
    pad = element = -1;
    // 0x3F ends at element 5, so the press on element 6 is not found and the outputs keep their
    // -1.
    EXPECT_EQ(0, pads.FindAnyButton(&pad, &element, 1, 0x3F));
    EXPECT_EQ(-1, pad);

    SDL_JoystickSetVirtualButton(first, 11, SDL_PRESSED);  // pad 0 element 15
    pads.Update();
    // The pad order comes before the element order: pad 0 wins with element 15 although pad 1 has
    // the lower element 6 down.
    EXPECT_EQ(1, pads.FindAnyButton(&pad, &element, 1, 0xFFFF));
    EXPECT_EQ(0, pad);
    EXPECT_EQ(15, element);
    // Without bit 15 pad 0 has nothing to offer, and the search goes on to pad 1, whose button is
    // in its second frame.
    EXPECT_EQ(2, pads.FindAnyButton(&pad, &element, 1, 0x7FFF));
    EXPECT_EQ(1, pad);
    EXPECT_EQ(6, element);
}

TEST_F(PadTest, SecondPadPluggedInWhileRunningIsAppended)
{
    SDL_Joystick* first = AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    ASSERT_EQ(1, pads.GetCount());
    SDL_JoystickSetVirtualButton(first, 0, SDL_PRESSED);
    pads.Update();
    ASSERT_EQ(1, pads.GetButton(0, 4));

    SDL_Joystick* second = AttachController();
    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    // This Update opens the new pad and reads it in the same frame, without restarting the
    // counters of the first.
    pads.Update();
    EXPECT_EQ(2, pads.GetCount());
    EXPECT_EQ(2, pads.GetButton(0, 4)) << "the first pad goes on counting";
    EXPECT_EQ(1, pads.GetButton(1, 5));
    EXPECT_EQ(0, pads.GetButton(1, 4));
}

TEST_F(PadTest, UnpluggedPadReadsNothingAndItsSlotIsTakenByTheNextPad)
{
    SDL_Joystick* first = AttachJoystick();
    SDL_Joystick* second = AttachJoystick();
    ASSERT_EQ(0, pads.Initialize(nullptr));
    SDL_JoystickSetVirtualButton(first, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(first, 0, 32767);
    SDL_JoystickSetVirtualButton(second, 0, SDL_PRESSED);
    pads.Update();
    pads.Update();
    ASSERT_EQ(2, pads.GetButton(0, 4));
    ASSERT_EQ(2, pads.GetButton(0, 3));

    // Unplugging acts like letting go of everything: the held button and the stick direction both
    // read -1 for one frame and then 0.
    DetachVirtual(first);
    pads.Update();
    EXPECT_EQ(-1, pads.GetButton(0, 4));
    EXPECT_EQ(-1, pads.GetButton(0, 3));
    EXPECT_EQ(3, pads.GetButton(1, 4)) << "pads after an unplugged one go on";
    pads.Update();
    EXPECT_EQ(0, pads.GetButton(0, 4));
    EXPECT_EQ(4, pads.GetButton(1, 4));
    // The emptied slot still counts, so pad 1 keeps its number.
    EXPECT_EQ(2, pads.GetCount());

    SDL_Joystick* replugged = AttachJoystick();
    SDL_JoystickSetVirtualButton(replugged, 2, SDL_PRESSED);
    pads.Update();
    EXPECT_EQ(2, pads.GetCount());
    EXPECT_EQ(1, pads.GetButton(0, 6)) << "the new pad takes the free slot";
    // Five Updates since the press: neither the unplugging nor the new pad in slot 0 interrupted
    // this counter.
    EXPECT_EQ(5, pads.GetButton(1, 4));
}

TEST_F(PadTest, AtMostEightPadsAreOpened)
{
    std::vector<SDL_Joystick*> joysticks;
    for (int i = 0; i < 9; ++i)
        joysticks.push_back(AttachJoystick());
    ASSERT_EQ(0, pads.Initialize(nullptr));
    EXPECT_EQ(8, pads.GetCount());
    // The eighth joystick has slot 7; the ninth presses a different button, so its input could be
    // told apart if it came through.
    SDL_JoystickSetVirtualButton(joysticks[7], 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joysticks[8], 1, SDL_PRESSED);
    pads.Update();
    EXPECT_EQ(1, pads.GetButton(7, 4));
    int pad = -1, element = -1;
    EXPECT_EQ(1, pads.FindAnyButton(&pad, &element, 1, 0xFFFF));
    EXPECT_EQ(7, pad);
    EXPECT_EQ(0, pads.GetButton(8, 5));
    // Update looks for new pads too, but with eight slots taken the ninth joystick stays out.
    EXPECT_EQ(8, pads.GetCount());
}

}  // namespace
