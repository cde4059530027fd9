// The draw module's graphics core: the device and window, the 128 texture slots, render targets,
// screenshots and presentation. Loading pictures into the slots is HJKTextureLoading.cpp's.

#include "graphics/CHJKDxDrawGraphics.h"

#include "app/HJKFile.h"
#include "archive/Tarnwisp.h"  // the kept pack reader is destroyed with the core
#include "graphics/HJKImage.h"
#include "graphics/HJKX11Present.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace {

// Owns the device and the texture slots and controls when they may be used. Bind takes the window,
// InitializeAfterUser makes the device and sets its starting states, and many calls do nothing or
// fail until IsReady holds. Pictures can be loaded by other threads, so calls that need a slot's
// texture service its loader first, and releasing waits for the loader to end. BeginFrame notes
// whether drawing is enabled, and EndFrame presents the frame only if it was.
const int kRenderTargetSize = 1024;

// D3D's cull mode "none".
const uint32_t kCullNone = 1;

}  // namespace

CHJKDxDrawGraphics::CHJKDxDrawGraphics()
{
    // Each slot carries its own index, so code holding only a slot pointer can still call the
    // functions that take a number.
    for (int n = 0; n < kSlotCount; ++n)
        slots[n].number = n;
}

CHJKDxDrawGraphics::TextureSlot* CHJKDxDrawGraphics::SlotAt(int tex)
{
    // The common check for slot numbers from callers: a number that names no slot gives null,
    // which each caller has to test.
    int n = HJKSlotNumber(tex);
    return n < 0 ? nullptr : &slots[n];
}

CHJKDxDrawGraphics::~CHJKDxDrawGraphics()
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::~CHJKDxDrawGraphics|: Begin");
    // The slots are emptied while the device still exists, because their textures are given back
    // to it.
    for (int n = 0; n < kSlotCount; ++n) {
        ReleaseTexture(n);
        // A loader started before the device existed still has to be waited for.
        WaitForLoader(n);
    }
    // Asked before Destroy, while the renderer can still be seen. A device means the video
    // subsystem is still held from set-up; a failed set-up has already given it up, and a second
    // quit would upset SDL's count.
    bool hadDevice = device.GetRenderer() != nullptr;
    device.Destroy();
    // Only a window made here is destroyed; one passed to Bind belongs to the application.
    if (ownWindow && window)
        SDL_DestroyWindow(window);
    window = nullptr;
    if (hadDevice)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::~CHJKDxDrawGraphics|: End");
}

void CHJKDxDrawGraphics::Bind(SDL_Window* appWindow)
{
    window = appWindow;
    // The window stays the application's. If it is null, CreateWindowAndDevice opens one and sets
    // this flag.
    ownWindow = false;
    state = 1;
}

