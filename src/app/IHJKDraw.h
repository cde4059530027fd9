#pragma once

#include "app/IHJKModule.h"

#include <cstdint>

// Render states and values understood by IHJKRenderDevice::SetRenderState; the numbers are the
// classic fixed-function ones so that state tables written for them keep their meaning.
enum HJKRenderState : uint32_t {
    HJK_RS_ZENABLE = 7,
    HJK_RS_ZWRITEENABLE = 14,
    HJK_RS_ALPHATESTENABLE = 15,
    HJK_RS_SRCBLEND = 19,
    HJK_RS_DESTBLEND = 20,
    HJK_RS_CULLMODE = 22,
    HJK_RS_ZFUNC = 23,
    HJK_RS_ALPHAREF = 24,
    HJK_RS_ALPHAFUNC = 25,
    HJK_RS_ALPHABLENDENABLE = 27,
    HJK_RS_LIGHTING = 137,
};

enum HJKCompareFunc : uint32_t {
    HJK_CMP_NEVER = 1,
    HJK_CMP_LESS = 2,
    HJK_CMP_EQUAL = 3,
    HJK_CMP_LESSEQUAL = 4,
    HJK_CMP_GREATER = 5,
    HJK_CMP_NOTEQUAL = 6,
    HJK_CMP_GREATEREQUAL = 7,
    HJK_CMP_ALWAYS = 8,
};

enum HJKBlendFactor : uint32_t {
    HJK_BLEND_ZERO = 1,
    HJK_BLEND_ONE = 2,
    HJK_BLEND_SRCCOLOR = 3,
    HJK_BLEND_INVSRCCOLOR = 4,
    HJK_BLEND_SRCALPHA = 5,
    HJK_BLEND_INVSRCALPHA = 6,
    HJK_BLEND_DESTALPHA = 7,
    HJK_BLEND_INVDESTALPHA = 8,
    HJK_BLEND_DESTCOLOR = 9,
    HJK_BLEND_INVDESTCOLOR = 10,
};

// How the 640 x 480 picture fills a window whose size is not a whole multiple of it: sharp (whole
// factor with nearest texels, the rest linearly), whole factors only (black borders), or nearest
// texels throughout. Whole multiples are pixel-exact in every mode.
enum HJKScaling { HJK_SCALING_SHARP = 0, HJK_SCALING_WHOLE = 1, HJK_SCALING_NEAREST = 2, HJK_SCALING_COUNT = 3 };

// The renderer the draw module makes: its own pick (OpenGL, unless OpenGL would draw on the
// processor: SDL's software renderer then), SDL's software renderer, or OpenGL.
enum HJKRenderer { HJK_RENDERER_AUTO = 0, HJK_RENDERER_SOFTWARE = 1, HJK_RENDERER_OPENGL = 2, HJK_RENDERER_COUNT = 3 };
// Where the player chose it: SDL_RENDER_DRIVER decides over the options but not over the command line.
enum HJKRendererSource { HJK_RENDERER_FROM_OPTIONS = 0, HJK_RENDERER_FROM_COMMAND_LINE = 1 };

// The render device the draw module hands out through GetDevice, for direct render-state calls.
class IHJKRenderDevice {
public:
    virtual ~IHJKRenderDevice() = default;
    // 0 on success, -1 for a state or value the device does not know.
    virtual int SetRenderState(uint32_t state, uint32_t value) = 0;
};

// 4 x 4 row-major matrix for RenderWithMatrix (row vectors: p' = p * m).
struct HJKMatrix {
    float m[4][4];
};

// The draw module's 2D renderer. Positions are pixels of the 640 x 480 picture; "C" variants centre
// the rectangle on (x, y); flags bit 0 mirrors left-right, bit 1 flips top-bottom.
class IHJKDraw2d : public CHJKBase {
public:
    ~IHJKDraw2d() override = default;

    virtual int CopyRender(int tex, double x, double y, int sx, int sy, int w, int h, uint32_t flags) = 0;
    virtual int CopyRenderC(int tex, int x, int y, int sx, int sy, int w, int h, uint32_t flags) = 0;
    virtual int StretchRender(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh,
                              uint32_t flags) = 0;
    virtual int StretchRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh,
                               uint32_t flags) = 0;
    virtual int RotateRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, double angle,
                              uint32_t flags) = 0;
    virtual int RenderWithMatrix(int tex, int sx, int sy, int sw, int sh, const HJKMatrix& m, uint32_t flags) = 0;
    virtual int BeginVertices() = 0;
    virtual int BeginVertices(int tex) = 0;
    virtual int AddVertex(int x, int y, uint32_t colour) = 0;
    virtual int AddVertex(int x, int y, int u, int v, uint32_t colour) = 0;
    virtual int DrawTriangleList() = 0;
    virtual int FillRect(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) = 0;
    virtual int FillRect(int x, int y, int w, int h, uint32_t colour) = 0;
    virtual int FillRectC(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) = 0;
    virtual int FillRectC(int x, int y, int w, int h, uint32_t colour) = 0;
    virtual int DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t c0, uint32_t c1, uint32_t c2,
                         uint32_t c3) = 0;
    virtual int DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t colour) = 0;
    virtual int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c1, uint32_t c2, uint32_t c3) = 0;
    virtual int DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour) = 0;
    virtual int SetBlendMode(uint32_t flags) = 0;
    virtual int SetClearColor(uint32_t argb) = 0;
};

