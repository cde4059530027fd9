#pragma once

#include "app/HJKFramePacer.h"
#include "app/IHJKMovie.h"
#include "movie/CHJKMovieWindow.h"

#include <cstdint>

class IHJKAppWindow;
class CHJKMixer;
class CHJKMoviePlayer;
struct SDL_Renderer;
struct SDL_Window;

// The movie module: plays one video file at a time in a rectangle of the game's picture, with its
// sound in the game's mixer. The file is decoded on a thread of its own; the draw module shows the
// newest due picture at each present, and the end of the movie (or a read error) is seen at the
// next frame step, which stops playback (state 1).
class CHJKDxMovie : public IHJKMovie {
public:
    // Movies play on the given clock (the game's: the monotonic clock).
    explicit CHJKDxMovie(IHJKFrameClock& clock = HJKMonotonicClock());
    ~CHJKDxMovie() override;
    CHJKDxMovie(const CHJKDxMovie&) = delete;
    CHJKDxMovie& operator=(const CHJKDxMovie&) = delete;

    bool Initialize(IHJKApp* app) override;
    bool Finalize() override;
    bool SecondInitialize() override;
    bool BeginFrame() override;
    bool EndFrame() override;

    int Load(const char* file, long* width, long* height) override;
    int Play(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight) override;
    int Stop() override;
    int Pause() override;
    int Resume() override;
    int SetPosition(int64_t position) override;
    int GetState() override;
    int SetDirectory(const char* path) override;

    // Draws the video window over the finished frame (picture coordinates); the draw module calls it
    // at each present, on the main thread.
    void DrawVideo(SDL_Renderer* renderer);

private:
    bool InstallHook();
    void AttachSound();
    void RemoveHook();
    IHJKModule* Peer(int kind);
    void RefreshWindow();
    void StopAndRelease();
    void Release();
    int OpenMovie(const char* file);

    IHJKFrameClock& clock;
    CHJKMoviePlayer* graph = nullptr;
    CHJKMovieWindow videoWindow;
    IHJKAppWindow* app = nullptr;  // the window and the peer modules (draw, sound)
    SDL_Window* window = nullptr;
    CHJKMixer* mixer = nullptr;  // where the movie's sound is mixed, once attached
    bool hook = false;
    int32_t state = 0;
    char directory[260] = {};
};
