// Joysticks and pads through SDL: direction and button state counters per pad.

#include "input/CHJKDxPad.h"

#include "input/HJKInputCounter.h"

#include <SDL.h>

#include <cstdio>

namespace {

// These values index the marks and counters. MarkController also uses 0 to 3 as loop indices, so
// the order of the directions must match its table of D-pad buttons.
enum PadElement { PAD_UP = 0, PAD_DOWN = 1, PAD_LEFT = 2, PAD_RIGHT = 3, PAD_FIRST_BUTTON = 4 };

// A controller button, or a trigger read as a button.
struct ControllerInput {
    // Each entry sets one of the two fields and leaves the other invalid; an invalid button tells
    // MarkController to read the trigger instead.
    SDL_GameControllerButton button;
    SDL_GameControllerAxis trigger;
};

// The position in this table is the button number the program sees: entry 0 becomes element 4,
// entry 6, the left trigger, element 10. The label tables have to keep the same order.
const ControllerInput kControllerButtons[HJK_PAD_BUTTONS] = {
    {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_AXIS_INVALID},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_AXIS_INVALID},
};

// Labels in the order of kControllerButtons.
const char* const kXboxLabels[HJK_PAD_BUTTONS] = {"A",  "B",  "X",    "Y",     "LB", "RB",
                                                  "LT", "RT", "Back", "Start", "LS", "RS"};
const char* const kPlayStationLabels[HJK_PAD_BUTTONS] = {"Cross", "Circle", "Square", "Triangle", "L1", "R1",
                                                         "L2",    "R2",     "Share",  "Options",  "L3", "R3"};

// Selects the label set in GetLabel; each type not listed here gets the Xbox names.
bool IsPlayStation(SDL_GameController* controller)
{
    switch (SDL_GameControllerGetType(controller)) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
        return true;
    default:
        return false;
    }
}

bool IsPad(int pad)
{
    return pad >= 0 && pad < HJK_PAD_COUNT;
}

bool IsElement(int element)
{
    return element >= 0 && element < HJK_PAD_ELEMENTS;
}

}  // namespace

// Brings SDL's axis range to the scale of HJK_PAD_AXIS_THRESHOLD. For 16384 the sum is 49152, the
// quotient 1500 and the result 500; for -1 the quotient is 999 and the result -1. The largest
// product, 65535 * 2000, still fits a 32-bit int.
int HJKScaleAxis(int value)
{
    // -32768 maps to -1000, 0 to 0 and 32767 to +1000; the numerator is never negative, so the
    // division rounds down.
    return (value + 32768) * 2000 / 65535 - 1000;
}

CHJKDxPad::CHJKDxPad()
{
    // Fills elementMap, which has no use as an index table before that.
    SetMap(nullptr, 0);
}

int CHJKDxPad::SetMap(const int32_t* map, int count)
{
    return HJKSetInputMap(elementMap, HJK_PAD_ELEMENTS, map, count);
}

CHJKDxPad::~CHJKDxPad()
{
    Release();
}

int CHJKDxPad::Initialize(IHJKApp* app)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) < 0) {
        Log(HJK_LOG_LIB_ERROR, "CHJKDxPad::Initialize|: DirectInput8Create Failed");
        return -1;
    }
    // Set before anything else can fail, so that the Release below, or the one in the destructor,
    // gives the subsystems back.
    started = true;
    // Pads are polled every frame; their events would only fill the application's queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);

    int devices = SDL_NumJoysticks();
    if (devices < 0) {
        Log(HJK_LOG_LIB_ERROR, "CHJKDxPad::Initialize|: EnumDevices Failed");
        Release();
        return -1;
    }
    int found = 0;
    // A device that fails to open takes no slot: if the second of three fails, the third becomes
    // pad 1. This keeps the pads without gaps, as Update expects.
    for (int index = 0; index < devices && found < HJK_PAD_COUNT; ++index) {
        if (OpenDevice(index, found) == 0)
            ++found;
    }
    Log(HJK_LOG_LIB_INFO, "CHJKDxPad::Initialize|: Find %d Pad(s)", found);
    count = found;
    for (int pad = 0; pad < count; ++pad) {
        ready[pad] = true;
        Log(HJK_LOG_LIB_INFO, "CHJKDxPad::Initialize|: Pad(%d) Inited", pad);
    }
    Log(HJK_LOG_LIB_INFO, "CHJKDxPad::Initialize|: End");
    return 0;
}

