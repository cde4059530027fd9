/*
 * Drives the input module through CHJKDxInput alone, with an SDL virtual joystick as the pad and
 * FakeWinApp as the program. The fixture supplies a fresh module; a test attaches a pad, sets its
 * buttons and axes, and calls BeginFrame to bring that state into the module before reading the
 * getters. Counters carry over between frames, so the number of BeginFrame calls between two
 * expectations matters.
 */
#include "fakes/FakeWinApp.h"
#include "fakes/LogFile.h"
#include "input/CHJKDxInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class InputModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body, yet TearDown still runs; the null defaults
        // of both members allow for that.
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
        input = new CHJKDxInput;
        input->CreateLog();
    }

    void TearDown() override
    {
        // The module goes first, while the pad and the joystick subsystem still exist.
        delete input;
        if (pad) {
            SDL_JoystickDetachVirtual(0);
            SDL_JoystickClose(pad);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    }

    void AttachController()
    {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
        // The tests read pad 0 and TearDown detaches index 0, so a joystick already present on the
        // machine has to stop the test here.
        ASSERT_EQ(0, index) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(nullptr, pad);
    }

    CHJKDxInput* input = nullptr;
    SDL_Joystick* pad = nullptr;
};

// The game fires with pad 0's element 4 and steers with elements 0..3, through the module only.
TEST_F(InputModuleTest, PadDrivesTheGameElementsThroughTheModule)
{
    AttachController();
    FakeWinApp app;  // no window
    EXPECT_TRUE(input->Initialize(&app));
    EXPECT_TRUE(input->SecondInitialize());
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(1, input->GetPadCount());

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(1, input->GetPadButton(0, 4));
    EXPECT_EQ(1, input->GetPadButtonState(0, 4));
    EXPECT_EQ(1, input->GetPadButton(0, 0));
    EXPECT_TRUE(input->EndFrame());
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(2, input->GetPadButton(0, 4));
    int element = -1, padIndex = -1;
    // Mask bit n admits element n: 0xFFF0 drops the directions, so the search passes over the held
    // element 0 and stops at 4.
    EXPECT_EQ(2, input->FindPadButton(0, &element, 1, 0xFFF0));
    EXPECT_EQ(4, element);
    EXPECT_EQ(2, input->FindAnyPadButton(&padIndex, &element, 1, 0x0F));
    EXPECT_EQ(0, padIndex);
    EXPECT_EQ(0, element);

    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(-1, input->GetPadButton(0, 4));
    EXPECT_EQ(4, input->GetPadButtonState(0, 4));
    EXPECT_EQ(0, input->GetPadButton(1, 4));
    EXPECT_EQ(0, input->GetPadButton(0, 16));
    EXPECT_TRUE(input->Finalize());
}

// The pad's Start button (element 13) bound to the B button (element 5): B pauses, Start reads as
// the element that B was, and a short map leaves the other elements as they are.
TEST_F(InputModuleTest, PadMapPutsAPhysicalButtonUnderAGameElement)
{
    AttachController();
    FakeWinApp app;
    ASSERT_TRUE(input->Initialize(&app));
    // The index is the game element, the value the physical one it reads: map[13] is 5, so B shows
    // as element 13, and map[5] is 13, so Start shows as element 5.
    const int32_t map[14] = {0, 1, 2, 3, 4, 13, 6, 7, 8, 9, 10, 11, 12, 5};
    ASSERT_EQ(0, input->SetPadMap(map, 14));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    input->BeginFrame();
    EXPECT_EQ(1, input->GetPadButton(0, 13));
    EXPECT_EQ(0, input->GetPadButton(0, 5));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    input->BeginFrame();
    EXPECT_EQ(-1, input->GetPadButton(0, 13));
    EXPECT_EQ(1, input->GetPadButton(0, 5));
    // 16 is one past the last element, so the map is refused; Start counting on to 2 under element
    // 5 shows that the earlier map stays in force.
    const int32_t bad[2] = {0, 16};
    EXPECT_EQ(-1, input->SetPadMap(bad, 2));
    input->BeginFrame();
    EXPECT_EQ(2, input->GetPadButton(0, 5));
}

