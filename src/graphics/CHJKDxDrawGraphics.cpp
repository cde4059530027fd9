// The draw module's graphics core: the device and window, the 128 texture slots with their loaders
// (files, packs, memory, background threads), render targets, screenshots and presentation.

#include "graphics/CHJKDxDrawGraphics.h"

#include "archive/Tarnwisp.h"
#include "graphics/CBmp.h"
#include "app/HJKFile.h"
#include "graphics/HJKImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kTopLeftKey = 0xFFFFFF;
const int kRenderTargetSize = 1024;

// D3D's cull mode "none".
const uint32_t kCullNone = 1;

}  // namespace

CHJKDxDrawGraphics::CHJKDxDrawGraphics()
{
    for (int n = 0; n < kSlotCount; ++n)
        slots[n].number = n;
}

CHJKDxDrawGraphics::TextureSlot* CHJKDxDrawGraphics::SlotAt(int tex)
{
    int n = HJKSlotNumber(tex);
    return n < 0 ? nullptr : &slots[n];
}

CHJKDxDrawGraphics::~CHJKDxDrawGraphics()
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::~CHJKDxDrawGraphics|: Begin");
    for (int n = 0; n < kSlotCount; ++n) {
        ReleaseTexture(n);
        // A loader started before the device existed still has to be waited for.
        WaitForLoader(n);
    }
    bool hadDevice = device.GetRenderer() != nullptr;
    device.Destroy();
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
        window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        ownWindow = window != nullptr;
        if (!window)
            return false;
    }
    if (device.Create(window, true) == 0)
        return true;
    return device.Create(window, false) == 0;
}

