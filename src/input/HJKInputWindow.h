#pragma once

struct SDL_Window;
class IHJKApp;

// The application's window; nullptr when the application object owns none (no IHJKAppWindow).
SDL_Window* HJKAppWindow(IHJKApp* app);

// The program's active window: its own window while that has the keyboard focus, nullptr otherwise.
// Without a window of its own the program counts whichever of its windows has the focus.
SDL_Window* HJKActiveWindow(SDL_Window* own);

// Window coordinates to the coordinates of the picture the draw module scales into the window,
// and back. Without a renderer on the window both are the same.
void HJKWindowToPicture(SDL_Window* window, int windowX, int windowY, int* x, int* y);
void HJKPictureToWindow(SDL_Window* window, int x, int y, int* windowX, int* windowY);
