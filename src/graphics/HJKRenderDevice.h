#pragma once

#include "app/IHJKDraw.h"
#include "graphics/HJKPictureScaler.h"
#include "graphics/HJKX11Present.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

// One pre-transformed vertex: pixel position (pixel centres on integer coordinates), z, reciprocal w,
// ARGB colour modulating the texel, texture coordinate 0..1 across the whole texture. 28 bytes.
struct HJKVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// A 32-bit ARGB texture of the device. The device keeps a copy of the texels for the textures it has to
// derive (alpha test, inverse colour) and reads render targets back when they have changed.
struct HJKDeviceTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool renderTarget = false;
    uint32_t version = 1;          // changes whenever the contents change
    std::vector<uint32_t> pixels;  // copy of the texels, valid while pixelsVersion == version
    uint32_t pixelsVersion = 0;
    struct Variant {
        uint32_t key = 0;
        uint32_t version = 0;
        SDL_Texture* texture = nullptr;
    };
    Variant variants[4];
    int nextVariant = 0;
};

// Sampler states of stage 0, as SetSamplerState numbers them.
enum HJKSamplerKind {
    HJK_SAMP_ADDRESSU = 0,
    HJK_SAMP_ADDRESSV = 1,
    HJK_SAMP_MAGFILTER = 2,
    HJK_SAMP_MINFILTER = 3,
    HJK_SAMP_BORDERCOLOR = 4,
    HJK_SAMP_MIPFILTER = 5,
    HJK_SAMP_COUNT = 6,
};

enum HJKTextureFilter : uint32_t {
    HJK_TEXF_NONE = 0,
    HJK_TEXF_POINT = 1,
    HJK_TEXF_LINEAR = 2,
};

extern const HJKMatrix kHJKIdentity;

enum HJKTransformKind {
    HJK_TRANSFORM_WORLD = 0,
    HJK_TRANSFORM_VIEW = 1,
    HJK_TRANSFORM_PROJECTION = 2,
};

// How the device picks its renderer, from the player's choice (HJKRenderer, HJKRendererSource),
// SDL_RENDER_DRIVER (driverHint, null or empty when unset), whether the machine has a GPU at all
// (gpuDevice, HJKGpuDevicePresent) and the OpenGL implementation SDL's own pick draws with
// (glRenderer, "" when that is not OpenGL or not made yet). renderer: what to make,
// HJK_RENDERER_AUTO leaving it to SDL (accelerated first, the hint's driver when set); reason: the
// log line's words after the renderer's name.
struct HJKRendererDecision {
    int renderer;
    char reason[200];
};
HJKRendererDecision HJKChooseRenderer(int choice, int source, const char* driverHint, bool gpuDevice,
                                      const char* glRenderer);
// Whether the device folder `devFolder` ("/dev") holds a GPU's node: a DRM card or render node
// (dri/card*, dri/renderD*), NVIDIA's (nvidia0, nvidiactl) or WSL's (dxg). Without one, OpenGL can
// only draw on the processor, and asking it its name would load a rasteriser for nothing.
bool HJKGpuDevicePresent(const char* devFolder);

// Why a texture could not be created, named after the loaders' log lines.
enum HJKTextureError {
    HJK_TEXERR_NONE = 0,
    HJK_TEXERR_OUTOFMEMORY,
    HJK_TEXERR_OUTOFVIDEOMEMORY,
    HJK_TEXERR_NOTAVAILABLE,
    HJK_TEXERR_INVALIDCALL,
    HJK_TEXERR_INVALIDDATA,
};

