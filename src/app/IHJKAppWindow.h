#pragma once

#include "app/IHJKApp.h"

#include <cstdint>

// What the modules and the game need of the application's platform window and of its other modules.
// The application object implements it beside IHJKApp; a module finds it through the IHJKApp it is
// initialised with, so no library below the application depends on the application class (and a test
// stand-in implements this interface instead of redefining that class).

struct SDL_Window;
class IHJKModule;

// Called with the host path (UTF-8) of a file dropped onto the window, once per file, in the frame
// the drop arrives.
using HJKFileDropHandler = void (*)(const char* path);
// Called when the window's close button or a quit request (SIGINT, SIGTERM) asks the program to end:
// true ends it now; false leaves the program running, to end later by its frame callback's answer
// (a question about unsaved work first).
using HJKCloseHandler = bool (*)();

class IHJKAppWindow {
public:
    virtual ~IHJKAppWindow() = default;

    // The program's window; nullptr while there is none.
    virtual SDL_Window* GetWindowHandle() = 0;
    // Sets the window icon from 32-bit ARGB pixels held by the program (its built-in icon resource).
    virtual int SetIconImage(const uint32_t* argbPixels, int width, int height) = 0;
    // The application's module of a kind (HJK_MODULE_DRAW ...), for a module that works with a peer;
    // nullptr when there is none.
    virtual IHJKModule* GetModule(int kind) = 0;
    // Who is told of files dropped onto the window; null (the start) ignores them.
    virtual void SetFileDropHandler(HJKFileDropHandler handler) = 0;
    // Who decides on close requests; null (the start) ends the program at once.
    virtual void SetCloseHandler(HJKCloseHandler handler) = 0;
};

// The platform window of an application object; nullptr for none or one without a window.
inline IHJKAppWindow* HJKAppWindowOf(IHJKApp* app)
{
    return dynamic_cast<IHJKAppWindow*>(app);
}
