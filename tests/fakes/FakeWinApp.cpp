/*
 * Ties SDL's video subsystem to the window: Start returns 0 only when it has both and undoes the
 * initialization if the window fails, so the destructor tests the window alone to release both.
 */
#include "fakes/FakeWinApp.h"

#include <SDL.h>

FakeWinApp::~FakeWinApp()
{
    if (window) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

int FakeWinApp::Start()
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

IHJKModule* FakeWinApp::GetModule(int kind)
{
    return kind >= 0 && kind < HJK_MODULE_COUNT ? modules[kind] : nullptr;
}