// The draw module's text object: 32 font slots drawing Shift-JIS strings.
class IHJKFont : public CHJKBase {
public:
    ~IHJKFont() override = default;

    virtual int DrawText(int font, int x, int y, const char* text) = 0;
    virtual int DrawText(int font, int x, int y, const char* text, uint32_t colour) = 0;
    virtual int Print(int font, int x, int y, const char* format, ...) __attribute__((format(printf, 5, 6))) = 0;
    virtual void SetColor(int font, uint32_t argb) = 0;
    virtual int SetFontName(int font, const char* face) = 0;
    virtual int ChangeFont(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual const char* GetFontName(int font) = 0;
    virtual int SetFontSize(int font, int height, int width) = 0;
    virtual int ChangeFont(int font) = 0;
    virtual int ResetFont(int font) = 0;
    virtual int SetDrawArea(int width, int height) = 0;
    virtual int BeginText(int font) = 0;
    virtual int EndText(int font) = 0;
    virtual int EnableFont(int font) = 0;
    virtual int DisableFont(int font) = 0;
    virtual int SetFontStyle(int font, uint32_t flags) = 0;
};

// Draw module: texture slots, blend and sampler states, frame begin/present; hands out its renderer
// and text object as the sub-objects Renderer2d and Font.
class IHJKDraw : public IHJKModule {
public:
    ~IHJKDraw() override = default;

    virtual int SetBackBufferSize(int width, int height) = 0;
    virtual int SetFullScreen(bool on) = 0;
    virtual int SetCustomSizeFullScreen(bool on) = 0;
    virtual int SetDepth32(bool on) = 0;
    virtual int CreateTexture(int tex, int width, int height, uint32_t colourKey) = 0;
    virtual int CreateTexture(int tex, const char* file, uint32_t colourKey, uint32_t packKey) = 0;
    virtual int CreateTexture(int tex, const char* file, uint32_t colourKey) = 0;
    virtual int ReleaseTexture(int tex) = 0;
    virtual int GetTextureSize(int tex, int* width, int* height) = 0;
    virtual int CreateTextureBG(int tex, const char* file, uint32_t colourKey) = 0;
    virtual int IsTextureLoading(int tex) = 0;
    virtual int HasTexture(int tex) = 0;
    virtual int SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) = 0;
    virtual int SetTextureColor(int tex, uint32_t colour) = 0;
    virtual int SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual int SetBlendMode(uint32_t flags) = 0;
    virtual int Reserved1(int) { return 0; }
    virtual int SaveBackBuffer(const char* file) = 0;
    virtual int Clear() = 0;
    virtual int SetClearColor(uint32_t argb) = 0;
    virtual int ResetRenderTarget() = 0;
    virtual int SetRenderTargetTexture(int tex) = 0;
    virtual int Reserved2() { return 0; }
    virtual int Reserved3(int) { return 0; }
    virtual bool CanRenderToTexture() = 0;
    virtual int SetDrawEnable(bool on) = 0;
    virtual int SetBasePath(const char* dir) = 0;
    virtual int SetSamplerState(int kind, uint32_t value) = 0;
    virtual int SaveTexture(int tex, const char* file) = 0;
    virtual int SetLoadFilter(uint32_t filter) = 0;
    virtual int SaveBackBuffer(const char* file, int backBuffer) = 0;
    // The game's picture as drawn so far in this frame, at the back buffer's size, as a PNG file
    // (written whole or not at all); 0, or -1 when it could not be read or written.
    virtual int SaveBackBufferPng(const char* file) { return -1; }
    virtual int CreateTextureFromMemory(int tex, const void* bmpFileImage, uint32_t colourKey) = 0;
    virtual IHJKRenderDevice* GetDevice() = 0;
    // Switches between desktop full screen and the window at once (after the device exists too); 0 or -1.
    virtual int SwitchFullScreen(bool on) { return -1; }
    // HJKScaling; 0, or -1 for an unknown mode.
    virtual int SetScaling(int mode) { return -1; }
    // The player's renderer (HJKRenderer, HJKRendererSource), before the device is created; 0, or -1
    // for an unknown renderer or source.
    virtual int SetRenderer(int renderer, int source) { return -1; }

    IHJKDraw2d* Renderer2d = nullptr;
    IHJKFont* Font = nullptr;
};
