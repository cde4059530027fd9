#pragma once

#include "app/HJKDebugOut.h"

#include <atomic>
#include <cstdint>

class IHJKApp;
struct SDL_Window;
union SDL_Event;

const int HJK_MOUSE_BUTTONS = 8;  // 0 left, 1 right, 2 middle, 3..7 further buttons

// The system mouse: eight button counters, the wheel direction of the last frame and the cursor
// position in the coordinates of the picture drawn in the program's window.
class CHJKDxMouse : public CHJKBase {
public:
    ~CHJKDxMouse() override;

    virtual int Init(IHJKApp* app);
    virtual int Update();
    virtual int GetPos(int* x, int* y, int* wheel);
    virtual int GetX();
    virtual int GetY();
    virtual int GetButton(int button);
    virtual int GetButtonState(int button);
    virtual int SetPos(int x, int y);
    virtual int ShowCursor(int show);

private:
    // Sees the wheel events the application takes off the queue.
    static int WatchWheel(void* mouse, SDL_Event* event);
    void QueryPosition(int* x, int* y);

    SDL_Window* window = nullptr;
    bool ready = false;
    std::atomic<int32_t> wheel{0};  // wheel steps away from the user, summed since Init
    int32_t lastWheel = 0;
    int32_t wheelDirection = 0;  // -1, 0, +1
    int32_t buttons[HJK_MOUSE_BUTTONS] = {};
    int32_t showCount = 0;  // the cursor shows while this is 0 or more
};