int CHJKDxDrawGraphics::SetBackBufferSize(int width, int height)
{
    backBufferWidth = width;
    backBufferHeight = height;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Device set-up

bool CHJKDxDrawGraphics::CreateWindowAndDevice()
{
    if (!window) {
        window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        // Remembered so that the failure path and the destructor know they have to destroy this
        // window.
        ownWindow = window != nullptr;
        if (!window)
            return false;
    }
    // If the first attempt fails, a second one with the flag off is made before giving up.
    if (device.Create(window, true) == 0)
        return true;
    return device.Create(window, false) == 0;
}

bool CHJKDxDrawGraphics::InitializeAfterUser()
{
    // The calling thread is recorded as the main thread, so this has to run on the thread that
    // does the drawing.
    mainThread = std::this_thread::get_id();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log(HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: Direct3DCreate8 Failed.");
        return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        Log(HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: GetAdapterDisplayMode Failed.");
        // From here on every failure has to undo SDL_InitSubSystem, which SDL counts by calls.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    Log(HJK_LOG_LIB_INFO,
        "CHJKDxDrawGraphics::Initialize|: D3DDISPLAYMODE: Width=%d Height=%d RefreshRate=%d Format=%d", mode.w, mode.h,
        mode.refresh_rate, static_cast<int>(mode.format));

    // The renderer is made first so that the report can name it; its lines follow as before.
    bool created = CreateWindowAndDevice();
    // The machine report is written even when creation failed, so the result is examined only
    // further down.
    LogMachineReport();
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: End");

    if (fullScreen && customSizeFullScreen)
        Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::InitializeAfterUser|: custom size fullscreen mode");

    if (!created) {
        Log(HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: CreateDevice Failed.");
        if (ownWindow && window)
            SDL_DestroyWindow(window);
        // An application's window is kept, so another attempt can still use it; the pointer to a
        // destroyed one is cleared.
        window = ownWindow ? nullptr : window;
        ownWindow = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    // The mode is set before the window is shown, so a window that was hidden appears in its final
    // place and size.
    ShowWindowMode();
    SDL_ShowWindow(window);

    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: CreateDevice Succeeded.");
    if (device.IsSoftware())
        Log(HJK_LOG_LIB_INFO, "|: Use D3DDEVTYPE_REF/D3DCREATE_SOFTWARE_VERTEXPROCESSING");
    else
        Log(HJK_LOG_LIB_INFO, "|: Use D3DDEVTYPE_HAL/D3DCREATE_HARDWARE_VERTEXPROCESSING");

    canRenderToTexture = device.CanRenderToTexture();
    if (canRenderToTexture) {
        Log(HJK_LOG_LIB_INFO,
            "CHJKDxDrawGraphics::Initialize|: CheckDeviceFormat Succeeded. Can Use Texture for RenderTarget.");
    } else {
        Log(HJK_LOG_LIB_INFO,
            "CHJKDxDrawGraphics::Initialize|: CheckDeviceFormat Failed. Can't Use Texture for RenderTarget.");
        // Surfaces and textures are the same thing to this device.
        Log(HJK_LOG_LIB_INFO,
            "CHJKDxDrawGraphics::Initialize|: CheckDeviceFormat Failed. Cant't Use Surface for RenderTarget.");
    }

    // Each side falls back on its own: a back buffer set to 800 by 0 becomes 800 wide and
    // clientHeight high.
    int width = backBufferWidth > 0 ? backBufferWidth : clientWidth;
    int height = backBufferHeight > 0 ? backBufferHeight : clientHeight;
    device.SetPresentation(width, height, fullScreen && customSizeFullScreen, clientWidth, clientHeight);

    // The depth test is on but passes every time, so what is drawn later covers what was drawn
    // earlier.
    device.SetRenderState(HJK_RS_ZFUNC, HJK_CMP_ALWAYS);
    device.SetRenderState(HJK_RS_ZENABLE, 1);
    device.SetRenderState(HJK_RS_ZWRITEENABLE, 1);
    device.SetRenderState(HJK_RS_CULLMODE, kCullNone);
    device.SetRenderState(HJK_RS_ALPHABLENDENABLE, 1);
    // Ordinary alpha blending applies until a blend mode is set: source 200 with alpha 0.25 over
    // 100 gives 50 + 75 = 125.
    device.SetRenderState(HJK_RS_SRCBLEND, HJK_BLEND_SRCALPHA);
    device.SetRenderState(HJK_RS_DESTBLEND, HJK_BLEND_INVSRCALPHA);
    device.SetRenderState(HJK_RS_LIGHTING, 0);
    device.SetSamplerState(HJK_SAMP_MAGFILTER, HJK_TEXF_POINT);
    device.SetSamplerState(HJK_SAMP_MINFILTER, HJK_TEXF_POINT);

    // The PNG decoder initialises itself on first use; do that here rather than on a loader thread.
    IMG_Init(IMG_INIT_PNG);

    // Raised only after the device has all its starting states. Everything above talks to the
    // device directly.
    state = 3;
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::InitializeAfterUser|: End");
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::InitializeAfterUser|: %s", device.RendererChoice());
    return true;
}

// Desktop full screen keeps the display mode; the picture is scaled into it. Without a window manager
// nobody carries out SDL's full-screen request, so the window itself is made to cover the display.
// The window comes back at its client size, centred.
void CHJKDxDrawGraphics::ShowWindowMode()
{
    // Only the path without a window manager sets this again. SwitchFullScreen needs it there,
    // because SDL's own full-screen flag is not set on that path.
    coveringDisplay = false;
    if (fullScreen) {
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_Rect bounds;
        // Both conditions are needed: bounds is filled only if the second call succeeds. Otherwise
        // SDL's desktop full screen is used.
        if (HJKX11WithoutWindowManager(window) &&
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0) {
            // SDL's full screen is left first, so that the position and size below apply to an
            // ordinary window.
            SDL_SetWindowFullscreen(window, 0);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
            coveringDisplay = true;
        } else {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else {
        // Full screen has to end before the border, size and position are restored.
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, clientWidth, clientHeight);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

int CHJKDxDrawGraphics::SwitchFullScreen(bool on)
{
    fullScreen = on;
    // Before the device is ready only the wish is stored; InitializeAfterUser carries it out
    // through ShowWindowMode.
    if (!IsReady() || !window)
        return 0;
    ShowWindowMode();
    // ShowWindowMode reports nothing, so the result is read back from the window. Covering the
    // display by hand counts as full screen too.
    bool isFull = coveringDisplay || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (isFull != on) {
        Log(HJK_LOG_LIB_ERROR, "CHJKDxDrawGraphics::SwitchFullScreen|: %s", SDL_GetError());
        return -1;
    }
    return 0;
}

// SDL's renderer has no scenes: a frame begun is one that is presented at its end.
void CHJKDxDrawGraphics::BeginFrame()
{
    // Taken once for each frame: a change of drawEnabled in mid-frame decides about the next
    // frame, not this one.
    sceneBegun = drawEnabled;
}

void CHJKDxDrawGraphics::EndFrame(const std::function<void(SDL_Renderer*)>& overlay)
{
    // Done even when the frame is not presented, so loaders are also reaped while drawing is
    // disabled.
    ReapLoaders();
    if (sceneBegun)
        device.Present(overlay);
}

// ---------------------------------------------------------------------------------------------
// Slots

HJKSlotView CHJKDxDrawGraphics::GetSlotView(int slot)
{
    // The slot is used as an index without a check, so callers pass a number already put through
    // HJKSlotNumber. The view is a copy and does not follow later changes of the slot.
    ServiceLoaders(slot);
    HJKSlotView view;
    view.hasTexture = slots[slot].texture != nullptr;
    view.imageWidth = slots[slot].imageWidth;
    view.imageHeight = slots[slot].imageHeight;
    memcpy(view.cornerColours, slots[slot].cornerColours, sizeof view.cornerColours);
    return view;
}

void CHJKDxDrawGraphics::DrawStrip(const HJKVertex* vertices, int count, int slot)
{
    HJKDeviceTexture* bound = nullptr;
    // -1 or any other number outside the range draws untextured, and so does an empty slot, whose
    // texture is null.
    if (slot >= 0 && slot < kSlotCount) {
        ServiceLoaders(slot);
        bound = slots[slot].texture;
    }
    device.DrawStrip(vertices, count, bound);
}

int CHJKDxDrawGraphics::ReleaseTexture(int tex)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot || !IsReady())
        return -1;
    // The loader has to end first; otherwise it could still deliver a picture into the slot just
    // emptied.
    WaitForLoader(slot->number);
    ReleaseSlotTexture(slot->number);
    return 0;
}

void CHJKDxDrawGraphics::ReleaseSlotTexture(int n)
{
    // The release touches the renderer, so it is run on the main thread whichever thread asks for
    // it.
    RunOnMainThread(n, [this, n] {
        device.ReleaseTexture(slots[n].texture);
        slots[n].texture = nullptr;
        // This is the same texture as the one just released, so it must not outlive it.
        slots[n].targetSurface = nullptr;
    });
}

int CHJKDxDrawGraphics::GetTextureSize(int tex, int* width, int* height)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot)
        return -1;
    // Either pointer may be null if only one side is wanted. A result of 0 says the number is
    // valid, not that the slot holds a texture.
    if (width)
        *width = slot->imageWidth;
    if (height)
        *height = slot->imageHeight;
    return 0;
}

int CHJKDxDrawGraphics::IsTextureLoading(int tex)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot)
        return 0;
    ServiceLoaders(slot->number);
    return slot->loading;
}

int CHJKDxDrawGraphics::HasTexture(int tex)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot)
        return 0;
    ServiceLoaders(slot->number);
    return slot->texture ? 1 : 0;
}