TEST_F(InputModuleTest, PadsPluggedInAfterStartAreFound)
{
    FakeWinApp app;
    EXPECT_TRUE(input->Initialize(&app));
    EXPECT_EQ(0, input->GetPadCount());
    AttachController();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    // One frame both finds the pad and reads the button that was down before the module knew of
    // it.
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(1, input->GetPadCount());
    EXPECT_EQ(1, input->GetPadButton(0, 5));
}

// Like the devices' foreground cooperative level: while the program's window does not have the
// focus (a hidden window on the headless driver never gets it) pads read as up.
TEST_F(InputModuleTest, PadsReadNothingWhileTheWindowHasNoFocus)
{
    AttachController();
    FakeWinApp app;
    ASSERT_EQ(0, app.Start());
    ASSERT_EQ(nullptr, SDL_GetKeyboardFocus());
    EXPECT_TRUE(input->Initialize(&app));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(1, input->GetPadCount());
    EXPECT_EQ(0, input->GetPadButton(0, 4));
    // The app is a local and is gone by the time TearDown runs, so the module is ended here.
    delete input;
    input = nullptr;
}

TEST_F(InputModuleTest, ForwardsRangeChecksAndTables)
{
    FakeWinApp app;
    EXPECT_TRUE(input->Initialize(&app));
    EXPECT_TRUE(input->BeginFrame());
    EXPECT_EQ(0, input->GetKey(238));
    EXPECT_EQ(0, input->GetKey(-1));
    EXPECT_EQ(0, input->GetKeyState(HJK_KEY_Z));
    EXPECT_EQ('Z', input->GetKeyChar(HJK_KEY_Z));
    char name[13];
    EXPECT_EQ(0, input->GetKeyName(name, HJK_KEY_RETURN));
    EXPECT_STREQ("RETURN", name);
    // Code 84 has no name: the call fails and clears the buffer, which still held RETURN.
    EXPECT_EQ(-1, input->GetKeyName(name, 84));
    EXPECT_STREQ("", name);
    EXPECT_EQ(0, input->GetMouseButton(8));
    EXPECT_EQ(0, input->GetMouseButtonState(-1));
    EXPECT_EQ(0, input->GetMousePos(nullptr, nullptr, nullptr));
    EXPECT_FALSE(input->OnIdle());
    EXPECT_FALSE(input->Reserved(0, 0, 0, 0, 0, 0, 0));
}

TEST_F(InputModuleTest, LogsItsLifecycle)
{
    AttachController();
    std::string logName = input->GetLogFileName();
    FakeWinApp app;
    EXPECT_TRUE(input->Initialize(&app));
    EXPECT_TRUE(input->Finalize());
    // The last expected entry comes from the destructor, so it has to run before the log is read.
    delete input;
    input = nullptr;
    std::string log = ReadWholeFile(logName.c_str());
    const char* expected[][2] = {
        {"CHJKDxPad::Initialize", ": Find 1 Pad(s)"}, {"CHJKDxPad::Initialize", ": Pad(0) Inited"},
        {"CHJKDxPad::Initialize", ": End"},           {"CHJKDxKey::Initialize", ": Begin"},
        {"CHJKDxKey::Initialize", ": Succeeded"},     {"CHJKDxInput::Finalize", ": Done"},
        {"CHJKDxInput::~CHJKDxInput", ": Done"},
    };
    size_t position = 0;
    // Searching on from the previous hit makes the order of the table binding, while other entries
    // may stand in between.
    for (const auto& entry : expected) {
        size_t found = log.find(LogEntry(entry[0], entry[1]), position);
        ASSERT_NE(std::string::npos, found) << entry[0] << entry[1];
        // Looks back for the nearest tag and requires it to end exactly where the entry begins: a
        // 23-character tag at 100 needs the entry at 123.
        EXPECT_EQ(0u, log.rfind("<span class=\"lib_info\">", found) + strlen("<span class=\"lib_info\">") - found)
            << entry[0] << entry[1] << " is engine information";
        position = found;
    }
}

}  // namespace
