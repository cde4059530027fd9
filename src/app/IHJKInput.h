#pragma once

#include "app/IHJKModule.h"

#include <cstdint>

// State counter of a key, pad element or mouse button: 0 up, 1 pressed this frame, 2..255 frames held
// (saturating), -1 released this frame. Edge class: 0 none, 1 pressed, 2 held, 4 released.
// Pad elements: 0 up, 1 down, 2 left, 3 right, 4..15 buttons 1..12. Keys are DirectInput codes 0..237.
enum HJKKeyCode {
    HJK_KEY_ESCAPE = 1,
    HJK_KEY_BACK = 14,  // Backspace
    HJK_KEY_RETURN = 28,
    HJK_KEY_R = 19,
    HJK_KEY_P = 25,
    HJK_KEY_H = 35,
    HJK_KEY_LMENU = 56,
    HJK_KEY_F1 = 59,
    HJK_KEY_F11 = 87,
    HJK_KEY_F12 = 88,
    HJK_KEY_NUMPADENTER = 156,
    HJK_KEY_RMENU = 184,
    HJK_KEY_PAUSE = 197,
    HJK_KEY_Z = 44,
    HJK_KEY_X = 45,
    HJK_KEY_C = 46,
    HJK_KEY_SPACE = 57,
    HJK_KEY_F5 = 63,
    HJK_KEY_F6 = 64,
    HJK_KEY_F7 = 65,
    HJK_KEY_F8 = 66,
    HJK_KEY_F9 = 67,
    HJK_KEY_UP = 200,
    HJK_KEY_LEFT = 203,
    HJK_KEY_RIGHT = 205,
    HJK_KEY_DOWN = 208,
    HJK_KEY_DELETE = 211,
    HJK_KEY_1 = 2,  // the number row: 1..9 are 2..10, 0 is 11
    HJK_KEY_0 = 11,
    HJK_KEY_MINUS = 12,
    HJK_KEY_EQUALS = 13,
    HJK_KEY_TAB = 15,
    HJK_KEY_E = 18,
    HJK_KEY_Y = 21,
    HJK_KEY_LBRACKET = 26,
    HJK_KEY_RBRACKET = 27,
    HJK_KEY_LCONTROL = 29,
    HJK_KEY_S = 31,
    HJK_KEY_G = 34,
    HJK_KEY_LSHIFT = 42,
    HJK_KEY_N = 49,
    HJK_KEY_RSHIFT = 54,
    HJK_KEY_RCONTROL = 157,
    HJK_KEY_HOME = 199,
    HJK_KEY_PRIOR = 201,  // Page Up
    HJK_KEY_END = 207,
    HJK_KEY_NEXT = 209,  // Page Down
    HJK_KEY_INSERT = 210,
};

class IHJKInput : public IHJKModule {
public:
    ~IHJKInput() override = default;

    virtual int GetPadButton(int pad, int element) = 0;
    virtual int GetPadButtonState(int pad, int element) = 0;
    virtual int GetPadCount() = 0;
    virtual int FindPadButton(int pad, int* element, int downOnly, uint32_t mask) = 0;
    virtual int FindAnyPadButton(int* pad, int* element, int downOnly, uint32_t mask) = 0;
    virtual int GetKey(int code) = 0;
    virtual int GetKeyState(int code) = 0;
    virtual char GetKeyChar(int code) = 0;
    virtual int GetKeyName(char* buffer, int code) = 0;
    virtual int GetPressedKey() = 0;
    virtual int GetMousePos(int* x, int* y, int* wheel) = 0;
    virtual int GetMouseX() = 0;
    virtual int GetMouseY() = 0;
    virtual int GetMouseButton(int button) = 0;
    virtual int GetMouseButtonState(int button) = 0;
    virtual int SetMousePos(int x, int y, int ignored) = 0;
    virtual int ShowMouseCursor(int show) = 0;

    // Remapping under the reader: map[k] is the key code (or pad element of every pad) that the
    // physical key (element) k counts as; entries past count and a null map count as themselves.
    // -1 when a value is outside the codes (elements), and the previous map stays.
    virtual int SetKeyMap(const int32_t* map, int count) { return -1; }
    virtual int SetPadMap(const int32_t* map, int count) { return -1; }
    // The name a pad's maker prints on its physical button `element` ("A", "Start", "Cross"...), as a
    // C string in buffer (size bytes); -1 and "" when no pad with a known layout is plugged in there.
    virtual int GetPadButtonLabel(int pad, int element, char* buffer, int size) { return -1; }
};
