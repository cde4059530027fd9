// The draw module: binds its parts (texture slots, 2D renderer, text, camera) to the device and
// forwards the module interface to them.

#include "graphics/CHJKDxDraw.h"

#include "app/IHJKAppWindow.h"

// Forwards the module interface to one graphics core, which holds the device, the window and the
// texture slots. The 2D renderer and the camera keep pointers to that same core, while the text
// object is given its device. Set-up takes two steps: Initialize chooses the window, and
// SecondInitialize makes the device and then prepares the camera and the text, which need it. A
// frame runs from BeginFrame to EndFrame, where the stored overlay is handed over for
// presentation. Forwarders whose core call gives back no result return a fixed 0.
CHJKDxDraw::CHJKDxDraw()
{
    // These point at members of this very object, so they hold as long as the module does. Copying
    // is deleted, so they can't end up pointing into another module.
    Renderer2d = &renderer2d;
    Font = &font;
    // Bound from the start so that a draw before the device exists reaches a core that refuses it.
    renderer2d.Bind(&graphics);
    camera.Bind(&graphics);
}

// Members are destroyed in reverse order, the text object after the core and its device: it gives
// its atlases back to the device first.
CHJKDxDraw::~CHJKDxDraw()
{
    font.ReleaseDeviceObjects();
}

bool CHJKDxDraw::Initialize(IHJKApp* app)
{
    // No application at all is the standalone use (tools, tests): the module opens its own window.
    IHJKAppWindow* appWindow = nullptr;
    if (app) {
        // An application without a window is a failure. It does not fall back to the standalone
        // window, which is kept for a null app.
        appWindow = HJKAppWindowOf(app);
        if (!appWindow)
            return false;
    }
    // A null handle makes the core open its own window later, in InitializeAfterUser. No window or
    // device is made here.
    graphics.Bind(appWindow ? appWindow->GetWindowHandle() : nullptr);
    renderer2d.Bind(&graphics);
    camera.Bind(&graphics);
    return true;
}

bool CHJKDxDraw::Finalize()
{
    // Nothing is torn down here: the device, the textures and the window go with the destructors.
    return true;
}

bool CHJKDxDraw::SecondInitialize()
{
    // Size and full-screen choices made before this call are picked up here. On failure the rest
    // is skipped, because the camera and the text both work on the created device.
    if (!graphics.InitializeAfterUser())
        return false;
    camera.ApplyCamera();
    font.Bind(graphics.GetDevice());
    font.SetFontName(0, "ＭＳ ゴシック");
    font.SetFontSize(0, 10, 0);
    font.ChangeFont(0);
    font.EnableFont(0);
    // The text area matches the 640 x 480 picture, not the size of the window.
    font.SetDrawArea(640, 480);
    return true;
}

bool CHJKDxDraw::BeginFrame()
{
    graphics.BeginFrame();
    return true;
}

bool CHJKDxDraw::EndFrame()
{
    // The overlay goes along with every frame, but it reaches the device only if drawing was
    // enabled when the frame began.
    graphics.EndFrame(overlay);
    return true;
}

int CHJKDxDraw::SetBackBufferSize(int width, int height)
{
    // Only stores the size, which the core reads in InitializeAfterUser, so it has to be set
    // before SecondInitialize.
    return graphics.SetBackBufferSize(width, height);
}

int CHJKDxDraw::SetFullScreen(bool on)
{
    graphics.SetFullScreen(on);
    return 0;
}

int CHJKDxDraw::SwitchFullScreen(bool on)
{
    // Unlike SetFullScreen this reports the outcome: -1 when the window did not reach the wanted
    // mode. Before the device is ready it stores the choice and returns 0.
    return graphics.SwitchFullScreen(on);
}

int CHJKDxDraw::SetScaling(int mode)
{
    return graphics.GetDevice()->SetScaling(mode);
}

int CHJKDxDraw::SetRenderer(int renderer, int source)
{
    return graphics.GetDevice()->SetRendererChoice(renderer, source);
}

int CHJKDxDraw::SetCustomSizeFullScreen(bool on)
{
    graphics.SetCustomSizeFullScreen(on);
    return 0;
}

