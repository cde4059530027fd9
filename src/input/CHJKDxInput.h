/*
 * Puts the pads, the keyboard and the mouse behind the one input interface the application talks
 * to. Initialize opens the devices, then BeginFrame polls them once per frame, and the getters
 * answer from the counters that poll left behind. The cursor position is the exception, being read
 * afresh on each call. The class keeps no input state of its own, only the three device objects.
 */
#pragma once

#include "app/IHJKInput.h"
#include "input/CHJKDxKey.h"
#include "input/CHJKDxMouse.h"
#include "input/CHJKDxPad.h"

// The input module: joysticks, keyboard and mouse, polled once per frame in BeginFrame.
class CHJKDxInput : public IHJKInput {
public:
    CHJKDxInput() = default;
    ~CHJKDxInput() override;

    bool Initialize(IHJKApp* app) override;
    bool Finalize() override;
    bool SecondInitialize() override;
    bool BeginFrame() override;
    bool EndFrame() override;

    int GetPadButton(int pad, int element) override;
    int GetPadButtonState(int pad, int element) override;
    int GetPadCount() override;
    int FindPadButton(int pad, int* element, int downOnly, uint32_t mask) override;
    int FindAnyPadButton(int* pad, int* element, int downOnly, uint32_t mask) override;
    int GetKey(int code) override;
    int GetKeyState(int code) override;
    char GetKeyChar(int code) override;
    int GetKeyName(char* buffer, int code) override;
    int GetPressedKey() override;
    int GetMousePos(int* x, int* y, int* wheel) override;
    int GetMouseX() override;
    int GetMouseY() override;
    int GetMouseButton(int button) override;
    int GetMouseButtonState(int button) override;
    int SetMousePos(int x, int y, int ignored) override;
    int ShowMouseCursor(int show) override;
    int SetKeyMap(const int32_t* map, int count) override;
    int SetPadMap(const int32_t* map, int count) override;
    int GetPadButtonLabel(int pad, int element, char* buffer, int size) override;

private:
    // Members are destroyed in reverse order, so the mouse closes first and the pads last.
    CHJKDxPad pads;
    CHJKDxKey keyboard;
    CHJKDxMouse mouse;
};
