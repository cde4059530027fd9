#include "input/CHJKSdlKeySource.h"

#include "input/HJKInputWindow.h"

#include <SDL.h>

#include <cstring>

CHJKSdlKeySource::~CHJKSdlKeySource()
{
    Close();
}

int CHJKSdlKeySource::Open(IHJKApp* app)
{
    if (opened)
        return 0;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) < 0)
        return -1;
    window = HJKAppWindow(app);
    opened = true;
    return 0;
}

int CHJKSdlKeySource::Acquire()
{
    return opened ? 0 : -1;
}

int CHJKSdlKeySource::GetState(uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE])
{
    if (!HJKActiveWindow(window)) {
        memset(snapshot, 0, HJK_KEY_SNAPSHOT_SIZE);
        return 0;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    HJKBuildKeySnapshot(state, count, snapshot);
    return 0;
}

void CHJKSdlKeySource::Close()
{
    if (!opened)
        return;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    opened = false;
    window = nullptr;
}
