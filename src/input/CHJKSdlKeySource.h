#pragma once

#include "input/IHJKKeySource.h"

struct SDL_Window;

// SDL's keyboard state translated to key codes. SDL's state follows the events the application
// pumps; while the program's window does not have the keyboard focus every key reads as up.
class CHJKSdlKeySource : public IHJKKeySource {
public:
    ~CHJKSdlKeySource() override;

    int Open(IHJKApp* app) override;
    int Acquire() override;
    int GetState(uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE]) override;
    void Close() override;

private:
    SDL_Window* window = nullptr;
    bool opened = false;
};
