#pragma once

#include "app/HJKFramePacer.h"
#include "app/IHJKApp.h"
#include "app/IHJKAppWindow.h"
#include "app/IHJKModule.h"

#include <cstdint>
#include <vector>

struct SDL_Window;
union SDL_Event;

// Process-wide module table (0 draw, 1 input, 2 movie, 3 sound), owned by the application.
extern IHJKModule* moduleTable[HJK_MODULE_COUNT];

// The application object on SDL: window, single-instance lock, fixed-rate frame loop.
// SDL's video and event subsystems are initialised by the application; modules initialise the
// subsystems they use themselves. Only the application takes events off SDL's queue (one per
// pump); a module that needs to see events uses an event watch.
class CHJKWinApp : public IHJKApp, public IHJKAppWindow {
public:
    CHJKWinApp();
    ~CHJKWinApp() override;

    int ShowMessage(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int SetTitle(const char* text) override;
    bool WaitFrame() override;
    bool SetFrameRate(double framesPerSecond) override;
    double GetFrameRate() override;
    bool RegisterObject(void* object) override;
    bool UnregisterObject(void* object) override;
    uint32_t GetFocusLossCount() override { return focusLosses; }

    SDL_Window* GetWindowHandle() override;
    int SetIconImage(const uint32_t* argbPixels, int width, int height) override;
    IHJKModule* GetModule(int kind) override;
    void SetFileDropHandler(HJKFileDropHandler handler) override { fileDropHandler = handler; }
    void SetCloseHandler(HJKCloseHandler handler) override { closeHandler = handler; }
    virtual void* GetInstanceHandle();
    virtual void* GetPrevInstanceHandle();
    virtual char* GetCmdLine();
    virtual int GetCmdShow();
    virtual int WindowProc(SDL_Window* window, const SDL_Event& event);
    virtual int Run();

    int Start(void* instance, void* prevInstance, char* cmdLine, int cmdShow);
    // Whether another process holds the single-instance lock Start would take for `commandLine`
    // (said on standard error). Asked before an application object exists, because constructing
    // one recreates the log, which belongs to the running game.
    static bool AlreadyRunning(const char* commandLine);
    int SetIcon(const char* iconFile, bool small);
    int SetKeepActive(bool keep);

private:
    int Startup();
    void Shutdown();
    void PumpMessage();
    void IdleStep();
    void CallModules(bool (IHJKModule::*hook)());

    int32_t keepActive = 0;
    char className[256] = {};
    char windowName[256] = {};
    char baseName[256] = {};
    SDL_Window* window = nullptr;
    void* instance = nullptr;
    void* prevInstance = nullptr;
    char* cmdLine = nullptr;
    int32_t cmdShow = 0;
    int32_t windowY = 0, windowX = 0, windowWidth = 0, windowHeight = 0;
    double targetRate = 0.0;
    std::vector<void*> objectLists[3];
    bool quitRequested = false;
    bool active = false;
    uint32_t focusLosses = 0;
    int32_t lastCallbackResult = 0;
    CHJKFramePacer pacer{HJKMonotonicClock()};
    int lockFd = -1;
    HJKFileDropHandler fileDropHandler = nullptr;
    HJKCloseHandler closeHandler = nullptr;
};