bool CHJKDxDrawGraphics::InitializeAfterUser()
{
    mainThread = std::this_thread::get_id();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log(HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: Direct3DCreate8 Failed.");
        return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        Log(HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: GetAdapterDisplayMode Failed.");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: D3DDISPLAYMODE: Width=%d Height=%d RefreshRate=%d Format=%d",
        mode.w, mode.h, mode.refresh_rate, static_cast<int>(mode.format));

    // The renderer is made first so that the report can name it; its lines follow as before.
    bool created = CreateWindowAndDevice();
    LogMachineReport();
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: End");

    if (fullScreen && customSizeFullScreen)
        Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::InitializeAfterUser|: custom size fullscreen mode");

    if (!created) {
        Log(HJK_LOG_LIB_EMERG, "CHJKDxDrawGraphics::Initialize|: CreateDevice Failed.");
        if (ownWindow && window)
            SDL_DestroyWindow(window);
        window = ownWindow ? nullptr : window;
        ownWindow = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }

    ShowWindowMode();
    SDL_ShowWindow(window);

    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: CreateDevice Succeeded.");
    if (device.IsSoftware())
        Log(HJK_LOG_LIB_INFO, "|: Use D3DDEVTYPE_REF/D3DCREATE_SOFTWARE_VERTEXPROCESSING");
    else
        Log(HJK_LOG_LIB_INFO, "|: Use D3DDEVTYPE_HAL/D3DCREATE_HARDWARE_VERTEXPROCESSING");

    canRenderToTexture = device.CanRenderToTexture();
    if (canRenderToTexture) {
        Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: CheckDeviceFormat Succeeded. Can Use Texture for RenderTarget.");
    } else {
        Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: CheckDeviceFormat Failed. Can't Use Texture for RenderTarget.");
        // Surfaces and textures are the same thing to this device.
        Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::Initialize|: CheckDeviceFormat Failed. Cant't Use Surface for RenderTarget.");
    }

    int width = backBufferWidth > 0 ? backBufferWidth : clientWidth;
    int height = backBufferHeight > 0 ? backBufferHeight : clientHeight;
    device.SetPresentation(width, height, fullScreen && customSizeFullScreen, clientWidth, clientHeight);

    device.SetRenderState(HJK_RS_ZFUNC, HJK_CMP_ALWAYS);
    device.SetRenderState(HJK_RS_ZENABLE, 1);
    device.SetRenderState(HJK_RS_ZWRITEENABLE, 1);
    device.SetRenderState(HJK_RS_CULLMODE, kCullNone);
    device.SetRenderState(HJK_RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(HJK_RS_SRCBLEND, HJK_BLEND_SRCALPHA);
    device.SetRenderState(HJK_RS_DESTBLEND, HJK_BLEND_INVSRCALPHA);
    device.SetRenderState(HJK_RS_LIGHTING, 0);
    device.SetSamplerState(HJK_SAMP_MAGFILTER, HJK_TEXF_POINT);
    device.SetSamplerState(HJK_SAMP_MINFILTER, HJK_TEXF_POINT);

    // The PNG decoder initialises itself on first use; do that here rather than on a loader thread.
    IMG_Init(IMG_INIT_PNG);

    state = 3;
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::InitializeAfterUser|: End");
    Log(HJK_LOG_LIB_INFO, "CHJKDxDrawGraphics::InitializeAfterUser|: %s", device.RendererChoice());
    return true;
}

// Desktop full screen keeps the display mode; the picture is scaled into it. The window comes back at
// its client size, centred.
void CHJKDxDrawGraphics::ShowWindowMode()
{
    if (fullScreen) {
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, clientWidth, clientHeight);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

int CHJKDxDrawGraphics::SwitchFullScreen(bool on)
{
    fullScreen = on;
    if (!IsReady() || !window)
        return 0;
    ShowWindowMode();
    bool isFull = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (isFull != on) {
        Log(HJK_LOG_LIB_ERROR, "CHJKDxDrawGraphics::SwitchFullScreen|: %s", SDL_GetError());
        return -1;
    }
    return 0;
}

// SDL's renderer has no scenes: a frame begun is one that is presented at its end.
void CHJKDxDrawGraphics::BeginFrame()
{
    sceneBegun = drawEnabled;
}

void CHJKDxDrawGraphics::EndFrame(const std::function<void(SDL_Renderer*)>& overlay)
{
    ReapLoaders();
    if (sceneBegun)
        device.Present(overlay);
}

// ---------------------------------------------------------------------------------------------
// Slots

HJKSlotView CHJKDxDrawGraphics::GetSlotView(int slot)
{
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
    WaitForLoader(slot->number);
    ReleaseSlotTexture(slot->number);
    return 0;
}

void CHJKDxDrawGraphics::ReleaseSlotTexture(int n)
{
    RunOnMainThread(n, [this, n] {
        device.ReleaseTexture(slots[n].texture);
        slots[n].texture = nullptr;
        slots[n].targetSurface = nullptr;
    });
}

int CHJKDxDrawGraphics::GetTextureSize(int tex, int* width, int* height)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot)
        return -1;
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
    slot->cornerColours[0] = c0;
    slot->cornerColours[1] = c1;
    slot->cornerColours[2] = c2;
    slot->cornerColours[3] = c3;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Texture loading

int CHJKDxDrawGraphics::BuildPath(const char* file, char* path)
{
    int written = snprintf(path, 256, "%s%s", basePath, file ? file : "");
    return (written >= 0 && written < 256) ? 0 : -1;
}

void CHJKDxDrawGraphics::ResetSlot(int n, int size)
{
    ReleaseSlotTexture(n);
    slots[n].textureWidth = slots[n].textureHeight = 1;
    slots[n].imageWidth = slots[n].imageHeight = size;
    slots[n].fileName[0] = '\0';
}

// The checks before a file load: the slot number, or -1 when the load is refused.
int CHJKDxDrawGraphics::BeginFileLoad(int tex, const char* file, char* path)
{
    TextureSlot* slot = SlotAt(tex);
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::CreateTexture|: Begin [%d]%s", tex & 0xFF, file);
    if (!slot) {
        Log(HJK_LOG_LIB_INFO, "|: TextureNumber Error");
        return -1;
    }
    if (BuildPath(file, path) != 0) {
        // The slot keeps its file name in 256 bytes; a longer path is refused, not cut.
        Log(HJK_LOG_LIB_INFO, "|: FileName Error");
        return -1;
    }
    if (!IsReady()) {
        Log(HJK_LOG_LIB_INFO, "|: Inited() Error");
        return -1;
    }
    return slot->number;
}

int CHJKDxDrawGraphics::CreateTextureFromFile(int tex, const char* file, uint32_t key)
{
    char path[256];
    int n = BeginFileLoad(tex, file, path);
    if (n < 0)
        return -1;
    return LoadSlotFile(n, path, key);
}

// Empties the slot and loads the file by its format, with the closing log line.
int CHJKDxDrawGraphics::LoadSlotFile(int n, const char* path, uint32_t key)
{
    ResetSlot(n, 0);
    int result = LoadByFormat(n, path, nullptr, 0, key);
    if (result != 0)
        Log(HJK_LOG_LIB_INFO, "|: Failed. tex[%d] texfile %s", n, path);
    else
        Log(HJK_LOG_LIB_INFO, "|: Succeeded. tex[%d] texfile %s", n, path);
    return result;
}

// The format by the name's extension; the picture is read from the file, or from `data` when given.
int CHJKDxDrawGraphics::LoadByFormat(int n, const char* path, const void* data, size_t size, uint32_t key)
{
    if (strstr(path, ".bmp")) {
        Log(HJK_LOG_LIB_INFO, "|: FileFormat BMP");
        return data ? LoadBmpMemory(n, path, data, size, key) : LoadBmpFile(n, path, key);
    }
    if (strstr(path, ".png")) {
        Log(HJK_LOG_LIB_INFO, "|: FileFormat PNG");
        return data ? LoadPngMemory(n, path, data, size, key) : LoadPngFile(n, path, key);
    }
    return 0;
}

uint32_t CHJKDxDrawGraphics::ResolveColourKey(uint32_t key, uint32_t topLeft)
{
    if (key == kTopLeftKey)
        key = topLeft;
    if (key != 0)
        Log(HJK_LOG_LIB_INFO, "|: TruncColor 0x%08X", key);
    return key;
}

int CHJKDxDrawGraphics::LoadBmpFile(int n, const char* path, uint32_t key)
{
    CBmp bmp;
    int read = bmp.LoadBmp(path, key == kTopLeftKey);
    if (read == 1) {
        Log(HJK_LOG_LIB_INFO, "|: Open Error");
        return -1;
    }
    if (read == 2) {
        Log(HJK_LOG_LIB_INFO, "|: Not Bitmap");
        return -1;
    }
    if (!bmp.SizeIsSane(device.MaxTextureSide()))
        return RefuseImageSize(bmp.GetWidth(), bmp.GetHeight());
    HJKImage image;
    bool decoded = HJKDecodeImageFile(path, image) == 0;
    return StoreBmpImage(n, path, bmp, decoded, image, key);
}

int CHJKDxDrawGraphics::LoadBmpMemory(int n, const char* name, const void* data, size_t size, uint32_t key)
{
    CBmp bmp;
    if (bmp.LoadBmpFromMemory(data, size) != 0) {
        Log(HJK_LOG_LIB_INFO, "|: Not Bitmap");
        return -1;
    }
    if (!bmp.SizeIsSane(device.MaxTextureSide()))
        return RefuseImageSize(bmp.GetWidth(), bmp.GetHeight());
    HJKImage image;
    bool decoded = HJKDecodeImageMemory(data, size, image) == 0;
    return StoreBmpImage(n, name, bmp, decoded, image, key);
}

// Sizes and colour key of a BMP picture from its headers, then its texture.
int CHJKDxDrawGraphics::StoreBmpImage(int n, const char* name, const CBmp& bmp, bool decoded, HJKImage& image, uint32_t key)
{
    int width = bmp.GetWidth();
    int height = bmp.GetHeight() < 0 ? -bmp.GetHeight() : bmp.GetHeight();
    slots[n].textureWidth = HJKPowerOfTwo(width);
    slots[n].textureHeight = HJKPowerOfTwo(height);
    slots[n].imageWidth = width;
    slots[n].imageHeight = height;
    decoded = decoded && image.width == width && image.height == height;
    // The header reader samples 8- and 24-bit images; other depths take the decoder's top-left pixel.
    uint32_t topLeft = bmp.GetPixel(0, 0);
    if (decoded && bmp.GetBitCount() != 8 && bmp.GetBitCount() != 24)
        topLeft = image.pixels[0];
    key = ResolveColourKey(key, topLeft);
    if (!decoded) {
        LogTextureError(HJK_TEXERR_INVALIDDATA);
        return -1;
    }
    return StoreImage(n, name, image, key);
}

int CHJKDxDrawGraphics::LoadPngFile(int n, const char* path, uint32_t key)
{
    int width = 0, height = 0;
    if (ReadPngSize(path, &width, &height) != 0)
        return -1;
    if (!HJKImageSizeAllowed(width, height, HJKFileBytes(path), device.MaxTextureSide()))
        return RefuseImageSize(width, height);
    HJKImage image;
    bool decoded = HJKDecodeImageFile(path, image) == 0;
    return StorePngImage(n, path, width, height, decoded, image, key);
}

// A PNG found only in the archive is decoded from memory rather than left out of its slot.
int CHJKDxDrawGraphics::LoadPngMemory(int n, const char* name, const void* data, size_t size, uint32_t key)
{
    int width = 0, height = 0;
    if (ReadPngSizeFromMemory(data, size, &width, &height) != 0)
        return -1;
    if (!HJKImageSizeAllowed(width, height, size, device.MaxTextureSide()))
        return RefuseImageSize(width, height);
    HJKImage image;
    bool decoded = HJKDecodeImageMemory(data, size, image) == 0;
    return StorePngImage(n, name, width, height, decoded, image, key);
}

int CHJKDxDrawGraphics::StorePngImage(int n, const char* name, int width, int height, bool decoded, HJKImage& image, uint32_t key)
{
    slots[n].textureWidth = slots[n].imageWidth = width;
    slots[n].textureHeight = slots[n].imageHeight = height;
    if (!decoded || image.width != width || image.height != height) {
        LogTextureError(HJK_TEXERR_INVALIDDATA);
        return -1;
    }
    return StoreImage(n, name, image, key);
}

// The keyed picture into the slot's texture; the slot then records its key and name.
int CHJKDxDrawGraphics::StoreImage(int n, const char* name, HJKImage& image, uint32_t key)
{
    HJKApplyColourKey(image, key);
    int error = CreateSlotTexture(n, image);
    if (error != HJK_TEXERR_NONE) {
        LogTextureError(error);
        return -1;
    }
    slots[n].colourKey = key;
    snprintf(slots[n].fileName, sizeof slots[n].fileName, "%s", name);
    return 0;
}

// The device texture holds the picture at its own size. The renderer maps texels by the image size
// across the whole texture, which is what the power-of-two texture of a stretched picture gives too;
// but SDL's software back end samples a stretched texture a pixel off where a GPU does not, so the
// stretch is left out and 1:1 copies come out texel-exact on every back end. textureWidth and
// textureHeight keep the power-of-two sizes; SaveTexture writes the picture stretched to them.
int CHJKDxDrawGraphics::CreateSlotTexture(int n, HJKImage& image)
{
    int error = HJK_TEXERR_NONE;
    RunOnMainThread(n, [this, n, &image, &error] {
        HJKTextureError created = HJK_TEXERR_NONE;
        HJKDeviceTexture* made = device.CreateTexture(image.width, image.height, canRenderToTexture, &created);
        if (made && device.UpdateTexture(made, image.pixels.data()) != 0) {
            device.ReleaseTexture(made);
            made = nullptr;
            created = HJK_TEXERR_OUTOFVIDEOMEMORY;
        }
        slots[n].texture = made;
        error = created;
    });
    return error;
}

int CHJKDxDrawGraphics::RefuseImageSize(int width, int height)
{
    Log(HJK_LOG_LIB_ERROR, "CHJKDxDraw::CreateTexture|: image size %d x %d refused", width, height);
    LogTextureError(HJK_TEXERR_INVALIDDATA);
    return -1;
}

void CHJKDxDrawGraphics::LogTextureError(int error)
{
    switch (error) {
    case HJK_TEXERR_OUTOFMEMORY: Log(HJK_LOG_LIB_INFO, "|: E_OUTOFMEMORY"); break;
    case HJK_TEXERR_OUTOFVIDEOMEMORY: Log(HJK_LOG_LIB_INFO, "|: D3DERR_OUTOFVIDEOMEMORY"); break;
    case HJK_TEXERR_NOTAVAILABLE: Log(HJK_LOG_LIB_INFO, "|: D3DERR_NOTAVAILABLE"); break;
    case HJK_TEXERR_INVALIDCALL: Log(HJK_LOG_LIB_INFO, "|: D3DERR_INVALIDCALL"); break;
    case HJK_TEXERR_INVALIDDATA: Log(HJK_LOG_LIB_INFO, "|: D3DXERR_INVALIDDATA"); break;
    default: break;
    }
}

int CHJKDxDrawGraphics::CreateTextureFromMemory(int tex, const void* image, uint32_t key)
{
    TextureSlot* slot = SlotAt(tex);
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::CreateTexture|: Begin [%d]%s", tex & 0xFF, "From Memory");
    if (!slot) {
        Log(HJK_LOG_LIB_INFO, "|: TextureNumber Error");
        return -1;
    }
    if (!IsReady()) {
        Log(HJK_LOG_LIB_INFO, "|: Inited() Error");
        return -1;
    }
    ResetSlot(slot->number, 1);
    Log(HJK_LOG_LIB_INFO, "|: FileFormat BMP");
    // The image's own size field is the only length the caller gives.
    return LoadBmpMemory(slot->number, "FromMemory", image, CBmp::ImageSizeField(image), key);
}

int CHJKDxDrawGraphics::CreateTextureFromPack(int tex, const char* file, uint32_t key, uint32_t packKey)
{
    char path[256];
    int n = BeginFileLoad(tex, file, path);
    if (n < 0)
        return -1;
    ResetSlot(n, 1);

    // One archive reader per call; its FileSize decides whether a loose file is there.
    TarnwispOpen reader;
    int looseSize = reader.FileSize(path);
    if (looseSize > 0) {
        int result = LoadByFormat(n, path, nullptr, 0, key);
        if (result != 0) {
            Log(HJK_LOG_LIB_INFO, "|: Failed. / tex[%d] texfile %s", n, path);
            ReleaseSlotTexture(n);
        } else {
            Log(HJK_LOG_LIB_INFO, "|: Succeeded. / tex[%d] texfile %s", n, path);
        }
        return result;
    }
    if (looseSize == 0) {
        Log(HJK_LOG_LIB_INFO, "|: Faild filesize = 0 ? / tex[%d] texfile %s", n, path);
        return -1;
    }

    reader.SetKey(packKey);
    char* data = nullptr;
    int size = reader.ReadFile(&data, path);
    int result = 0;
    if (size <= 0) {
        Log(HJK_LOG_LIB_INFO, "|: Failed. / %s not found", path);
        result = -1;
    } else {
        result = LoadByFormat(n, path, data, static_cast<size_t>(size), key);
        if (result != 0)
            Log(HJK_LOG_LIB_INFO, "|: Failed. / tex[%d] texfile %s", n, path);
        else
            Log(HJK_LOG_LIB_INFO, "|: Succeeded. / tex[%d] texfile %s", n, path);
    }
    free(data);
    return result;
}

int CHJKDxDrawGraphics::CreateBlankTexture(int tex, int width, int height, uint32_t key)
{
    TextureSlot* slot = SlotAt(tex);
    if (!slot || !IsReady())
        return -1;
    ReleaseSlotTexture(slot->number);
    slot->textureWidth = slot->imageWidth = HJKPowerOfTwo(width);
    slot->textureHeight = slot->imageHeight = HJKPowerOfTwo(height);
    HJKTextureError error = HJK_TEXERR_NONE;
    slot->texture = device.CreateTexture(slot->textureWidth, slot->textureHeight, canRenderToTexture, &error);
    if (!slot->texture) {
        Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::CreateTexture|: D3DXCreateTexture Failed");
        return -1;
    }
    slot->colourKey = key;
    slot->fileName[0] = '\0';
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::CreateTexture|: Succeeded. tex[%d] is blank texture, 0x%X trunc", slot->number, key);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Background loading

int CHJKDxDrawGraphics::CreateTextureBG(int tex, const char* file, uint32_t key)
{
    TextureSlot* slot = SlotAt(tex);
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::CreateTextureBG|: Begin [%d]%s", tex & 0xFF, file);
    if (!slot) {
        Log(HJK_LOG_LIB_INFO, "|: TextureNumber Error");
        return -1;
    }
    if (slot->loaderThread.joinable())
        return 1;
    slot->loading = 1;
    slot->loadRequest.textureNumber = static_cast<uint8_t>(slot->number);
    snprintf(slot->loadRequest.fileName, sizeof slot->loadRequest.fileName, "%s", file ? file : "");
    slot->loadRequest.colourKey = key;
    slot->loaderFinished = false;
    slot->loaderThread = std::thread(&CHJKDxDrawGraphics::LoaderMain, this, slot->number);
    return 0;
}

void CHJKDxDrawGraphics::LoaderMain(int n)
{
    const LoadRequest& request = slots[n].loadRequest;
    int slot = request.textureNumber;
    char path[256];
    if (BuildPath(request.fileName, path) != 0) {
        Log(HJK_LOG_LIB_INFO, "|: FileName Error");
    } else if (!IsReady()) {
        Log(HJK_LOG_LIB_INFO, "|: Inited() Error");
    } else {
        LoadSlotFile(slot, path, request.colourKey);
    }
    // SDL keeps per-thread data (its error text) that it frees by itself only for threads it made.
    SDL_TLSCleanup();
    slots[n].loading = 0;
    slots[n].loaderFinished = true;
    // Wake a main thread that waits for this loader to end.
    std::lock_guard<std::mutex> lock(callMutex);
    callDone.notify_all();
}

// Texture work of a loader thread runs on the main thread; the loader waits for it.
void CHJKDxDrawGraphics::RunOnMainThread(int n, const std::function<void()>& call)
{
    if (std::this_thread::get_id() == mainThread) {
        call();
        return;
    }
    std::unique_lock<std::mutex> lock(callMutex);
    slots[n].pendingCall = &call;
    ++pendingCalls;
    callDone.wait(lock, [this, n] { return slots[n].pendingCall == nullptr; });
}

// Runs the waiting texture work of slot n (every slot for -1).
void CHJKDxDrawGraphics::ServiceLoaders(int n)
{
    if (pendingCalls == 0)
        return;
    std::unique_lock<std::mutex> lock(callMutex);
    int first = n < 0 ? 0 : n;
    int last = n < 0 ? kSlotCount - 1 : n;
    for (int s = first; s <= last; ++s) {
        const std::function<void()>* call = slots[s].pendingCall;
        if (!call)
            continue;
        lock.unlock();
        (*call)();
        lock.lock();
        slots[s].pendingCall = nullptr;
        --pendingCalls;
        callDone.notify_all();
    }
}

void CHJKDxDrawGraphics::WaitForLoader(int n)
{
    if (!slots[n].loaderThread.joinable())
        return;
    while (!slots[n].loaderFinished) {
        ServiceLoaders(n);
        std::unique_lock<std::mutex> lock(callMutex);
        callDone.wait_for(lock, std::chrono::milliseconds(1), [this, n] { return slots[n].loaderFinished || slots[n].pendingCall != nullptr; });
    }
    slots[n].loaderThread.join();
}

void CHJKDxDrawGraphics::ReapLoaders()
{
    ServiceLoaders(-1);
    for (int n = 0; n < kSlotCount; ++n) {
        if (slots[n].loaderThread.joinable() && slots[n].loaderFinished)
            slots[n].loaderThread.join();
    }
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
    if (flags & 1) {
        dest = HJK_BLEND_INVSRCALPHA;
        source = HJK_BLEND_SRCALPHA;
    } else if (flags & 2) {
        dest = HJK_BLEND_ONE;
        source = HJK_BLEND_SRCALPHA;
    } else if (flags & 4) {
        dest = HJK_BLEND_INVSRCCOLOR;
        source = HJK_BLEND_ZERO;
    } else {
        enable = 0;
    }
    device.SetRenderState(HJK_RS_ALPHABLENDENABLE, enable);
    device.SetRenderState(HJK_RS_DESTBLEND, dest);
    device.SetRenderState(HJK_RS_SRCBLEND, source);
}

int CHJKDxDrawGraphics::Clear()
{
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
    ServiceLoaders(slot->number);
    if (!slot->texture) {
        HJKDeviceTexture* made = device.CreateTexture(kRenderTargetSize, kRenderTargetSize, true, nullptr);
        if (!made)
            return -1;
        slot->texture = made;
        slot->textureWidth = slot->textureHeight = slot->imageWidth = slot->imageHeight = kRenderTargetSize;
        slot->colourKey = 0xFFFFFFFF;
        slot->fileName[0] = '\0';
    }
    if (device.SetRenderTarget(slot->texture) != 0)
        return -1;
    slot->targetSurface = slot->texture;
    return 0;
}

int CHJKDxDrawGraphics::SetBasePath(const char* dir)
{
    if (!dir || strlen(dir) >= sizeof basePath)
        return -1;
    snprintf(basePath, sizeof basePath, "%s", dir);
    return 0;
}

int CHJKDxDrawGraphics::SetSamplerState(int kind, uint32_t value)
{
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
    if (!pixels)
        return 0;
    if (slotTexture->width == slot->textureWidth && slotTexture->height == slot->textureHeight) {
        HJKWriteBmp(file, slotTexture->width, slotTexture->height, pixels->data(), true);
        return 0;
    }
    HJKImage picture, stretched;
    picture.width = slotTexture->width;
    picture.height = slotTexture->height;
    picture.pixels = *pixels;
    if (HJKScaleImage(picture, slot->textureWidth, slot->textureHeight, loadFilter, stretched) == 0)
        HJKWriteBmp(file, stretched.width, stretched.height, stretched.pixels.data(), true);
    return 0;
}
