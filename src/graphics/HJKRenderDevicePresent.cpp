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
    EndDirect(false);
    // A second call replaces the back buffer and the enlarged copy made for the old size.
    ReleaseBackBuffer();
    SDL_RenderSetLogicalSize(renderer, backBufferWidth, backBufferHeight);
    SetScaling(scaling);
    if (CanRenderToTexture())
        backBuffer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, backBufferWidth,
                                       backBufferHeight);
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
        SDL_SetRenderTarget(renderer, PictureTarget());
        overlay(renderer);
    }
    targetBound = false;
    if (presenter && backBuffer && !customPicture) {
        SDL_Window* window = SDL_RenderGetWindow(renderer);
        // SDL shows nothing in a hidden or minimised window either. Draws into the segment are
        // done now, before a resize can take the window surface away.
        if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) {
            if (directSurface)
                SDL_RenderFlush(renderer);
            return;
        }
        if (PresentIntoFrame(window))
            return;
    }
    EndDirect(true);
    SDL_SetRenderTarget(renderer, nullptr);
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
                                    ? static_cast<int>(std::ceil(std::max(scaleX, scaleY) - 1e-4f))
                                    : 1);
        SDL_SetTextureScaleMode(backBuffer,
                                (filtered && picture == backBuffer) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        if (customPicture) {
            SDL_Rect source = {0, 0, pictureWidth, pictureHeight};
            SDL_Rect dest = {(backBufferWidth - pictureWidth) / 2, (backBufferHeight - pictureHeight) / 2, pictureWidth,
                             pictureHeight};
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

namespace {

// Where SDL's logical size puts the picture in an output of width x height, and at what scale.
SDL_Rect LogicalViewport(int width, int height, int logicalWidth, int logicalHeight, bool integerScale, float* scale)
{
    const float want = static_cast<float>(logicalWidth) / logicalHeight, real = static_cast<float>(width) / height;
    SDL_Rect view = {0, 0, width, height};
    if (integerScale) {
        *scale = static_cast<float>(want > real ? width / logicalWidth : height / logicalHeight);
        *scale = std::max(*scale, 1.0f);
        view.w = static_cast<int>(SDL_floor(logicalWidth * *scale));
        view.h = static_cast<int>(SDL_floor(logicalHeight * *scale));
    } else if (std::fabs(want - real) < 0.0001f) {
        *scale = static_cast<float>(width) / logicalWidth;
    } else if (want > real) {
        *scale = static_cast<float>(width) / logicalWidth;
        view.h = static_cast<int>(SDL_floor(logicalHeight * *scale));
    } else {
        *scale = static_cast<float>(height) / logicalHeight;
        view.w = static_cast<int>(SDL_floor(logicalWidth * *scale));
    }
    view.x = (width - view.w) / 2;
    view.y = (height - view.h) / 2;
    return view;
}

// Black around view, where the picture does not reach.
void ClearBorders(uint32_t* frame, int stride, int width, int height, const SDL_Rect& view)
{
    for (int y = 0; y < height; ++y) {
        uint32_t* row = frame + static_cast<size_t>(y) * stride;
        if (y < view.y || y >= view.y + view.h) {
            std::fill(row, row + width, 0xFF000000u);
            continue;
        }
        std::fill(row, row + std::max(view.x, 0), 0xFF000000u);
        std::fill(row + std::min(view.x + view.w, width), row + width, 0xFF000000u);
    }
}

}  // namespace

// The present of the software renderer in an X11 window: the back buffer goes into the presenter's
// pixels (its shared segment) in one pass, row by row at 1:1, through the one-pass scaler
// otherwise, with the picture SDL's copy to the window would give (sharp: within one step a
// channel). Only the borders are cleared. False for what it does not do (nearest scaling by a
// fraction, a window layout the presenter cannot put): SDL's path presents then. A 1:1 frame put
// from a shared segment makes the next frames draw straight into it, and their present is the put.
bool CHJKRenderDevice::PresentIntoFrame(SDL_Window* window)
{
    if (directSurface) {
        // PictureTarget ended it at the frame's first draw if the window was resized since; a
        // surface gone now leaves nothing to put.
        if (!DirectSurfaceCurrent(window)) {
            directSurface = nullptr;
            return false;
        }
        SDL_RenderFlush(renderer);
        int pitch = 0;
        uint32_t* frame = presenter->Frame(backBufferWidth, backBufferHeight, &pitch);
        if (frame == directFrame && pitch == directPitch)
            return presenter->PutFrame();
        // Not expected at an unchanged size; the surface must not keep pixels that may be gone.
        directSurface->pixels = directOwnPixels;
        directSurface = nullptr;
        return false;
    }
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    float scale = 1.0f;
    const SDL_Rect view =
        LogicalViewport(width, height, backBufferWidth, backBufferHeight, scaling == HJK_SCALING_WHOLE, &scale);
    const bool whole = std::fabs(scale - std::round(scale)) < 1e-4f;
    if ((!whole && scaling == HJK_SCALING_NEAREST) || view.w <= 0 || view.h <= 0 || view.x < 0 || view.y < 0)
        return false;
    int pitch = 0;
    uint32_t* frame = presenter->Frame(width, height, &pitch);
    if (!frame)
        return false;
    const int stride = pitch / 4;
    ClearBorders(frame, stride, width, height, view);
    uint32_t* picture = frame + static_cast<size_t>(view.y) * stride + view.x;
    SDL_SetRenderTarget(renderer, backBuffer);
    const bool oneToOne = view.w == backBufferWidth && view.h == backBufferHeight;
    if (oneToOne) {
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, picture, pitch);
    } else {
        backBufferCopy.resize(static_cast<size_t>(backBufferWidth) * backBufferHeight);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, backBufferCopy.data(), backBufferWidth * 4);
        const int factor = whole ? static_cast<int>(std::lround(scale)) : static_cast<int>(std::ceil(scale - 1e-4f));
        pictureScaler.Prepare(backBufferWidth, backBufferHeight, std::max(factor, 1), view.w, view.h);
        pictureScaler.Scale(backBufferCopy.data(), backBufferWidth, picture, stride);
    }
    if (!presenter->PutFrame())
        return false;
    // The segment now holds the back buffer's picture: the next frames can be drawn into it.
    if (oneToOne && width == backBufferWidth && height == backBufferHeight && presenter->SharesMemory())
        StartDirect(window, frame, pitch);
    return true;
}

