#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
struct CHJKMovieFrame;

// The video window: a rectangle of the 640 x 480 picture showing a source rectangle of the video,
// drawn over the game's frame at each present.
class CHJKMovieWindow {
public:
    CHJKMovieWindow() = default;
    ~CHJKMovieWindow() = default;
    CHJKMovieWindow(const CHJKMovieWindow&) = delete;
    CHJKMovieWindow& operator=(const CHJKMovieWindow&) = delete;

    // A new video of width x height: the source becomes the whole of it.
    void Reset(int videoWidth, int videoHeight);
    void SetWindowPosition(int x, int y, int width, int height);
    // A rectangle outside the video is refused (-1) and the previous source stays.
    int SetSourcePosition(int x, int y, int width, int height);
    void SetVisible(bool on) { visible = on; }

    // Uploads frame when it is new and draws the window; an invisible window gives its texture back.
    void Draw(SDL_Renderer* renderer, const CHJKMovieFrame* frame);
    // Gives the texture back when window's renderer still owns it; a destroyed renderer took it along.
    void ReleaseTexture(SDL_Window* window);

private:
    bool PrepareTexture(SDL_Renderer* renderer);

    int videoWidth = 0;
    int videoHeight = 0;
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    bool visible = false;
    SDL_Texture* texture = nullptr;
    SDL_Renderer* textureRenderer = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    uint32_t uploadedSerial = 0;
};
