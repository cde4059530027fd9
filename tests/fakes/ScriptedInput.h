#pragma once

#include "app/IHJKInput.h"

#include <cstdint>

// Input whose counters the test sets; pad 0 only. The mouse: its position in picture pixels, the
// wheel's direction this frame (-1, 0, +1) and the counters of buttons 0 left, 1 right, 2 middle.
class ScriptedInput : public IHJKInput {
public:
    int keys[256] = {};
    int pad[16] = {};
    int mouseX = 0, mouseY = 0, wheel = 0;
    int mouseButtons[3] = {};

    void Clear();

    bool Initialize(IHJKApp*) override { return true; }
    bool Finalize() override { return true; }
    int GetPadButton(int padIndex, int element) override;
    int GetPadButtonState(int, int) override { return 0; }
    int GetPadCount() override { return 1; }
    int FindPadButton(int, int*, int, uint32_t) override { return -1; }
    int FindAnyPadButton(int*, int*, int, uint32_t) override { return -1; }
    int GetKey(int code) override { return code >= 0 && code < 256 ? keys[code] : 0; }
    int GetKeyState(int) override { return 0; }
    char GetKeyChar(int) override { return 0; }
    int GetKeyName(char*, int) override { return -1; }
    int GetPressedKey() override { return -1; }
    int GetMousePos(int* x, int* y, int* wheelDirection) override;
    int GetMouseX() override { return mouseX; }
    int GetMouseY() override { return mouseY; }
    int GetMouseButton(int button) override { return button >= 0 && button < 3 ? mouseButtons[button] : 0; }
    int GetMouseButtonState(int) override { return 0; }
    int SetMousePos(int, int, int) override { return 0; }
    int ShowMouseCursor(int) override { return 0; }
};