// The draw module's device on SDL's renderer: render and sampler states, ARGB textures and render
// targets, clear, presentation, and pre-transformed triangle strips whose vertex colour
// modulates one texture.
//
// Pixel centres: vertices come with pixel centres on integer coordinates; SDL puts them at +0.5, so the
// device adds 0.5 to every position and a quad from (9.5, 19.5) to (41.5, 51.5) covers exactly the
// pixels 10..41 x 20..51 on every back end.
//
// The picture is drawn into a back-buffer texture and scaled to the window when presented, keeping its
// aspect ratio: nearest-neighbour when the factor is whole; otherwise as SetScaling chooses (sharp: enlarged
// by the whole factor at or above the window's with nearest texels, then filtered down linearly, so every
// picture pixel covers the same area and only its edges are blended). The renderer's logical size is the
// back-buffer size, and the back buffer is bound as SDL's render target only from the first drawing
// operation of a frame until the present, so SDL_RenderWindowToLogical(SDL_GetRenderer(window), ...)
// maps window coordinates to picture coordinates whenever it is called outside the game's drawing.
//
// Alpha test has no counterpart in SDL: with the test on, a textured draw uses a derived copy of the
// texture in which every texel that fails the test is transparent black, and, when blending is off,
// every texel that passes is opaque. The test thus compares the texel's alpha; the vertex alpha takes
// no part in it (exact for vertex alpha 0xFF, which is how the game draws). Untextured draws with the
// test on are dropped when every vertex fails it and drawn as they are otherwise.
//
// Blending: the table's alpha, additive and opaque modes are SDL's own; target x (1 - source colour)
// is a custom blend mode where the back end has it, otherwise (said once in the log) a multiply by the
// inverted colour, exact for untextured draws and white vertex colours.
//
// Presenting: on the software renderer in an X11 window the device puts the picture itself
// (HJKX11Present.h), sparing SDL's per-frame round trip to the server; elsewhere SDL presents. When
// the window is the back buffer's size and the presenter has a shared segment in the window
// surface's layout, the picture is drawn straight into the segment: the window surface's pixels are
// the segment's while that lasts, the renderer draws into the window instead of the back-buffer
// texture, and the present is the put alone. Any other window size, a resize or a failed put goes
// back to the back-buffer texture, with the picture drawn so far copied into it.
//
// Consecutive draws with the same texture and blending go to SDL as one geometry call. On the software
// back end a single scaled, axis-aligned quad that crosses the edge of the target is scaled by the
// device for its visible part only, with the back end's own nearest-texel rule, and drawn 1:1.
class CHJKRenderDevice : public IHJKRenderDevice, public CHJKBase {
public:
    CHJKRenderDevice();
    ~CHJKRenderDevice() override;

    // Creates the renderer HJKChooseRenderer picks: accelerated unless software is asked for (by
    // accelerated false or the player), no accelerated one exists, or the OpenGL one would draw on
    // the processor (llvmpipe, softpipe, swrast) and neither the player nor SDL_RENDER_DRIVER chose.
    int Create(SDL_Window* window, bool accelerated);
    // The player's renderer for Create; 0, or -1 for an unknown renderer or source.
    int SetRendererChoice(int renderer, int source);
    // Which renderer Create made and why, for the log.
    const char* RendererChoice() const { return choice; }
    // Back buffer of width x height shown in the window; with customPicture, only the picture's
    // pictureWidth x pictureHeight top-left part, centred in the back buffer.
    int SetPresentation(int width, int height, bool customPicture, int pictureWidth, int pictureHeight);
    void Destroy();
    // HJKScaling: how the picture fills a window that is not a whole multiple of it; 0 or -1.
    int SetScaling(int mode);

    bool IsSoftware() const { return software; }
    const char* RendererName() const;
    bool CanRenderToTexture() const;
    SDL_Renderer* GetRenderer() const { return renderer; }

    int SetRenderState(uint32_t state, uint32_t value) override;
    uint32_t GetRenderState(uint32_t state) const;
    int SetSamplerState(int kind, uint32_t value);
    uint32_t GetSamplerState(int kind) const;
    void SetTransform(int kind, const HJKMatrix& m);
    const HJKMatrix& GetTransform(int kind) const { return transforms[kind]; }