// The devices are closed before the subsystems they belong to are shut down. started makes sure
// each successful start is matched by one quit, so a later call, such as the destructor's, finds
// nothing left to do.
int CHJKDxPad::Release()
{
    ReleaseDevices();
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        started = false;
    }
    return 0;
}

int CHJKDxPad::ReleaseDevices()
{
    for (int pad = 0; pad < HJK_PAD_COUNT; ++pad) {
        CloseDevice(pad);
        ready[pad] = false;
    }
    count = 0;
    return 0;
}

// Opens the device as a game controller if SDL has a mapping for it, otherwise, or if that fails,
// as a plain joystick. Returns -1 with the slot emptied when neither works. The slot must be empty
// beforehand, since its old handles are overwritten without being closed.
int CHJKDxPad::OpenDevice(int deviceIndex, int pad)
{
    if (!IsPad(pad))
        return -1;
    Device& slot = device[pad];
    slot.controller = SDL_IsGameController(deviceIndex) ? SDL_GameControllerOpen(deviceIndex) : nullptr;
    slot.joystick = slot.controller ? SDL_GameControllerGetJoystick(slot.controller) : SDL_JoystickOpen(deviceIndex);
    if (!slot.joystick) {
        CloseDevice(pad);
        return -1;
    }
    // The instance id stays with the device while it is connected, whereas device indices shift as
    // others come and go; IsOpen relies on it.
    slot.instanceId = SDL_JoystickInstanceID(slot.joystick);
    return 0;
}

// A controller owns the joystick handle taken from it, so only one of the two is closed. The slot
// then holds null handles and id -1, which marks it as free for a newly plugged device.
void CHJKDxPad::CloseDevice(int pad)
{
    Device& slot = device[pad];
    if (slot.controller)
        SDL_GameControllerClose(slot.controller);
    else if (slot.joystick)
        SDL_JoystickClose(slot.joystick);
    slot = Device{nullptr, nullptr, -1};
}

// Keeps OpenPluggedDevices from opening a device a second time into another slot.
bool CHJKDxPad::IsOpen(int32_t instanceId) const
{
    for (int pad = 0; pad < count; ++pad) {
        if (device[pad].joystick && device[pad].instanceId == instanceId)
            return true;
    }
    return false;
}

// Prefers a slot whose pad was unplugged, so a pad plugged back in usually gets its old number.
// With two slots used and pad 0 gone the result is 0; with both connected it is 2 if there is
// room, and -1 when all slots are taken.
int CHJKDxPad::FreeSlot() const
{
    for (int pad = 0; pad < count; ++pad) {
        if (ready[pad] && !device[pad].joystick)
            return pad;
    }
    return count < HJK_PAD_COUNT ? count : -1;
}

// Runs every frame to pick up devices connected since the last one. Devices already open are
// skipped by instance id.
void CHJKDxPad::OpenPluggedDevices()
{
    int devices = SDL_NumJoysticks();
    for (int index = 0; index < devices; ++index) {
        SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(index);
        // A negative id means the index is no longer valid. The id that failed last is skipped
        // too, or the same device would be tried and logged in every frame; plugged in again, it
        // has a new id and gets another chance.
        if (instanceId < 0 || instanceId == failedInstanceId || IsOpen(instanceId))
            continue;
        int pad = FreeSlot();
        if (pad < 0)
            return;
        if (OpenDevice(index, pad) != 0) {
            failedInstanceId = instanceId;
            Log(HJK_LOG_LIB_ERROR, "CHJKDxPad::Update|: Open(%d) Failed", index);
            continue;
        }
        ready[pad] = true;
        // Only a slot at the end makes the range longer; a reused one is already counted.
        if (pad == count)
            ++count;
        Log(HJK_LOG_LIB_INFO, "CHJKDxPad::Update|: Pad(%d) Inited", pad);
    }
}

