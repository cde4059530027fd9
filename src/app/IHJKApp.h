#pragma once

#include "app/HJKDebugOut.h"

#include <cstdint>

// Platform-neutral application interface handed to the modules and the game.
class IHJKApp : public CHJKBase {
public:
    ~IHJKApp() override = default;

    virtual int ShowMessage(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual int SetTitle(const char* text) = 0;
    virtual bool WaitFrame() = 0;
    virtual bool SetFrameRate(double framesPerSecond) = 0;
    virtual double GetFrameRate() = 0;
    virtual bool RegisterObject(void* object) = 0;
    virtual bool UnregisterObject(void* object) = 0;
    // How often the window has lost the input focus while frames were running; the game compares it
    // from frame to frame to notice that the player looked away.
    virtual uint32_t GetFocusLossCount() { return 0; }
};

class IHJKModule;

// The game's four entry callbacks, called only by the application's Run.
int GameInit(IHJKModule* modules[4], IHJKApp* app);
int GameSetup();
int GameFrame();
int GameShutdown();
