// The keyboard snapshot taken from SDL's key state, in DirectInput key codes.

#include "input/CHJKSdlKeySource.h"

#include <SDL.h>

CHJKSdlKeySource::~CHJKSdlKeySource()
{
    Close();
}

int CHJKSdlKeySource::Open(IHJKApp*)
{
    if (opened)
        return 0;
    // The keyboard state is kept up to date by SDL's event pump.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) < 0)
        return -1;
    opened = true;
    return 0;
}

int CHJKSdlKeySource::Acquire()
{
    return opened ? 0 : -1;
}

int CHJKSdlKeySource::GetState(uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE])
{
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
}