// Returns -1 only for a slot that was never filled. An unplugged pad gives 0 and stays ready, so
// its counters go on advancing as not pressed and the pads after it are still reached.
int CHJKDxPad::Poll(int pad)
{
    if (!IsPad(pad) || !ready[pad])
        return -1;
    Device& slot = device[pad];
    if (slot.joystick && !SDL_JoystickGetAttached(slot.joystick)) {
        Log(HJK_LOG_LIB_INFO, "CHJKDxPad::Poll|: Pad(%d) Removed", pad);
        CloseDevice(pad);
    }
    // An unplugged pad reads as nothing pressed.
    if (!slot.joystick)
        return 0;
    if (slot.controller)
        MarkController(pad);
    else
        MarkJoystick(pad);
    return 0;
}

// Turns a scaled stick position into direction marks; SDL's y axis grows downwards, so negative y
// is up. A value equal to the threshold marks nothing, and a diagonal marks two directions.
void CHJKDxPad::MarkDirections(int pad, int x, int y)
{
    if (y < -HJK_PAD_AXIS_THRESHOLD)
        Mark(pad, PAD_UP);
    if (y > HJK_PAD_AXIS_THRESHOLD)
        Mark(pad, PAD_DOWN);
    if (x < -HJK_PAD_AXIS_THRESHOLD)
        Mark(pad, PAD_LEFT);
    if (x > HJK_PAD_AXIS_THRESHOLD)
        Mark(pad, PAD_RIGHT);
}

// The left stick and the D-pad mark the same four elements, so either one moves, and using both
// still counts as one press.
void CHJKDxPad::MarkController(int pad)
{
    SDL_GameController* controller = device[pad].controller;
    MarkDirections(pad, HJKScaleAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX)),
                   HJKScaleAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY)));
    const SDL_GameControllerButton dpad[4] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                              SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    for (int direction = 0; direction < 4; ++direction) {
        if (SDL_GameControllerGetButton(controller, dpad[direction]))
            Mark(pad, direction);
    }
    for (int button = 0; button < HJK_PAD_BUTTONS; ++button) {
        const ControllerInput& input = kControllerButtons[button];
        // A trigger rests at 0 and reaches 1000 after scaling, so it counts as a button once it is
        // past the same threshold as the stick.
        bool down = input.button != SDL_CONTROLLER_BUTTON_INVALID
                        ? SDL_GameControllerGetButton(controller, input.button) != 0
                        : HJKScaleAxis(SDL_GameControllerGetAxis(controller, input.trigger)) > HJK_PAD_AXIS_THRESHOLD;
        if (down)
            Mark(pad, PAD_FIRST_BUTTON + button);
    }
}

void CHJKDxPad::MarkJoystick(int pad)
{
    SDL_Joystick* joystick = device[pad].joystick;
    int axes = SDL_JoystickNumAxes(joystick);
    // A missing axis is taken as 0, which scales to 0, the centre, and marks no direction.
    int x = axes > 0 ? SDL_JoystickGetAxis(joystick, 0) : 0;
    int y = axes > 1 ? SDL_JoystickGetAxis(joystick, 1) : 0;
    MarkDirections(pad, HJKScaleAxis(x), HJKScaleAxis(y));
    if (SDL_JoystickNumHats(joystick) > 0) {
        // Only the first hat is read. A diagonal sets two bits, so the tests are separate rather
        // than an else chain.
        Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        if (hat & SDL_HAT_UP)
            Mark(pad, PAD_UP);
        if (hat & SDL_HAT_DOWN)
            Mark(pad, PAD_DOWN);
        if (hat & SDL_HAT_LEFT)
            Mark(pad, PAD_LEFT);
        if (hat & SDL_HAT_RIGHT)
            Mark(pad, PAD_RIGHT);
    }
    int buttons = SDL_JoystickNumButtons(joystick);
    // Without a mapping the device's own button order is used: its button 2 becomes element 6.
    // Buttons beyond HJK_PAD_BUTTONS are ignored.
    for (int button = 0; button < HJK_PAD_BUTTONS && button < buttons; ++button) {
        if (SDL_JoystickGetButton(joystick, button))
            Mark(pad, PAD_FIRST_BUTTON + button);
    }
}