int CHJKDxDrawGraphics::SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot)
        return -1;
    // No texture is needed for this. The colours are read when a quad is built, so a change
    // affects later draws only.
    slot->cornerColours[0] = c0;
    slot->cornerColours[1] = c1;
    slot->cornerColours[2] = c2;
    slot->cornerColours[3] = c3;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// States, render targets, screenshots

int CHJKDxDrawGraphics::SetRenderState(uint32_t renderState, uint32_t value)
{
    if (!IsReady())
        return -1;
    device.SetRenderState(renderState, value);
    return 0;
}

int CHJKDxDrawGraphics::SetBlendMode(uint32_t flags)
{
    if (!IsReady())
        return -1;
    ApplyBlendMode(flags);
    return 0;
}

void CHJKDxDrawGraphics::ApplyBlendMode(uint32_t flags)
{
    uint32_t enable = 1, dest = HJK_BLEND_ZERO, source = HJK_BLEND_ONE;
    // The lowest set bit of the three wins: flags 3 gives alpha blending, not the additive mode of
    // bit 2.
    if (flags & 1) {
        dest = HJK_BLEND_INVSRCALPHA;
        source = HJK_BLEND_SRCALPHA;
    } else if (flags & 2) {
        dest = HJK_BLEND_ONE;
        source = HJK_BLEND_SRCALPHA;
    } else if (flags & 4) {
        // The picture under it is multiplied by one minus the source colour: white turns it black,
        // and black leaves it unchanged.
        dest = HJK_BLEND_INVSRCCOLOR;
        source = HJK_BLEND_ZERO;
    } else {
        // With none of the three bits set, blending is off and the source replaces what is there.
        enable = 0;
    }
    device.SetRenderState(HJK_RS_ALPHABLENDENABLE, enable);
    device.SetRenderState(HJK_RS_DESTBLEND, dest);
    device.SetRenderState(HJK_RS_SRCBLEND, source);
}