    HJKDeviceTexture* CreateTexture(int width, int height, bool renderTarget, HJKTextureError* error);
    // The longest texture side the renderer accepts; 0 when it names no limit or there is no renderer.
    int MaxTextureSide() const;
    // pixels: width x height ARGB values, rows top to bottom.
    int UpdateTexture(HJKDeviceTexture* texture, const uint32_t* pixels);
    // The w x h rectangle at (x, y) only.
    int UpdateTextureRect(HJKDeviceTexture* texture, int x, int y, int w, int h, const uint32_t* pixels);
    void ReleaseTexture(HJKDeviceTexture* texture);
    // The current texels, read back from the renderer when the texture was drawn into.
    const std::vector<uint32_t>* ReadTexture(HJKDeviceTexture* texture);
    // Draw into texture, or into the back buffer for null.
    int SetRenderTarget(HJKDeviceTexture* texture);
    int ReadBackBuffer(std::vector<uint32_t>& pixels, int* width, int* height);

    bool Clear(uint32_t argb);
    // Runs overlay (picture coordinates, back buffer bound) and shows the back buffer in the window.
    void Present(const std::function<void(SDL_Renderer*)>& overlay);

    // Triangle strip of count vertices (count - 2 triangles) modulating texture (null: colour only).
    int DrawStrip(const HJKVertex* vertices, int count, HJKDeviceTexture* texture);
    // Separate quads of one colour each, 4 vertices in strip order (top-left, top-right,
    // bottom-left, bottom-right), drawn in one go.
    int DrawQuads(const HJKVertex* vertices, int quadCount, HJKDeviceTexture* texture);

    static const int kMaxStripVertices = 4095;

private:
    struct DrawMode;
    struct DrawCall;
    struct SDLVertex;
    void BindTarget();
    void MarkTargetChanged();
    // Render states to blend mode: the general path of every draw.
    DrawMode ChooseDrawMode(const HJKVertex* vertices, int count, bool textured);
    void ChooseBlend(bool textured, DrawMode& mode);
    void ChooseInverseColour(bool textured, DrawMode& mode);
    void ChooseCustomBlend(DrawMode& mode);
    SDL_Texture* DerivedTexture(HJKDeviceTexture* texture, uint32_t key);
    void ApplyScaleMode(SDL_Texture* texture);
    int Submit(const HJKVertex* vertices, int count, int indexCount, HJKDeviceTexture* texture, bool quads);
    void JoinBatch(SDL_Texture* texture, const DrawMode& mode, int vertexCount, int indexCount);
    static void ColourVertex(const HJKVertex& v, const DrawMode& mode, SDLVertex& out);
    void AppendVertices(const DrawCall& call, const DrawMode& mode);
    void Flush();
    // The software back end's corrections, applied by Submit in one place.
    bool CorrectForSoftware(DrawCall& call, uint32_t variantKey);
    enum class Stretch { Unchanged, Outside, Clipped };
    Stretch ClipStretch(const HJKVertex* quad, HJKDeviceTexture* texture, uint32_t variantKey, HJKVertex* visible);
    void AppendRemapped(const DrawCall& call, const DrawMode& mode);
    // Whole texels: x, y and one past the last column and row.
    struct TexelBox {
        int x, y, w, h;
        bool operator==(const TexelBox& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    };
    static TexelBox SourceBox(const HJKVertex* vertices, int count, const HJKDeviceTexture* texture);
    bool SourceBoxesFit(const DrawCall& call);
    void PlaceCell(const HJKDeviceTexture* texture, uint32_t key, const TexelBox& box, int* x, int* y);
    static bool AxisAligned(const HJKVertex* quad);
    void ReleaseBackBuffer();
    SDL_Texture* Prescaled(int factor);
    bool PresentIntoFrame(SDL_Window* window);
    // What the picture is drawn into: the back-buffer texture, or null (the window) while it is
    // drawn straight into the presenter's segment, which ends when the window was resized.
    SDL_Texture* PictureTarget();
    void StartDirect(SDL_Window* window, uint32_t* frame, int pitch);
    // keepPicture copies what was drawn into the segment into the back buffer.
    void EndDirect(bool keepPicture);
    bool DirectSurfaceCurrent(SDL_Window* window);