// Pre-transformed 2D drawing needs no depth buffer, so its depth has nothing to change.
int CHJKDxDraw::SetDepth32(bool on)
{
    return 0;
}

int CHJKDxDraw::CreateTexture(int tex, int width, int height, uint32_t colourKey)
{
    return graphics.CreateBlankTexture(tex, width, height, colourKey);
}

int CHJKDxDraw::CreateTexture(int tex, const char* file, uint32_t colourKey, uint32_t packKey)
{
    return graphics.CreateTextureFromPack(tex, file, colourKey, packKey);
}

int CHJKDxDraw::CreateTexture(int tex, const char* file, uint32_t colourKey)
{
    return graphics.CreateTextureFromFile(tex, file, colourKey);
}

int CHJKDxDraw::ReleaseTexture(int tex)
{
    return graphics.ReleaseTexture(tex);
}

int CHJKDxDraw::GetTextureSize(int tex, int* width, int* height)
{
    return graphics.GetTextureSize(tex, width, height);
}

int CHJKDxDraw::CreateTextureBG(int tex, const char* file, uint32_t colourKey)
{
    return graphics.CreateTextureBG(tex, file, colourKey);
}

int CHJKDxDraw::IsTextureLoading(int tex)
{
    return graphics.IsTextureLoading(tex);
}

int CHJKDxDraw::HasTexture(int tex)
{
    return graphics.HasTexture(tex);
}

int CHJKDxDraw::SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    return graphics.SetTextureColor(tex, c0, c1, c2, c3);
}

int CHJKDxDraw::SetTextureColor(int tex, uint32_t colour)
{
    // One colour in all four corners gives an even tint instead of a gradient.
    return graphics.SetTextureColor(tex, colour, colour, colour, colour);
}

int CHJKDxDraw::SetRenderState(uint32_t state, uint32_t value)
{
    return graphics.SetRenderState(state, value);
}

int CHJKDxDraw::SetBlendMode(uint32_t flags)
{
    // Returns -1 until the device is ready, whereas the 2D renderer's SetBlendMode returns 0 in
    // any case.
    return graphics.SetBlendMode(flags);
}

int CHJKDxDraw::SaveBackBuffer(const char* file)
{
    return graphics.SaveBackBuffer(file, 0);
}

int CHJKDxDraw::Clear()
{
    return graphics.Clear();
}

int CHJKDxDraw::SetClearColor(uint32_t argb)
{
    graphics.SetClearColorValue(argb);
    return 0;
}

int CHJKDxDraw::ResetRenderTarget()
{
    return graphics.ResetRenderTarget();
}

int CHJKDxDraw::SetRenderTargetTexture(int tex)
{
    return graphics.SetRenderTargetTexture(tex);
}

bool CHJKDxDraw::CanRenderToTexture()
{
    return graphics.CanRenderToTexture();
}

int CHJKDxDraw::SetDrawEnable(bool on)
{
    graphics.SetDrawEnable(on);
    return 0;
}

int CHJKDxDraw::SetBasePath(const char* dir)
{
    return graphics.SetBasePath(dir);
}

int CHJKDxDraw::SetSamplerState(int kind, uint32_t value)
{
    return graphics.SetSamplerState(kind, value);
}

int CHJKDxDraw::SaveTexture(int tex, const char* file)
{
    return graphics.SaveTexture(tex, file);
}

int CHJKDxDraw::SetLoadFilter(uint32_t filter)
{
    graphics.SetLoadFilter(filter);
    return 0;
}

int CHJKDxDraw::SaveBackBuffer(const char* file, int backBuffer)
{
    return graphics.SaveBackBuffer(file, backBuffer);
}

int CHJKDxDraw::SaveBackBufferPng(const char* file)
{
    // Gives -1 when reading or encoding fails, while the BMP variants return 0 even if nothing was
    // written.
    return graphics.SaveBackBufferPng(file);
}

int CHJKDxDraw::CreateTextureFromMemory(int tex, const void* bmpFileImage, uint32_t colourKey)
{
    return graphics.CreateTextureFromMemory(tex, bmpFileImage, colourKey);
}

IHJKRenderDevice* CHJKDxDraw::GetDevice()
{
    return graphics.GetDevice();
}