// Lends the segment to the window surface, which SDL's software renderer draws into when no texture
// is its target. Only a surface of the segment's size, pitch and layout qualifies.
void CHJKRenderDevice::StartDirect(SDL_Window* window, uint32_t* frame, int pitch)
{
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    if (!shown || shown->w != backBufferWidth || shown->h != backBufferHeight || shown->pitch != pitch ||
        shown->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(shown))
        return;
    directSurface = shown;
    directOwnPixels = shown->pixels;
    directFrame = frame;
    directPitch = pitch;
    shown->pixels = frame;
    targetBound = false;
}

SDL_Texture* CHJKRenderDevice::PictureTarget()
{
    if (!directSurface)
        return backBuffer;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (window && DirectSurfaceCurrent(window))
        return nullptr;
    // Resized: SDL would draw into the new surface at its logical scale, so the back buffer takes
    // the frame (the old surface and the picture in the segment are gone).
    directSurface = nullptr;
    return backBuffer;
}

// True while the window's surface is still the one lent the segment. After a resize SDL makes a new
// surface (and frees the old one, leaving its pixels alone): the old one is then never touched again.
bool CHJKRenderDevice::DirectSurfaceCurrent(SDL_Window* window)
{
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    return shown && shown == directSurface && shown->pixels == directFrame;
}

void CHJKRenderDevice::EndDirect(bool keepPicture)
{
    if (!directSurface)
        return;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window || !DirectSurfaceCurrent(window)) {
        directSurface = nullptr;
        return;
    }
    // Draws still queued go into the segment first.
    SDL_RenderFlush(renderer);
    if (keepPicture && backBuffer) {
        backBufferCopy.resize(static_cast<size_t>(backBufferWidth) * backBufferHeight);
        SDL_ConvertPixels(backBufferWidth, backBufferHeight, SDL_PIXELFORMAT_RGB888, directFrame, directPitch,
                          SDL_PIXELFORMAT_ARGB8888, backBufferCopy.data(), backBufferWidth * 4);
        SDL_UpdateTexture(backBuffer, nullptr, backBufferCopy.data(), backBufferWidth * 4);
    }
    directSurface->pixels = directOwnPixels;
    directSurface = nullptr;
    targetBound = false;
}
