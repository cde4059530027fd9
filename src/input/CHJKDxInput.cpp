// The input module: polls the pads, the keyboard and the mouse once per frame and answers for their
// state counters.

#include "input/CHJKDxInput.h"

// The devices are not closed in this body: the members' own destructors do that after it, so this
// line is logged while they are still open.
CHJKDxInput::~CHJKDxInput()
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxInput::~CHJKDxInput|: Done");
}

// The three results are dropped and true is returned in every case, so a missing pad or mouse does
// not stop the program from starting.
bool CHJKDxInput::Initialize(IHJKApp* app)
{
    // A device that fails is logged by itself and reads as nothing pressed.
    pads.Initialize(app);
    mouse.Init(app);
    keyboard.Initialize(app);
    return true;
}

// Nothing is released here; pads, keyboard and mouse stay open until this object is destroyed.
bool CHJKDxInput::Finalize()
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxInput::Finalize|: Done");
    return true;
}

bool CHJKDxInput::SecondInitialize()
{
    return true;
}

bool CHJKDxInput::BeginFrame()
{
    // This has to run exactly once per frame: each call advances the counters one step, so a
    // second call would age every press twice. The results are ignored, so one failing device does
    // not keep the others from being polled.
    pads.Update();
    mouse.Update();
    keyboard.Update();
    return true;
}

bool CHJKDxInput::EndFrame()
{
    return true;
}

int CHJKDxInput::GetPadButton(int pad, int element)
{
    return pads.GetButton(pad, element);
}

int CHJKDxInput::GetPadButtonState(int pad, int element)
{
    return pads.GetButtonState(pad, element);
}

int CHJKDxInput::GetPadCount()
{
    return pads.GetCount();
}

int CHJKDxInput::FindPadButton(int pad, int* element, int downOnly, uint32_t mask)
{
    return pads.FindButton(pad, element, downOnly, mask);
}

int CHJKDxInput::FindAnyPadButton(int* pad, int* element, int downOnly, uint32_t mask)
{
    return pads.FindAnyButton(pad, element, downOnly, mask);
}

int CHJKDxInput::GetKey(int code)
{
    return keyboard.GetKey(code);
}

int CHJKDxInput::GetKeyState(int code)
{
    return keyboard.GetKeyState(code);
}

char CHJKDxInput::GetKeyChar(int code)
{
    return keyboard.GetKeyChar(code);
}

int CHJKDxInput::GetPadButtonLabel(int pad, int element, char* buffer, int size)
{
    return pads.GetLabel(pad, element, buffer, size);
}

int CHJKDxInput::GetKeyName(char* buffer, int code)
{
    return keyboard.GetKeyName(buffer, code);
}

int CHJKDxInput::GetPressedKey()
{
    return keyboard.GetPressedKey();
}

// The position is read from the system at the moment of the call, while the wheel direction is the
// one the last BeginFrame worked out.
int CHJKDxInput::GetMousePos(int* x, int* y, int* wheel)
{
    return mouse.GetPos(x, y, wheel);
}

int CHJKDxInput::GetMouseX()
{
    return mouse.GetX();
}

int CHJKDxInput::GetMouseY()
{
    return mouse.GetY();
}

int CHJKDxInput::GetMouseButton(int button)
{
    return mouse.GetButton(button);
}

int CHJKDxInput::GetMouseButtonState(int button)
{
    return mouse.GetButtonState(button);
}

// The third argument has no effect; only x and y reach the mouse.
int CHJKDxInput::SetMousePos(int x, int y, int ignored)
{
    return mouse.SetPos(x, y);
}

int CHJKDxInput::ShowMouseCursor(int show)
{
    return mouse.ShowCursor(show);
}

int CHJKDxInput::SetKeyMap(const int32_t* map, int count)
{
    return keyboard.SetMap(map, count);
}

int CHJKDxInput::SetPadMap(const int32_t* map, int count)
{
    return pads.SetMap(map, count);
}
