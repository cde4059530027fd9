// The mouse: button counters, the wheel and the cursor in picture coordinates.

#include "input/CHJKDxMouse.h"

#include "input/HJKInputCounter.h"
#include "input/HJKInputWindow.h"

#include <SDL.h>

namespace {

// SDL's button numbers in the order of the mouse's buttons.
const int kSdlButtons[HJK_MOUSE_BUTTONS] = {
    SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2, 6, 7, 8,
};

// Keeps button numbers from the caller inside the counter array; others read as 0.
bool IsButton(int button)
{
    return button >= 0 && button < HJK_MOUSE_BUTTONS;
}

}  // namespace

CHJKDxMouse::~CHJKDxMouse()
{
    if (ready) {
        // SDL holds a pointer to this object for the watch, so the watch has to go before the
        // object does, and before the event subsystem is given up.
        SDL_DelEventWatch(WatchWheel, this);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
}

int CHJKDxMouse::Init(IHJKApp* app)
{
    wheel = 0;
    lastWheel = 0;
    wheelDirection = 0;
    for (int32_t& counter : buttons)
        counter = 0;
    window = HJKAppWindow(app);
    // A repeated Init resets the counters and takes the new window, but must not add the watch or
    // start the subsystem again, since the destructor undoes each only once.
    if (ready)
        return 0;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) < 0) {
        LogInfo("CHJKDxMouse::Init DirectInput8オブジェクト生成失敗");
        return -1;
    }
    SDL_AddEventWatch(WatchWheel, this);
    ready = true;
    return 0;
}

// SDL may call this from whichever thread adds the event, which is why it touches nothing but the
// atomic sum. A flipped wheel reports its steps negated, so the sign is turned back. SDL ignores
// the return value of a watch.
int CHJKDxMouse::WatchWheel(void* mouse, SDL_Event* event)
{
    if (event->type == SDL_MOUSEWHEEL) {
        int steps = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        static_cast<CHJKDxMouse*>(mouse)->wheel += steps;
    }
    return 0;
}

int CHJKDxMouse::Update()
{
    if (!ready)
        return -1;
    // The sum is read once, so a step that arrives during this call is not lost but counted in the
    // next frame.
    int32_t current = wheel;
    // Only the sign of the change is kept: a sum going from 3 to 5 gives 1, just as 3 to 4 does,
    // and an unchanged sum gives 0.
    wheelDirection = current < lastWheel ? -1 : current > lastWheel ? 1 : 0;
    lastWheel = current;
    Uint32 pressed = SDL_GetMouseState(nullptr, nullptr);
    // SDL numbers its buttons from 1 with the middle one second, so button 1 here, the right one,
    // is SDL's 3 and is tested with mask 4.
    for (int button = 0; button < HJK_MOUSE_BUTTONS; ++button)
        HJKAdvanceCounter(buttons[button], (pressed & SDL_BUTTON(kSdlButtons[button])) != 0);
    return 0;
}

void CHJKDxMouse::QueryPosition(int* x, int* y)
{
    int screenX = 0, screenY = 0;
    SDL_GetGlobalMouseState(&screenX, &screenY);
    SDL_Window* active = HJKActiveWindow(window);
    if (!active) {
        // None of the program's windows is active: the position stays in screen space.
        *x = screenX;
        *y = screenY;
        return;
    }
    int windowX = 0, windowY = 0;
    // Taking the window's corner from the screen position also gives coordinates when the cursor
    // is outside the window; they can then be negative.
    SDL_GetWindowPosition(active, &windowX, &windowY);
    HJKWindowToPicture(active, screenX - windowX, screenY - windowY, x, y);
}

int CHJKDxMouse::GetPos(int* x, int* y, int* wheelOut)
{
    int cursorX = 0, cursorY = 0;
    QueryPosition(&cursorX, &cursorY);
    if (x)
        *x = cursorX;
    if (y)
        *y = cursorY;
    if (wheelOut)
        *wheelOut = wheelDirection;
    return 0;
}

int CHJKDxMouse::GetX()
{
    int x = 0, y = 0;
    QueryPosition(&x, &y);
    return x;
}

int CHJKDxMouse::GetY()
{
    int x = 0, y = 0;
    QueryPosition(&x, &y);
    return y;
}

int CHJKDxMouse::GetButton(int button)
{
    return IsButton(button) ? buttons[button] : 0;
}

int CHJKDxMouse::GetButtonState(int button)
{
    return IsButton(button) ? HJKEdgeClass(buttons[button]) : 0;
}

// The reverse of QueryPosition: picture coordinates while a window is active, screen coordinates
// otherwise.
int CHJKDxMouse::SetPos(int x, int y)
{
    SDL_Window* active = HJKActiveWindow(window);
    if (!active) {
        SDL_WarpMouseGlobal(x, y);
        return 0;
    }
    int windowX = 0, windowY = 0;
    HJKPictureToWindow(active, x, y, &windowX, &windowY);
    SDL_WarpMouseInWindow(active, windowX, windowY);
    return 0;
}

// Only the low byte of show is looked at, and any value in it but 1 counts down. From the initial
// 0, two hiding calls lead to -2, so two showing calls are needed before the cursor returns.
int CHJKDxMouse::ShowCursor(int show)
{
    // Like the system's show counter: each call counts one up or down, the cursor shows at 0 or more.
    showCount += (show & 0xFF) == 1 ? 1 : -1;
    SDL_ShowCursor(showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return 0;
}
