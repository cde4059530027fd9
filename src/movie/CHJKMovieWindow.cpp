// The video window: where in the picture the movie is shown, and its texture.

#include "movie/CHJKMovieWindow.h"

#include "movie/CHJKMoviePlayer.h"

#include <SDL.h>

void CHJKMovieWindow::Reset(int width, int height)
{
    videoWidth = width;
    videoHeight = height;
    sourceX = sourceY = 0;
    sourceWidth = width;
    sourceHeight = height;
    // Zero means nothing has been uploaded, so the next picture goes up even when a texture of the
    // same size is kept.
    uploadedSerial = 0;
    visible = false;
}

void CHJKMovieWindow::SetWindowPosition(int x, int y, int width, int height)
{
    windowX = x;
    windowY = y;
    windowWidth = width;
    windowHeight = height;
}

int CHJKMovieWindow::SetSourcePosition(int x, int y, int width, int height)
{
    // Subtracting from the video size, once x and y are known not to be negative, avoids the
    // overflow that x + width could cause. In a 320 wide video, x = 300 allows a width of 20 but
    // not 21. Before the first Reset the size is 0 x 0, so every rectangle is refused.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > videoWidth - x || height > videoHeight - y)
        return -1;
    sourceX = x;
    sourceY = y;
    sourceWidth = width;
    sourceHeight = height;
    return 0;
}

void CHJKMovieWindow::Draw(SDL_Renderer* renderer, const CHJKMovieFrame* frame)
{
    if (!renderer)
        return;
    if (renderer != textureRenderer) {
        // Textures die with their renderer: one from a renderer that has been replaced is gone already.
        texture = nullptr;
        textureRenderer = renderer;
        uploadedSerial = 0;
    }
    if (!visible) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture = nullptr;
        uploadedSerial = 0;
        return;
    }
    if (!frame || !PrepareTexture(renderer))
        return;
    if (frame->serial != uploadedSerial) {
        SDL_UpdateTexture(texture, nullptr, frame->pixels.data(), frame->pitch);
        uploadedSerial = frame->serial;
    }
    if (windowWidth <= 0 || windowHeight <= 0)
        return;
    SDL_Rect source = {sourceX, sourceY, sourceWidth, sourceHeight};
    SDL_Rect target = {windowX, windowY, windowWidth, windowHeight};
    SDL_RenderCopy(renderer, texture, &source, &target);
}

bool CHJKMovieWindow::PrepareTexture(SDL_Renderer* renderer)
{
    // Reset only records the new size; a texture of the old size is replaced here, at the next
    // visible Draw with a picture.
    if (texture && textureWidth == videoWidth && textureHeight == videoHeight)
        return true;
    if (texture)
        SDL_DestroyTexture(texture);
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, videoWidth, videoHeight);
    // The pointer is null now, so the next Draw tries again.
    if (!texture)
        return false;
    textureWidth = videoWidth;
    textureHeight = videoHeight;
    // Without blending, the copy overwrites the game's frame whatever the pictures' alpha bytes
    // hold.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // A new texture has no defined contents, so Draw must upload even a picture it has already
    // shown.
    uploadedSerial = 0;
    return true;
}

void CHJKMovieWindow::ReleaseTexture(SDL_Window* window)
{
    if (texture && window && SDL_GetRenderer(window) == textureRenderer)
        SDL_DestroyTexture(texture);
    texture = nullptr;
    textureRenderer = nullptr;
    uploadedSerial = 0;
}
