#pragma once

// An application object (IHJKApp) that is not the SDL one: no window, no frame wait.

#include "app/IHJKApp.h"

class FakeApp : public IHJKApp {
public:
    int ShowMessage(const char*, ...) override { return 0; }
    int SetTitle(const char*) override { return 0; }
    bool WaitFrame() override { return true; }
    bool SetFrameRate(double) override { return true; }
    double GetFrameRate() override { return 60.0; }
    bool RegisterObject(void*) override { return true; }
    bool UnregisterObject(void*) override { return true; }
};
