// A stand-in for the application object: owns a hidden resizable 640 x 480 window as the real one
// does before the modules' Initialize, and nothing else. The graphics tests link this instead of the
// application library, which would bring every other module along.
#include "app/CHJKWinApp.h"

#include <SDL.h>

CHJKWinApp::CHJKWinApp()
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    window = SDL_CreateWindow("fake", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
}

CHJKWinApp::~CHJKWinApp()
{
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int CHJKWinApp::ShowMessage(const char*, ...) { return 0; }
int CHJKWinApp::SetTitle(const char*) { return 0; }
bool CHJKWinApp::WaitFrame() { return true; }
bool CHJKWinApp::SetFrameRate(double) { return true; }
double CHJKWinApp::GetFrameRate() { return 60.0; }
bool CHJKWinApp::RegisterObject(void*) { return true; }
bool CHJKWinApp::UnregisterObject(void*) { return true; }
SDL_Window* CHJKWinApp::GetWindowHandle() { return window; }
void* CHJKWinApp::GetInstanceHandle() { return nullptr; }
void* CHJKWinApp::GetPrevInstanceHandle() { return nullptr; }
char* CHJKWinApp::GetCmdLine() { return nullptr; }
int CHJKWinApp::GetCmdShow() { return 0; }
int CHJKWinApp::WindowProc(SDL_Window*, const SDL_Event&) { return 0; }
int CHJKWinApp::Run() { return 0; }
