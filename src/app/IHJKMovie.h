#pragma once

#include "app/IHJKModule.h"

#include <cstdint>

// Movie module: plays one video file inside the game's picture.
// States: 0 nothing loaded, 1 loaded and stopped, 2 playing, 3 paused.
class IHJKMovie : public IHJKModule {
public:
    ~IHJKMovie() override = default;

    virtual int Load(const char* file, long* width, long* height) = 0;
    virtual int Play(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight) = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int Resume() = 0;
    virtual int SetPosition(int64_t position) = 0;
    virtual int GetState() = 0;
    virtual int SetDirectory(const char* path) = 0;
};
