// A stand-in for the application object, linked instead of the application library, which would
// bring every other module along. Start creates a hidden resizable 640 x 480 window, as the real
// one does before the modules' Initialize; without Start there is no window.
#include "app/CHJKWinApp.h"

#include <SDL.h>

CHJKWinApp::CHJKWinApp() = default;

CHJKWinApp::~CHJKWinApp()
{
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

int CHJKWinApp::Start(void*, void*, char*, int)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
        return -1;
    window = SDL_CreateWindow("test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    return 0;
}

int CHJKWinApp::ShowMessage(const char*, ...) { return 0; }
int CHJKWinApp::SetTitle(const char*) { return 0; }
bool CHJKWinApp::WaitFrame() { return true; }
bool CHJKWinApp::SetFrameRate(double rate) { targetRate = rate; return true; }
double CHJKWinApp::GetFrameRate() { return targetRate; }
bool CHJKWinApp::RegisterObject(void*) { return true; }
bool CHJKWinApp::UnregisterObject(void*) { return true; }
SDL_Window* CHJKWinApp::GetWindowHandle() { return window; }
void* CHJKWinApp::GetInstanceHandle() { return instance; }
void* CHJKWinApp::GetPrevInstanceHandle() { return prevInstance; }
char* CHJKWinApp::GetCmdLine() { return cmdLine; }
int CHJKWinApp::GetCmdShow() { return cmdShow; }
int CHJKWinApp::WindowProc(SDL_Window*, const SDL_Event&) { return 0; }
int CHJKWinApp::Run() { return 0; }
