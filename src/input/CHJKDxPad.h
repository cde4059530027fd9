#pragma once

#include "app/HJKDebugOut.h"

#include <cstdint>

class IHJKApp;
typedef struct _SDL_Joystick SDL_Joystick;
typedef struct _SDL_GameController SDL_GameController;

const int HJK_PAD_COUNT = 8;      // pads 0..7
const int HJK_PAD_ELEMENTS = 16;  // 0 up, 1 down, 2 left, 3 right, 4..15 buttons 1..12
const int HJK_PAD_BUTTONS = 12;
const int HJK_PAD_AXIS_THRESHOLD = 300;  // a direction counts beyond +-300 of +-1000

// An SDL axis reading (-32768..32767) scaled linearly onto -1000..1000.
int HJKScaleAxis(int value);

// Up to eight joysticks reduced to 16 digital elements each, every element with a state counter.
// Pads are opened in SDL's order. Where SDL has a game-controller mapping for a pad its buttons come
// in this fixed order: 4 A, 5 B, 6 X, 7 Y (bottom, right, left, top face button), 8 left shoulder,
// 9 right shoulder, 10 left trigger, 11 right trigger, 12 back, 13 start, 14 left stick press,
// 15 right stick press; the left stick and the D-pad give the directions. Other joysticks give their
// first twelve buttons in SDL's order, and axes 0 and 1 and hat 0 give the directions.
// A pad plugged in while running takes the slot of a pad that was unplugged, or else the next free
// slot; an unplugged pad reads as nothing pressed.
class CHJKDxPad : public CHJKBase {
public:
    CHJKDxPad();
    ~CHJKDxPad() override;

    virtual int Initialize(IHJKApp* app);
    virtual int Release();
    virtual int ReleaseDevices();
    virtual int Poll(int pad);
    virtual int Mark(int pad, int element);
    // map[k]: the element that physical element k of every pad counts as (see IHJKInput::SetPadMap).
    int SetMap(const int32_t* map, int count);
    virtual int OpenDevice(int deviceIndex, int pad);
    virtual int Update();
    virtual int GetButton(int pad, int element);
    virtual int GetButtonState(int pad, int element);
    virtual int GetCount();
    virtual int FindButton(int pad, int* outElement, int downOnly, uint32_t mask);
    virtual int FindAnyButton(int* outPad, int* outElement, int downOnly, uint32_t mask);
    // The printed name of a button of a pad SDL maps as a game controller: A, B, X, Y, LB, RB, LT, RT,
    // Back, Start, LS, RS, or the PlayStation names (Cross, Circle, Square, Triangle, L1... Share,
    // Options) for those pads. -1 and "" for directions, plain joysticks and empty slots.
    int GetLabel(int pad, int element, char* buffer, int size);

private:
    struct Device {
        SDL_Joystick* joystick;
        SDL_GameController* controller;  // set when SDL maps the joystick as a game controller
        int32_t instanceId;
    };

    void OpenPluggedDevices();
    bool IsOpen(int32_t instanceId) const;
    int FreeSlot() const;
    void CloseDevice(int pad);
    void MarkDirections(int pad, int x, int y);
    void MarkController(int pad);
    void MarkJoystick(int pad);

    int32_t state[HJK_PAD_COUNT][HJK_PAD_ELEMENTS] = {};
    int32_t marks[HJK_PAD_COUNT][HJK_PAD_ELEMENTS] = {};
    int32_t elementMap[HJK_PAD_ELEMENTS];
    bool ready[HJK_PAD_COUNT] = {};
    Device device[HJK_PAD_COUNT] = {};
    bool started = false;
    int32_t count = 0;
    int32_t failedInstanceId = -1;  // a device that would not open is not retried every frame
};
