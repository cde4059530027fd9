// The input devices' view of the program's window: which window counts and its picture coordinates.

#include "input/HJKInputWindow.h"

#include "app/IHJKAppWindow.h"

#include <SDL.h>

// Finds the window that input belongs to and converts points between window coordinates and the
// renderer's logical picture. The two conversions mirror each other and pass the point through
// unchanged when the window or its renderer is null.
SDL_Window* HJKAppWindow(IHJKApp* app)
{
    IHJKAppWindow* appWindow = HJKAppWindowOf(app);
    return appWindow ? appWindow->GetWindowHandle() : nullptr;
}

SDL_Window* HJKActiveWindow(SDL_Window* own)
{
    SDL_Window* focus = SDL_GetKeyboardFocus();
    // With a null own window this test is skipped and the focused window counts, which is null
    // when no window of the program has the focus.
    if (own && focus != own)
        return nullptr;
    return focus;
}

void HJKWindowToPicture(SDL_Window* window, int windowX, int windowY, int* x, int* y)
{
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    if (!renderer) {
        *x = windowX;
        *y = windowY;
        return;
    }
    float pictureX = 0.0f, pictureY = 0.0f;
    SDL_RenderWindowToLogical(renderer, windowX, windowY, &pictureX, &pictureY);
    *x = static_cast<int>(pictureX);
    *y = static_cast<int>(pictureY);
}

void HJKPictureToWindow(SDL_Window* window, int x, int y, int* windowX, int* windowY)
{
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    if (!renderer) {
        *windowX = x;
        *windowY = y;
        return;
    }
    int outX = 0, outY = 0;
    SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &outX, &outY);
    *windowX = outX;
    *windowY = outY;
}