int CHJKDxDrawGraphics::Clear()
{
    // 0 also stands for a clear that was not tried, unlike the calls where 0 means success.
    if (!IsReady())
        return 0;
    return device.Clear(clearColor) ? 1 : 0;
}

int CHJKDxDrawGraphics::ResetRenderTarget()
{
    device.SetRenderTarget(nullptr);
    return 0;
}

// When the texture cannot be made or drawn into, the previous render target stays in force.
int CHJKDxDrawGraphics::SetRenderTargetTexture(int tex)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot || !IsReady())
        return -1;
    // Serviced before the test, so a picture that has just been loaded is used instead of a new
    // blank texture.
    ServiceLoaders(slot->number);
    if (!slot->texture) {
        HJKDeviceTexture* made = device.CreateTexture(kRenderTargetSize, kRenderTargetSize, true, nullptr);
        if (!made)
            return -1;
        slot->texture = made;
        // Image and texture size are equal here, so source positions in later draws are fractions
        // of 1024: position 512 becomes 0.5.
        slot->textureWidth = slot->textureHeight = slot->imageWidth = slot->imageHeight = kRenderTargetSize;
        slot->colourKey = 0xFFFFFFFF;
        slot->fileName[0] = '\0';
    }
    // If the device refuses, a texture made above stays in the slot, but targetSurface is left as
    // it was.
    if (device.SetRenderTarget(slot->texture) != 0)
        return -1;
    slot->targetSurface = slot->texture;
    return 0;
}

int CHJKDxDrawGraphics::SetBasePath(const char* dir)
{
    // A path that does not fit with its terminator is refused rather than cut short, and the
    // earlier one stays in force.
    if (!dir || strlen(dir) >= sizeof basePath)
        return -1;
    snprintf(basePath, sizeof basePath, "%s", dir);
    return 0;
}

int CHJKDxDrawGraphics::SetSamplerState(int kind, uint32_t value)
{
    // An unknown kind or a call before the device is ready is ignored, still with the result 0.
    if (IsReady() && kind >= 0 && kind < HJK_SAMP_COUNT)
        device.SetSamplerState(kind, value);
    return 0;
}

// The device keeps one back buffer; other numbers have nothing to write.
int CHJKDxDrawGraphics::SaveBackBuffer(const char* file, int backBuffer)
{
    if (!IsReady() || backBuffer != 0)
        return 0;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (device.ReadBackBuffer(pixels, &width, &height) == 0)
        HJKWriteBmp(file, width, height, pixels.data(), false);
    return 0;
}

int CHJKDxDrawGraphics::SaveBackBufferPng(const char* file)
{
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> png;
    int width = 0, height = 0;
    // The order matters: the back buffer is read only when ready, and encoded only if it was read.
    // The file is not touched unless all three succeed.
    if (!IsReady() || device.ReadBackBuffer(pixels, &width, &height) != 0 ||
        HJKEncodePng(width, height, pixels.data(), png) != 0)
        return -1;
    return HJKWriteFileAtomic(file, png.data(), png.size());
}

int CHJKDxDrawGraphics::SaveTexture(int tex, const char* file)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot)
        return -1;
    if (!IsReady())
        return 0;
    ServiceLoaders(slot->number);
    HJKDeviceTexture* slotTexture = slot->texture;
    const std::vector<uint32_t>* pixels = slotTexture ? device.ReadTexture(slotTexture) : nullptr;
    // An empty slot or a texture whose pixels can't be read writes no file and still returns 0; -1
    // is kept for a bad slot number.
    if (!pixels)
        return 0;
    // The device's texture may differ in size from the one the slot records. Equal sizes are
    // written directly; otherwise a device texture of 300 x 200 in a slot recorded as 512 x 256 is
    // first stretched to 512 x 256.
    if (slotTexture->width == slot->textureWidth && slotTexture->height == slot->textureHeight) {
        HJKWriteBmp(file, slotTexture->width, slotTexture->height, pixels->data(), true);
        return 0;
    }
    HJKImage picture, stretched;
    picture.width = slotTexture->width;
    picture.height = slotTexture->height;
    // The pixels are copied, so scaling works on its own picture and leaves the device's
    // untouched.
    picture.pixels = *pixels;
    if (HJKScaleImage(picture, slot->textureWidth, slot->textureHeight, loadFilter, stretched) == 0)
        HJKWriteBmp(file, stretched.width, stretched.height, stretched.pixels.data(), true);
    return 0;
}
