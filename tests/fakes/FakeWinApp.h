#pragma once

#include "app/IHJKAppWindow.h"
#include "app/IHJKModule.h"

// A stand-in for the application object in the module tests (input, graphics, movie), linked instead of
// the application library, which would bring every other module along. Start creates a hidden
// resizable 640 x 480 window, as the real one does before the modules' Initialize; without Start there
// is no window. A module asking for its peers gets the ones the test put in `modules`.
class FakeWinApp : public IHJKApp, public IHJKAppWindow {
public:
    IHJKModule* modules[HJK_MODULE_COUNT] = {};

    FakeWinApp() = default;
    ~FakeWinApp() override;
    FakeWinApp(const FakeWinApp&) = delete;
    FakeWinApp& operator=(const FakeWinApp&) = delete;

    int Start();

    int ShowMessage(const char*, ...) override { return 0; }
    int SetTitle(const char*) override { return 0; }
    bool WaitFrame() override { return true; }
    bool SetFrameRate(double rate) override
    {
        frameRate = rate;
        return true;
    }
    double GetFrameRate() override { return frameRate; }
    bool RegisterObject(void*) override { return true; }
    bool UnregisterObject(void*) override { return true; }

    SDL_Window* GetWindowHandle() override { return window; }
    int SetIconImage(const uint32_t*, int, int) override { return 0; }
    IHJKModule* GetModule(int kind) override;
    void SetFileDropHandler(HJKFileDropHandler handler) override { fileDropHandler = handler; }
    void SetCloseHandler(HJKCloseHandler handler) override { closeHandler = handler; }

    HJKFileDropHandler fileDropHandler = nullptr;
    HJKCloseHandler closeHandler = nullptr;

private:
    SDL_Window* window = nullptr;
    double frameRate = 0.0;
};
