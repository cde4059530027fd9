// The draw module's texture loading: BMP and PNG pictures from files, the pack archive and memory
// into the texture slots with their colour keys, blank textures, and loads on background threads whose
// texture work runs on the main thread.

#include "app/HJKFile.h"
#include "archive/Tarnwisp.h"
#include "graphics/CBmp.h"
#include "graphics/CHJKDxDrawGraphics.h"
#include "graphics/HJKImage.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const uint32_t kTopLeftKey = 0xFFFFFF;

}  // namespace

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
    // The header reader's copy of the pixels gives the top-left colour only: it goes before the
    // decoder makes its own, so a large picture is not held twice.
    uint32_t topLeft = bmp.GetPixel(0, 0);
    bmp.FreePixels();
    HJKImage image;
    bool decoded = HJKDecodeImageFile(path, image) == 0;
    return StoreBmpImage(n, path, bmp, topLeft, decoded, image, key);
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
    return StoreBmpImage(n, name, bmp, bmp.GetPixel(0, 0), decoded, image, key);
}

// Sizes and colour key of a BMP picture from its headers, then its texture.
int CHJKDxDrawGraphics::StoreBmpImage(int n, const char* name, const CBmp& bmp, uint32_t topLeft, bool decoded,
                                      HJKImage& image, uint32_t key)
{
    int width = bmp.GetWidth();
    int height = bmp.GetHeight() < 0 ? -bmp.GetHeight() : bmp.GetHeight();
    slots[n].textureWidth = HJKPowerOfTwo(width);
    slots[n].textureHeight = HJKPowerOfTwo(height);
    slots[n].imageWidth = width;
    slots[n].imageHeight = height;
    decoded = decoded && image.width == width && image.height == height;
    // The header reader samples 8- and 24-bit images; other depths take the decoder's top-left pixel.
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

int CHJKDxDrawGraphics::StorePngImage(int n, const char* name, int width, int height, bool decoded, HJKImage& image,
                                      uint32_t key)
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
    case HJK_TEXERR_OUTOFMEMORY:
        Log(HJK_LOG_LIB_INFO, "|: E_OUTOFMEMORY");
        break;
    case HJK_TEXERR_OUTOFVIDEOMEMORY:
        Log(HJK_LOG_LIB_INFO, "|: D3DERR_OUTOFVIDEOMEMORY");
        break;
    case HJK_TEXERR_NOTAVAILABLE:
        Log(HJK_LOG_LIB_INFO, "|: D3DERR_NOTAVAILABLE");
        break;
    case HJK_TEXERR_INVALIDCALL:
        Log(HJK_LOG_LIB_INFO, "|: D3DERR_INVALIDCALL");
        break;
    case HJK_TEXERR_INVALIDDATA:
        Log(HJK_LOG_LIB_INFO, "|: D3DXERR_INVALIDDATA");
        break;
    default:
        break;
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

    // Its FileSize decides whether a loose file is there.
    if (!packReader)
        packReader.reset(new (std::nothrow) TarnwispOpen);
    if (!packReader)
        return -1;
    TarnwispOpen& reader = *packReader;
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
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw::CreateTexture|: Succeeded. tex[%d] is blank texture, 0x%X trunc", slot->number,
        key);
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
        callDone.wait_for(lock, std::chrono::milliseconds(1),
                          [this, n] { return slots[n].loaderFinished || slots[n].pendingCall != nullptr; });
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
