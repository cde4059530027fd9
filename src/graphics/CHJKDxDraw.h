#pragma once

#include "app/IHJKDraw.h"
#include "graphics/CHJKDxDraw2d.h"
#include "graphics/CHJKDxDraw3d.h"
#include "graphics/CHJKDxDrawGraphics.h"
#include "graphics/CHJKDxFont.h"

#include <functional>

struct SDL_Renderer;

// The draw module (kind 0): texture slots, 2D renderer (Renderer2d), text (Font), 3D camera and the
// device, on SDL's renderer. Windowed, the 640 x 480 picture is scaled to the resizable window keeping
// its aspect ratio; full screen uses the desktop mode with the picture centred and scaled the same way.
// Without an application window (tests, tools) the module opens its own hidden window.
class CHJKDxDraw : public IHJKDraw {
public:
    CHJKDxDraw();
    ~CHJKDxDraw() override;
    CHJKDxDraw(const CHJKDxDraw&) = delete;
    CHJKDxDraw& operator=(const CHJKDxDraw&) = delete;

    bool Initialize(IHJKApp* app) override;
    bool Finalize() override;
    bool SecondInitialize() override;
    bool BeginFrame() override;
    bool EndFrame() override;

    int SetBackBufferSize(int width, int height) override;
    int SetFullScreen(bool on) override;
    int SetCustomSizeFullScreen(bool on) override;
    int SetDepth32(bool on) override;
    int CreateTexture(int tex, int width, int height, uint32_t colourKey) override;
    int CreateTexture(int tex, const char* file, uint32_t colourKey, uint32_t packKey) override;
    int CreateTexture(int tex, const char* file, uint32_t colourKey) override;
    int ReleaseTexture(int tex) override;
    int GetTextureSize(int tex, int* width, int* height) override;
    int CreateTextureBG(int tex, const char* file, uint32_t colourKey) override;
    int IsTextureLoading(int tex) override;
    int HasTexture(int tex) override;
    int SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) override;
    int SetTextureColor(int tex, uint32_t colour) override;
    int SetRenderState(uint32_t state, uint32_t value) override;
    int SetBlendMode(uint32_t flags) override;
    int SaveBackBuffer(const char* file) override;
    int Clear() override;
    int SetClearColor(uint32_t argb) override;
    int ResetRenderTarget() override;
    int SetRenderTargetTexture(int tex) override;
    bool CanRenderToTexture() override;
    int SetDrawEnable(bool on) override;
    int SetBasePath(const char* dir) override;
    int SetSamplerState(int kind, uint32_t value) override;
    int SaveTexture(int tex, const char* file) override;
    int SetLoadFilter(uint32_t filter) override;
    int SaveBackBuffer(const char* file, int backBuffer) override;
    int SaveBackBufferPng(const char* file) override;
    int CreateTextureFromMemory(int tex, const void* bmpFileImage, uint32_t colourKey) override;
    IHJKRenderDevice* GetDevice() override;
    int SwitchFullScreen(bool on) override;
    int SetScaling(int mode) override;
    int SetRenderer(int renderer, int source) override;

    // Present-time overlay (for the movie player): called at EndFrame after the game's frame is drawn
    // and before it is presented, with the renderer drawing into the picture (640 x 480 coordinates,
    // the back buffer bound as target). It may use any SDL render call; the draw module sets its own
    // states again for its next draw. An empty function removes the overlay.
    void SetPresentOverlay(std::function<void(SDL_Renderer*)> draw) { overlay = std::move(draw); }

private:
    CHJKDxDraw2d renderer2d;
    CHJKDxFont font;
    CHJKDxDraw3d camera;
    CHJKDxDrawGraphics graphics;
    std::function<void(SDL_Renderer*)> overlay;
};
