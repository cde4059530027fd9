#pragma once

#include "app/HJKDebugOut.h"
#include "graphics/HJKRenderDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CBmp;
struct HJKImage;
struct SDL_Window;
class TarnwispOpen;

// What the 2D renderer reads of a texture slot.
struct HJKSlotView {
    bool hasTexture;
    int imageWidth;
    int imageHeight;
    uint32_t cornerColours[4];
};

// The graphics core as the 2D renderer sees it: slot data, strips to draw and the blend table.
class IHJKDrawTarget {
public:
    virtual ~IHJKDrawTarget() = default;
    // slot 0..127
    virtual HJKSlotView GetSlotView(int slot) = 0;
    // Binds the texture of slot (none for -1 or an empty slot) and draws the strip.
    virtual void DrawStrip(const HJKVertex* vertices, int count, int slot) = 0;
    virtual void ApplyBlendMode(uint32_t flags) = 0;
    virtual void SetClearColorValue(uint32_t argb) = 0;
};

// The draw module's graphics core: the device, the 128 texture slots and their loaders, render
// targets, screenshots and presentation.
class CHJKDxDrawGraphics : public CHJKBase, public IHJKDrawTarget {
public:
    static const int kSlotCount = 128;

    CHJKDxDrawGraphics();
    ~CHJKDxDrawGraphics() override;
    CHJKDxDrawGraphics(const CHJKDxDrawGraphics&) = delete;
    CHJKDxDrawGraphics& operator=(const CHJKDxDrawGraphics&) = delete;

    // window: the application's window, or null to create an own hidden one at device creation.
    void Bind(SDL_Window* window);
    bool InitializeAfterUser();
    bool IsReady() const { return state == 3; }
    CHJKRenderDevice* GetDevice() { return &device; }

    void BeginFrame();
    void EndFrame(const std::function<void(SDL_Renderer*)>& overlay);

    int SetBackBufferSize(int width, int height);
    void SetFullScreen(bool on) { fullScreen = on; }
    // Full screen on or off now; before the device exists it only chooses how it starts.
    int SwitchFullScreen(bool on);
    void SetCustomSizeFullScreen(bool on) { customSizeFullScreen = on; }

    int CreateBlankTexture(int tex, int width, int height, uint32_t colourKey);
    int CreateTextureFromFile(int tex, const char* file, uint32_t colourKey);
    int CreateTextureFromPack(int tex, const char* file, uint32_t colourKey, uint32_t packKey);
    int CreateTextureFromMemory(int tex, const void* bmpFileImage, uint32_t colourKey);
    int CreateTextureBG(int tex, const char* file, uint32_t colourKey);
    int ReleaseTexture(int tex);
    int GetTextureSize(int tex, int* width, int* height);
    int IsTextureLoading(int tex);
    int HasTexture(int tex);
    int SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);

    int SetRenderState(uint32_t state, uint32_t value);
    int SetBlendMode(uint32_t flags);
    int SaveBackBuffer(const char* file, int backBuffer);
    int SaveBackBufferPng(const char* file);
    int Clear();
    int ResetRenderTarget();
    int SetRenderTargetTexture(int tex);
    bool CanRenderToTexture() const { return canRenderToTexture; }
    void SetDrawEnable(bool on) { drawEnabled = on; }
    int SetBasePath(const char* dir);
    int SetSamplerState(int kind, uint32_t value);
    int SaveTexture(int tex, const char* file);
    void SetLoadFilter(uint32_t filter) { loadFilter = filter; }

    HJKSlotView GetSlotView(int slot) override;
    void DrawStrip(const HJKVertex* vertices, int count, int slot) override;
    void ApplyBlendMode(uint32_t flags) override;
    void SetClearColorValue(uint32_t argb) override { clearColor = argb; }