// The range check covers the physical element; the mark is then stored under the element it is
// mapped to. Several inputs may share one, since Update only tests for nonzero.
int CHJKDxPad::Mark(int pad, int element)
{
    if (!IsPad(pad) || !IsElement(element))
        return -1;
    HJKAddMark(marks[pad][elementMap[element]]);
    return 0;
}

int CHJKDxPad::Update()
{
    if (started) {
        // SDL's joystick state has to be refreshed first: the device list, the attached test and
        // the button readings below all depend on it, and with joystick events ignored it is asked
        // for here.
        SDL_JoystickUpdate();
        OpenPluggedDevices();
    }
    // Pads are opened without gaps from 0: the first pad that cannot be polled ends the step.
    for (int pad = 0; pad < HJK_PAD_COUNT; ++pad) {
        if (Poll(pad) != 0)
            break;
        for (int element = 0; element < HJK_PAD_ELEMENTS; ++element) {
            HJKAdvanceCounter(state[pad][element], marks[pad][element] != 0);
            // Cleared for the next frame, or a released button would stay down.
            marks[pad][element] = 0;
        }
    }
    return 0;
}

// Returns the counter as the last Update left it, or 0 for a pad or element out of range.
int CHJKDxPad::GetButton(int pad, int element)
{
    return IsPad(pad) && IsElement(element) ? state[pad][element] : 0;
}

int CHJKDxPad::GetButtonState(int pad, int element)
{
    return IsPad(pad) && IsElement(element) ? HJKEdgeClass(state[pad][element]) : 0;
}

// Copies the name printed on a button, cut to fit size. Element 4 gives "A" or "Cross".
// Directions, plain joysticks and unplugged pads have no label: they leave an empty string and
// return -1. The element is taken as the physical one, without the map.
int CHJKDxPad::GetLabel(int pad, int element, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    buffer[0] = '\0';
    if (!IsPad(pad) || element < PAD_FIRST_BUTTON || element >= HJK_PAD_ELEMENTS)
        return -1;
    SDL_GameController* controller = device[pad].controller;
    if (!controller || !SDL_GameControllerGetAttached(controller))
        return -1;
    const char* const* labels = IsPlayStation(controller) ? kPlayStationLabels : kXboxLabels;
    snprintf(buffer, static_cast<size_t>(size), "%s", labels[element - PAD_FIRST_BUTTON]);
    return 0;
}

// Unplugged pads stay in this number, because their slots are kept for reuse.
int CHJKDxPad::GetCount()
{
    return count;
}

// Bit n of mask admits element n, so 0x30 looks at the first two buttons only. The lowest matching
// element wins and its counter is returned. With downOnly a counter must be above 0; without it,
// any nonzero counter matches. On 0 outElement is left untouched.
int CHJKDxPad::FindButton(int pad, int* outElement, int downOnly, uint32_t mask)
{
    if (!IsPad(pad))
        return 0;
    for (int element = 0; element < HJK_PAD_ELEMENTS; ++element) {
        if (!(mask & (1u << element)))
            continue;
        int32_t counter = state[pad][element];
        if (downOnly ? counter > 0 : counter != 0) {
            if (outElement)
                *outElement = element;
            return counter;
        }
    }
    return 0;
}

// Lower pad numbers come first. Both outputs are written only when something is found, so callers
// have to check the result before using them.
int CHJKDxPad::FindAnyButton(int* outPad, int* outElement, int downOnly, uint32_t mask)
{
    for (int pad = 0; pad < HJK_PAD_COUNT; ++pad) {
        int counter = FindButton(pad, outElement, downOnly, mask);
        if (counter != 0) {
            if (outPad)
                *outPad = pad;
            return counter;
        }
    }
    return 0;
}