    SDL_Renderer* renderer = nullptr;
    bool software = false;
    char choice[200] = "";
    int playerRenderer = HJK_RENDERER_AUTO;
    int playerSource = HJK_RENDERER_FROM_OPTIONS;
    std::unique_ptr<IHJKSurfacePresenter> presenter;
    bool inverseColourSupported = false;
    bool loggedInverseColour = false;
    bool loggedBlendFactors = false;
    SDL_Texture* backBuffer = nullptr;
    int backBufferWidth = 640;
    int backBufferHeight = 480;
    bool customPicture = false;
    int scaling = HJK_SCALING_SHARP;
    // Filtered scaling: the picture enlarged by a whole factor (sharp scaling) with nearest texels,
    // in the window's own pixel format, then filtered.
    SDL_Texture* prescaled = nullptr;
    int prescaledFactor = 0;
    // The presenter's path: the back buffer read for the one-pass scaler.
    std::vector<uint32_t> backBufferCopy;
    CHJKPictureScaler pictureScaler;
    // While drawing straight into the segment: the window surface whose pixels are the segment's
    // (directFrame, directPitch bytes a row), and the pixels SDL gave it, put back by EndDirect.
    SDL_Surface* directSurface = nullptr;
    void* directOwnPixels = nullptr;
    uint32_t* directFrame = nullptr;
    int directPitch = 0;
    // The pixel format the filtered copy should come from: the window surface's on the software
    // renderer, which otherwise converts through a whole-window temporary surface every present;
    // the back buffer's elsewhere (an SDL_PixelFormatEnum, set by Create).
    uint32_t pictureFormat = 0;
    int pictureWidth = 640;
    int pictureHeight = 480;
    HJKDeviceTexture* target = nullptr;
    bool targetBound = false;
    // The visible part of the last scaled quad that crossed the edge of the target (see ClipStretch).
    SDL_Texture* clipTexture = nullptr;
    int clipTextureWidth = 0;
    int clipTextureHeight = 0;
    std::vector<uint32_t> clipPixels;
    HJKVertex clipQuad[4];
    // Copies of the source rectangles of turned draws on the software back end (see PlaceCell),
    // packed in rows into one sheet.
    struct CellCopy {
        const HJKDeviceTexture* texture;  // null once released
        uint32_t version;
        uint32_t key;
        TexelBox box;
        int sheetX, sheetY;
    };
    static const int kCellSheetSide = 512;
    static const int kCellCopies = 256;
    SDL_Texture* cellSheet = nullptr;
    CellCopy cellCopies[kCellCopies];
    int cellCopyCount = 0;
    int lastCellCopy = 0;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    std::vector<uint32_t> cellPixels;

    uint32_t alphaTestEnable = 0;
    uint32_t alphaFunc = HJK_CMP_ALWAYS;
    uint32_t alphaRef = 0;
    uint32_t alphaBlendEnable = 0;
    uint32_t srcBlend = HJK_BLEND_ONE;
    uint32_t destBlend = HJK_BLEND_ZERO;
    uint32_t zEnable = 0, zWriteEnable = 0, zFunc = HJK_CMP_LESSEQUAL, cullMode = 2, lighting = 1;
    uint32_t samplers[HJK_SAMP_COUNT] = {1, 1, HJK_TEXF_POINT, HJK_TEXF_POINT, 0, HJK_TEXF_NONE};
    HJKMatrix transforms[3];

    struct SDLVertex {
        float x, y;
        uint8_t r, g, b, a;
        float u, v;
    };
    // One draw's indices, then the batch of draws with one texture and blend mode.
    static const int kBatchVertices = 8192;
    static const int kBatchIndices = 3 * kBatchVertices;
    int drawIndices[(kMaxStripVertices - 2) * 3];
    SDLVertex batchVertex[kBatchVertices];
    int batchIndex[kBatchIndices];
    int batchVertices = 0;
    int batchIndices = 0;
    SDL_Texture* batchTexture = nullptr;
    int batchBlend = 0;  // SDL_BlendMode
};