private:
    struct LoadRequest {
        uint8_t textureNumber;
        char fileName[263];
        uint32_t colourKey;
    };

    // One texture slot: its device texture, what the loaders recorded of its picture, and its
    // background loader. Only the main thread talks to SDL's renderer: a loader hands its texture work
    // to the main thread, which runs it at EndFrame or when the slot is next used.
    struct TextureSlot {
        int number = 0;
        HJKDeviceTexture* texture = nullptr;
        HJKDeviceTexture* targetSurface = nullptr;
        int32_t textureWidth = 0, textureHeight = 0;  // the power-of-two sizes SaveTexture writes
        int32_t imageWidth = 0, imageHeight = 0;
        char fileName[256] = {};
        uint32_t colourKey = 0xFFFFFFFF;
        uint32_t cornerColours[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        std::thread loaderThread;
        std::atomic<bool> loaderFinished{false};
        LoadRequest loadRequest = {};
        std::atomic<int32_t> loading{0};
        const std::function<void()>* pendingCall = nullptr;
    };

    // The slot of a texture number (its low 8 bits); nullptr past the last slot.
    TextureSlot* SlotAt(int tex);

    int BuildPath(const char* file, char* path);
    int BeginFileLoad(int tex, const char* file, char* path);
    void ResetSlot(int n, int size);
    int LoadSlotFile(int n, const char* path, uint32_t colourKey);
    int LoadByFormat(int n, const char* path, const void* data, size_t size, uint32_t colourKey);
    int LoadBmpFile(int n, const char* path, uint32_t colourKey);
    int LoadPngFile(int n, const char* path, uint32_t colourKey);
    int LoadBmpMemory(int n, const char* name, const void* image, size_t size, uint32_t colourKey);
    int LoadPngMemory(int n, const char* name, const void* image, size_t size, uint32_t colourKey);
    int StoreBmpImage(int n, const char* name, const CBmp& bmp, uint32_t topLeft, bool decoded, HJKImage& image,
                      uint32_t colourKey);
    int StoreImage(int n, const char* name, HJKImage& image, uint32_t colourKey);
    int StorePngImage(int n, const char* name, int width, int height, bool decoded, HJKImage& image,
                      uint32_t colourKey);
    uint32_t ResolveColourKey(uint32_t colourKey, uint32_t topLeft);
    int CreateSlotTexture(int n, HJKImage& image);
    void LogTextureError(int error);
    // A header's size too large for the renderer, the sanity limit or the file: logged, -1.
    int RefuseImageSize(int width, int height);
    void ReleaseSlotTexture(int n);
    void LoaderMain(int n);
    void RunOnMainThread(int n, const std::function<void()>& call);
    void ServiceLoaders(int n);
    void WaitForLoader(int n);
    void ReapLoaders();
    void LogMachineReport();
    bool CreateWindowAndDevice();
    void ShowWindowMode();

    CHJKRenderDevice device;
    SDL_Window* window = nullptr;
    bool ownWindow = false;
    int32_t clientWidth = 640, clientHeight = 480;
    int32_t backBufferWidth = 640, backBufferHeight = 480;
    bool customSizeFullScreen = false;

    TextureSlot slots[kSlotCount];

    bool canRenderToTexture = false;
    bool fullScreen = false;
    bool coveringDisplay = false;  // full screen as a borderless window over the display (no window manager)
    std::atomic<int32_t> state{0};
    uint32_t clearColor = 0;
    bool drawEnabled = true;
    bool sceneBegun = false;
    char basePath[260] = {};
    uint32_t loadFilter = 2;
    // Made by the first pack load and kept: building one reads every index file.
    std::unique_ptr<TarnwispOpen> packReader;

    // Background loaders: the main thread runs their texture work.
    std::thread::id mainThread;
    std::mutex callMutex;
    std::condition_variable callDone;
    std::atomic<int> pendingCalls{0};
};

// The slot number of a texture number: its low 8 bits; -1 past the last slot.
inline int HJKSlotNumber(int tex)
{
    int n = tex & 0xFF;
    return n < CHJKDxDrawGraphics::kSlotCount ? n : -1;
}
