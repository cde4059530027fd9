// The device's back buffer and its presentation: the picture drawn into a back-buffer texture, then
// scaled to the window (whole factors sharp, others as the scaling mode says) and shown.

#include "graphics/HJKRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

int CHJKRenderDevice::SetPresentation(int width, int height, bool custom, int pictureW, int pictureH)
{
    backBufferWidth = width > 0 ? width : 640;
    backBufferHeight = height > 0 ? height : 480;
    customPicture = custom;
    pictureWidth = pictureW;
    pictureHeight = pictureH;
    // A second call replaces the back buffer and the enlarged copy made for the old size.
    ReleaseBackBuffer();
    SDL_RenderSetLogicalSize(renderer, backBufferWidth, backBufferHeight);
    SetScaling(scaling);
    if (CanRenderToTexture())
        backBuffer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, backBufferWidth, backBufferHeight);
    targetBound = false;
    BindTarget();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    return 0;
}

int CHJKRenderDevice::SetScaling(int mode)
{
    if (mode < 0 || mode >= HJK_SCALING_COUNT)
        return -1;
    scaling = mode;
    if (renderer)
        SDL_RenderSetIntegerScale(renderer, scaling == HJK_SCALING_WHOLE ? SDL_TRUE : SDL_FALSE);
    return 0;
}

// Draws what is pending first: it may be bound for the back buffer.
void CHJKRenderDevice::ReleaseBackBuffer()
{
    Flush();
    if (backBuffer)
        SDL_DestroyTexture(backBuffer);
    backBuffer = nullptr;
    if (prescaled)
        SDL_DestroyTexture(prescaled);
    prescaled = nullptr;
    prescaledFactor = 0;
}

void CHJKRenderDevice::Present(const std::function<void(SDL_Renderer*)>& overlay)
{
    if (!renderer)
        return;
    Flush();
    if (overlay) {
        SDL_SetRenderTarget(renderer, backBuffer);
        overlay(renderer);
    }
    SDL_SetRenderTarget(renderer, nullptr);
    targetBound = false;
    if (backBuffer) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        // Whole scale factors keep sharp pixels; any other factor as the scaling mode says.
        float scaleX = 1.0f, scaleY = 1.0f;
        SDL_RenderGetScale(renderer, &scaleX, &scaleY);
        bool whole = std::fabs(scaleX - std::round(scaleX)) < 1e-4f && std::fabs(scaleY - std::round(scaleY)) < 1e-4f;
        SDL_Texture* picture = backBuffer;
        const bool filtered = !whole && scaling != HJK_SCALING_NEAREST;
        SDL_SetTextureBlendMode(backBuffer, SDL_BLENDMODE_NONE);
        if (filtered)
            picture = Prescaled(scaling == HJK_SCALING_SHARP && !customPicture
                                    ? static_cast<int>(std::ceil(std::max(scaleX, scaleY) - 1e-4f)) : 1);
        SDL_SetTextureScaleMode(backBuffer, (filtered && picture == backBuffer) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        if (customPicture) {
            SDL_Rect source = {0, 0, pictureWidth, pictureHeight};
            SDL_Rect dest = {(backBufferWidth - pictureWidth) / 2, (backBufferHeight - pictureHeight) / 2, pictureWidth, pictureHeight};
            SDL_RenderCopy(renderer, picture, &source, &dest);
        } else {
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        }
    }
    if (presenter) {
        SDL_RenderFlush(renderer);
        SDL_Window* window = SDL_RenderGetWindow(renderer);
        // SDL shows nothing in a hidden or minimised window either.
        if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))
            return;
        if (presenter->Present(SDL_GetWindowSurface(window)))
            return;
    }
    SDL_RenderPresent(renderer);
}

// The back buffer enlarged factor times with nearest texels, in the picture format, set to be
// filtered linearly when drawn; the back buffer itself when it already is that at this factor (below
// 2, in its own format) or the texture cannot be made.
SDL_Texture* CHJKRenderDevice::Prescaled(int factor)
{
    factor = std::max(factor, 1);
    if (factor == 1 && pictureFormat == SDL_PIXELFORMAT_ARGB8888)
        return backBuffer;
    if (factor != prescaledFactor) {
        if (prescaled)
            SDL_DestroyTexture(prescaled);
        prescaled = SDL_CreateTexture(renderer, pictureFormat, SDL_TEXTUREACCESS_TARGET, backBufferWidth * factor,
                                      backBufferHeight * factor);
        prescaledFactor = prescaled ? factor : 0;
        if (!prescaled)
            return backBuffer;
        SDL_SetTextureScaleMode(prescaled, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(prescaled, SDL_BLENDMODE_NONE);
    }
    SDL_SetTextureScaleMode(backBuffer, SDL_ScaleModeNearest);
    SDL_SetRenderTarget(renderer, prescaled);
    SDL_RenderCopy(renderer, backBuffer, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    return prescaled;
}
