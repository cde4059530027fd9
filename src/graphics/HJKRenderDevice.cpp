// The device on SDL's renderer: render and sampler states, textures and render targets, and the draw
// path of pre-transformed triangle strips.

#include "graphics/HJKRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

static_assert(sizeof(HJKVertex) == 28, "vertex layout");

const HJKMatrix kHJKIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

namespace {

// Derived texture keys: alpha function, reference, "opaque" (blending off), "inverted colour",
// "multiplying" (a texel that fails must then be white to leave the target unchanged) and "padded"
// (one more column and row repeating the last ones, see Submit).
const uint32_t kVariantOpaque = 0x10000u;
const uint32_t kVariantInvert = 0x20000u;
const uint32_t kVariantMultiply = 0x40000u;
const uint32_t kVariantPadded = 0x80000u;

uint32_t VariantKey(uint32_t func, uint32_t ref, uint32_t flags)
{
    return 0x80000000u | (func & 0xFF) << 8 | (ref & 0xFF) | flags;
}

bool AlphaPasses(uint32_t func, uint32_t alpha, uint32_t ref)
{
    switch (func) {
    case HJK_CMP_NEVER: return false;
    case HJK_CMP_LESS: return alpha < ref;
    case HJK_CMP_EQUAL: return alpha == ref;
    case HJK_CMP_LESSEQUAL: return alpha <= ref;
    case HJK_CMP_GREATER: return alpha > ref;
    case HJK_CMP_NOTEQUAL: return alpha != ref;
    case HJK_CMP_GREATEREQUAL: return alpha >= ref;
    default: return true;
    }
}

bool ToSdlFactor(uint32_t factor, SDL_BlendFactor* out)
{
    switch (factor) {
    case HJK_BLEND_ZERO: *out = SDL_BLENDFACTOR_ZERO; return true;
    case HJK_BLEND_ONE: *out = SDL_BLENDFACTOR_ONE; return true;
    case HJK_BLEND_SRCCOLOR: *out = SDL_BLENDFACTOR_SRC_COLOR; return true;
    case HJK_BLEND_INVSRCCOLOR: *out = SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR; return true;
    case HJK_BLEND_SRCALPHA: *out = SDL_BLENDFACTOR_SRC_ALPHA; return true;
    case HJK_BLEND_INVSRCALPHA: *out = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA; return true;
    case HJK_BLEND_DESTALPHA: *out = SDL_BLENDFACTOR_DST_ALPHA; return true;
    case HJK_BLEND_INVDESTALPHA: *out = SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA; return true;
    case HJK_BLEND_DESTCOLOR: *out = SDL_BLENDFACTOR_DST_COLOR; return true;
    case HJK_BLEND_INVDESTCOLOR: *out = SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR; return true;
    default: return false;
    }
}

bool UniformColour(const HJKVertex* vertices, int count)
{
    for (int i = 1; i < count; ++i) {
        if (vertices[i].diffuse != vertices[0].diffuse)
            return false;
    }
    return true;
}

// One texel of the derived texture with the given key.
uint32_t DerivedTexel(uint32_t texel, uint32_t key)
{
    if (!AlphaPasses(key >> 8 & 0xFF, texel >> 24, key & 0xFF)) {
        // Transparent black (white when multiplying) leaves the target as it was.
        return (key & kVariantMultiply) ? 0x00FFFFFFu : 0;
    }
    if (key & kVariantInvert)
        texel = (texel & 0xFF000000u) | (~texel & 0x00FFFFFFu);
    return (key & kVariantOpaque) ? (texel | 0xFF000000u) : texel;
}

SDL_BlendMode InverseColourMode()
{
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

}  // namespace

// How one draw reaches SDL: blend mode, derived texture key, and whether vertex alpha is forced opaque
// or the vertex colour inverted.
struct CHJKRenderDevice::DrawMode {
    bool skip = false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    uint32_t variantKey = 0;
    bool opaqueVertices = false;
    bool invertVertices = false;
};

CHJKRenderDevice::CHJKRenderDevice()
{
    for (HJKMatrix& m : transforms)
        m = kHJKIdentity;
}

CHJKRenderDevice::~CHJKRenderDevice()
{
    Destroy();
}

int CHJKRenderDevice::Create(SDL_Window* window, bool accelerated)
{
    // A render-driver hint would otherwise switch batching off, which costs more than the frame itself.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The software renderer draws into the window's own framebuffer; left to itself SDL would present
    // that through an OpenGL texture and load a whole GL rasteriser (tens of megabytes) to do so.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool nativeFramebuffer = !accelerated || (driver && SDL_strcasecmp(driver, "software") == 0);
    if (nativeFramebuffer)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (!renderer)
        return -1;
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(renderer, &info) == 0;
    software = !known || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Only SDL's software renderer draws into the window surface that the presenter puts.
    if (nativeFramebuffer && known && SDL_strcmp(info.name, "software") == 0)
        presenter = HJKCreateX11Presenter(window, true);
    SDL_Surface* shown = software ? SDL_GetWindowSurface(window) : nullptr;
    pictureFormat = shown ? shown->format->format : Uint32(SDL_PIXELFORMAT_ARGB8888);
    inverseColourSupported = SDL_SetRenderDrawBlendMode(renderer, InverseColourMode()) == 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    return 0;
}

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

void CHJKRenderDevice::Destroy()
{
    ReleaseBackBuffer();
    presenter.reset();
    if (clipTexture)
        SDL_DestroyTexture(clipTexture);
    clipTexture = nullptr;
    if (renderer)
        SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    target = nullptr;
    targetBound = false;
}

const char* CHJKRenderDevice::RendererName() const
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0)
        return "";
    return info.name;
}

bool CHJKRenderDevice::CanRenderToTexture() const
{
    return renderer && SDL_RenderTargetSupported(renderer);
}

int CHJKRenderDevice::SetRenderState(uint32_t state, uint32_t value)
{
    switch (state) {
    case HJK_RS_ALPHATESTENABLE: alphaTestEnable = value; return 0;
    case HJK_RS_ALPHAFUNC: alphaFunc = value; return 0;
    case HJK_RS_ALPHAREF: alphaRef = value & 0xFF; return 0;
    case HJK_RS_ALPHABLENDENABLE: alphaBlendEnable = value; return 0;
    case HJK_RS_SRCBLEND: srcBlend = value; return 0;
    case HJK_RS_DESTBLEND: destBlend = value; return 0;
    // A 2D picture of pre-transformed vertices: depth, culling and lighting are kept but change nothing.
    case HJK_RS_ZENABLE: zEnable = value; return 0;
    case HJK_RS_ZWRITEENABLE: zWriteEnable = value; return 0;
    case HJK_RS_ZFUNC: zFunc = value; return 0;
    case HJK_RS_CULLMODE: cullMode = value; return 0;
    case HJK_RS_LIGHTING: lighting = value; return 0;
    default: return -1;
    }
}

uint32_t CHJKRenderDevice::GetRenderState(uint32_t state) const
{
    switch (state) {
    case HJK_RS_ALPHATESTENABLE: return alphaTestEnable;
    case HJK_RS_ALPHAFUNC: return alphaFunc;
    case HJK_RS_ALPHAREF: return alphaRef;
    case HJK_RS_ALPHABLENDENABLE: return alphaBlendEnable;
    case HJK_RS_SRCBLEND: return srcBlend;
    case HJK_RS_DESTBLEND: return destBlend;
    case HJK_RS_ZENABLE: return zEnable;
    case HJK_RS_ZWRITEENABLE: return zWriteEnable;
    case HJK_RS_ZFUNC: return zFunc;
    case HJK_RS_CULLMODE: return cullMode;
    case HJK_RS_LIGHTING: return lighting;
    default: return 0;
    }
}

// Only the filters have an SDL counterpart (nearest or linear); address modes, border colour and mip
// filter are kept for GetSamplerState and otherwise ignored (one level, coordinates within 0..1).
int CHJKRenderDevice::SetSamplerState(int kind, uint32_t value)
{
    if (kind < 0 || kind >= HJK_SAMP_COUNT)
        return -1;
    samplers[kind] = value;
    return 0;
}

uint32_t CHJKRenderDevice::GetSamplerState(int kind) const
{
    return (kind >= 0 && kind < HJK_SAMP_COUNT) ? samplers[kind] : 0;
}

void CHJKRenderDevice::SetTransform(int kind, const HJKMatrix& m)
{
    if (kind >= HJK_TRANSFORM_WORLD && kind <= HJK_TRANSFORM_PROJECTION)
        transforms[kind] = m;
}

int CHJKRenderDevice::MaxTextureSide() const
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0)
        return 0;
    if (info.max_texture_width && info.max_texture_height)
        return std::min(info.max_texture_width, info.max_texture_height);
    return info.max_texture_width ? info.max_texture_width : info.max_texture_height;
}

HJKDeviceTexture* CHJKRenderDevice::CreateTexture(int width, int height, bool renderTarget, HJKTextureError* error)
{
    HJKTextureError dummy;
    HJKTextureError& err = error ? *error : dummy;
    err = HJK_TEXERR_NONE;
    SDL_RendererInfo info;
    if (!renderer || width <= 0 || height <= 0 || SDL_GetRendererInfo(renderer, &info) != 0) {
        err = HJK_TEXERR_INVALIDCALL;
        return nullptr;
    }
    if ((info.max_texture_width && width > info.max_texture_width) || (info.max_texture_height && height > info.max_texture_height)) {
        err = HJK_TEXERR_NOTAVAILABLE;
        return nullptr;
    }
    auto* texture = new (std::nothrow) HJKDeviceTexture;
    if (!texture) {
        err = HJK_TEXERR_OUTOFMEMORY;
        return nullptr;
    }
    texture->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         renderTarget ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture->texture) {
        delete texture;
        err = HJK_TEXERR_OUTOFVIDEOMEMORY;
        return nullptr;
    }
    texture->width = width;
    texture->height = height;
    texture->renderTarget = renderTarget;
    // Defined contents (transparent black) instead of whatever the memory held.
    texture->pixels.assign(static_cast<size_t>(width) * height, 0);
    if (SDL_UpdateTexture(texture->texture, nullptr, texture->pixels.data(), width * 4) != 0) {
        ReleaseTexture(texture);
        err = HJK_TEXERR_OUTOFVIDEOMEMORY;
        return nullptr;
    }
    texture->pixelsVersion = texture->version;
    return texture;
}

int CHJKRenderDevice::UpdateTexture(HJKDeviceTexture* texture, const uint32_t* pixels)
{
    if (!texture || !pixels)
        return -1;
    Flush();
    size_t count = static_cast<size_t>(texture->width) * texture->height;
    if (SDL_UpdateTexture(texture->texture, nullptr, pixels, texture->width * 4) != 0)
        return -1;
    texture->pixels.assign(pixels, pixels + count);
    texture->version++;
    texture->pixelsVersion = texture->version;
    return 0;
}

int CHJKRenderDevice::UpdateTextureRect(HJKDeviceTexture* texture, int x, int y, int w, int h, const uint32_t* pixels)
{
    if (!texture || !pixels || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > texture->width || y + h > texture->height)
        return -1;
    Flush();
    // Keep the copy of the texels whole: bring it up to date first if the texture was drawn into.
    bool copyValid = ReadTexture(texture) != nullptr;
    SDL_Rect rect = {x, y, w, h};
    if (SDL_UpdateTexture(texture->texture, &rect, pixels, w * 4) != 0)
        return -1;
    texture->version++;
    if (copyValid) {
        for (int row = 0; row < h; ++row)
            memcpy(&texture->pixels[static_cast<size_t>(y + row) * texture->width + x], pixels + static_cast<size_t>(row) * w, static_cast<size_t>(w) * 4);
        texture->pixelsVersion = texture->version;
    }
    return 0;
}

void CHJKRenderDevice::ReleaseTexture(HJKDeviceTexture* texture)
{
    if (!texture)
        return;
    Flush();
    if (target == texture)
        SetRenderTarget(nullptr);
    for (HJKDeviceTexture::Variant& v : texture->variants) {
        if (v.texture)
            SDL_DestroyTexture(v.texture);
    }
    if (texture->texture)
        SDL_DestroyTexture(texture->texture);
    delete texture;
}

const std::vector<uint32_t>* CHJKRenderDevice::ReadTexture(HJKDeviceTexture* texture)
{
    if (!texture)
        return nullptr;
    if (texture->pixelsVersion == texture->version)
        return &texture->pixels;
    if (!texture->renderTarget)
        return nullptr;
    Flush();
    texture->pixels.resize(static_cast<size_t>(texture->width) * texture->height);
    SDL_SetRenderTarget(renderer, texture->texture);
    int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, texture->pixels.data(), texture->width * 4);
    targetBound = false;
    if (read != 0)
        return nullptr;
    texture->pixelsVersion = texture->version;
    return &texture->pixels;
}

int CHJKRenderDevice::SetRenderTarget(HJKDeviceTexture* texture)
{
    if (texture && !texture->renderTarget)
        return -1;
    Flush();
    target = texture;
    targetBound = false;
    return 0;
}

void CHJKRenderDevice::BindTarget()
{
    if (targetBound || !renderer)
        return;
    SDL_SetRenderTarget(renderer, target ? target->texture : backBuffer);
    targetBound = true;
}

void CHJKRenderDevice::MarkTargetChanged()
{
    if (target)
        target->version++;
}

int CHJKRenderDevice::ReadBackBuffer(std::vector<uint32_t>& pixels, int* width, int* height)
{
    if (!renderer)
        return -1;
    Flush();
    *width = backBufferWidth;
    *height = backBufferHeight;
    pixels.resize(static_cast<size_t>(backBufferWidth) * backBufferHeight);
    SDL_SetRenderTarget(renderer, backBuffer);
    int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), backBufferWidth * 4);
    targetBound = false;
    return read == 0 ? 0 : -1;
}

bool CHJKRenderDevice::Clear(uint32_t argb)
{
    if (!renderer)
        return false;
    Flush();
    BindTarget();
    SDL_SetRenderDrawColor(renderer, argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF, argb >> 24);
    MarkTargetChanged();
    return SDL_RenderClear(renderer) == 0;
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

// The blend factors in force, reduced to what SDL can draw.
void CHJKRenderDevice::ChooseBlend(bool textured, DrawMode& mode)
{
    if (!alphaBlendEnable)
        return;
    if (srcBlend == HJK_BLEND_SRCALPHA && destBlend == HJK_BLEND_INVSRCALPHA)
        mode.blend = SDL_BLENDMODE_BLEND;
    else if (srcBlend == HJK_BLEND_SRCALPHA && destBlend == HJK_BLEND_ONE)
        mode.blend = SDL_BLENDMODE_ADD;
    else if (srcBlend == HJK_BLEND_ZERO && destBlend == HJK_BLEND_SRCCOLOR)
        mode.blend = SDL_BLENDMODE_MOD;
    else if (srcBlend == HJK_BLEND_ZERO && destBlend == HJK_BLEND_INVSRCCOLOR)
        ChooseInverseColour(textured, mode);
    else
        ChooseCustomBlend(mode);
}

void CHJKRenderDevice::ChooseInverseColour(bool textured, DrawMode& mode)
{
    if (inverseColourSupported) {
        mode.blend = InverseColourMode();
        return;
    }
    // target x (1 - source) is a multiply by the inverted source colour.
    if (!loggedInverseColour)
        Log(HJK_LOG_LIB_ERROR,
            "CHJKRenderDevice::DrawStrip|: inverse colour blending not supported by %s, multiplying by the inverted colour",
            RendererName());
    loggedInverseColour = true;
    mode.blend = SDL_BLENDMODE_MOD;
    mode.invertVertices = !textured;
}

void CHJKRenderDevice::ChooseCustomBlend(DrawMode& mode)
{
    SDL_BlendFactor src, dst;
    SDL_BlendMode custom = SDL_BLENDMODE_INVALID;
    if (ToSdlFactor(srcBlend, &src) && ToSdlFactor(destBlend, &dst))
        custom = SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, src, dst, SDL_BLENDOPERATION_ADD);
    if (custom != SDL_BLENDMODE_INVALID && SDL_SetRenderDrawBlendMode(renderer, custom) == 0) {
        mode.blend = custom;
        return;
    }
    if (!loggedBlendFactors)
        Log(HJK_LOG_LIB_ERROR,
            "CHJKRenderDevice::DrawStrip|: blend factors %u / %u not supported, alpha blending instead", srcBlend,
            destBlend);
    loggedBlendFactors = true;
    mode.blend = SDL_BLENDMODE_BLEND;
}

// The blend mode, then the alpha test: on textures it is a derived copy of the texels, on colours
// a draw none of whose vertices passes is skipped.
CHJKRenderDevice::DrawMode CHJKRenderDevice::ChooseDrawMode(const HJKVertex* vertices, int count, bool textured)
{
    DrawMode mode;
    ChooseBlend(textured, mode);
    bool invertTexture = textured && mode.blend == SDL_BLENDMODE_MOD && destBlend == HJK_BLEND_INVSRCCOLOR;
    uint32_t flags = (invertTexture ? kVariantInvert : 0) | (mode.blend == SDL_BLENDMODE_MOD ? kVariantMultiply : 0);
    if (!alphaTestEnable || alphaFunc == HJK_CMP_ALWAYS) {
        if (invertTexture)
            mode.variantKey = VariantKey(HJK_CMP_ALWAYS, 0, flags);
        return mode;
    }
    if (textured) {
        bool opaque = !alphaBlendEnable;
        mode.variantKey = VariantKey(alphaFunc, alphaRef, flags | (opaque ? kVariantOpaque : 0));
        if (opaque) {
            // Texels are now either transparent black (failed) or opaque (passed).
            mode.blend = SDL_BLENDMODE_BLEND;
            mode.opaqueVertices = true;
        }
        return mode;
    }
    int passing = 0;
    for (int i = 0; i < count; ++i) {
        if (AlphaPasses(alphaFunc, vertices[i].diffuse >> 24, alphaRef))
            ++passing;
    }
    mode.skip = passing == 0;
    return mode;
}

SDL_Texture* CHJKRenderDevice::DerivedTexture(HJKDeviceTexture* texture, uint32_t key)
{
    HJKDeviceTexture::Variant* slot = nullptr;
    for (HJKDeviceTexture::Variant& v : texture->variants) {
        if (v.texture && v.key == key) {
            if (v.version == texture->version)
                return v.texture;
            slot = &v;
            break;
        }
    }
    const std::vector<uint32_t>* source = ReadTexture(texture);
    if (!source)
        return texture->texture;
    const int pad = (key & kVariantPadded) ? 1 : 0;
    const int width = texture->width + pad, height = texture->height + pad;
    if (!slot) {
        slot = &texture->variants[texture->nextVariant];
        texture->nextVariant = (texture->nextVariant + 1) % 4;
        if (slot->texture)
            SDL_DestroyTexture(slot->texture);
        slot->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (!slot->texture)
            return texture->texture;
    }
    std::vector<uint32_t> derived(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = source->data() + static_cast<size_t>(std::min(y, texture->height - 1)) * texture->width;
        for (int x = 0; x < width; ++x)
            derived[static_cast<size_t>(y) * width + x] = DerivedTexel(row[std::min(x, texture->width - 1)], key);
    }
    // Draws waiting in the batch were made with the previous contents.
    Flush();
    SDL_UpdateTexture(slot->texture, nullptr, derived.data(), width * 4);
    slot->key = key;
    slot->version = texture->version;
    return slot->texture;
}

void CHJKRenderDevice::ApplyScaleMode(SDL_Texture* texture)
{
    uint32_t filter = samplers[HJK_SAMP_MAGFILTER];
    SDL_ScaleMode wanted = filter >= HJK_TEXF_LINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    SDL_ScaleMode current;
    if (SDL_GetTextureScaleMode(texture, &current) == 0 && current == wanted)
        return;
    // Queued draws must keep the filter they were made with.
    Flush();
    SDL_RenderFlush(renderer);
    SDL_SetTextureScaleMode(texture, wanted);
}

int CHJKRenderDevice::DrawStrip(const HJKVertex* vertices, int count, HJKDeviceTexture* texture)
{
    if (!vertices || count < 3 || count > kMaxStripVertices)
        return -1;
    // SDL's software back end fills an untextured rectangle with plain alpha blending whatever the
    // blend mode, so only that, or no blending with an opaque colour, may take the rectangle path.
    bool plainBlend = alphaBlendEnable ? (srcBlend == HJK_BLEND_SRCALPHA && destBlend == HJK_BLEND_INVSRCALPHA)
                                       : (vertices[0].diffuse >> 24) == 0xFF;
    if (count == 4 && UniformColour(vertices, 4) && (texture || plainBlend))
        return DrawQuads(vertices, 1, texture);
    int indexCount = 0;
    for (int i = 0; i + 2 < count; ++i) {
        drawIndices[indexCount++] = i;
        drawIndices[indexCount++] = i + 1;
        drawIndices[indexCount++] = i + 2;
    }
    return Submit(vertices, count, indexCount, texture, false);
}

int CHJKRenderDevice::DrawQuads(const HJKVertex* vertices, int quadCount, HJKDeviceTexture* texture)
{
    if (!vertices || quadCount < 1 || quadCount * 4 > kMaxStripVertices)
        return -1;
    int indexCount = 0;
    for (int q = 0; q < quadCount; ++q) {
        // Split along the top-left to bottom-right diagonal: SDL's software back end then recognises
        // an axis-aligned quad and copies it as a rectangle, texel-exact at 1:1, where its triangle
        // path samples a texel off. With one colour the split does not change the picture.
        const int base = q * 4;
        const int corners[6] = {base, base + 1, base + 3, base, base + 3, base + 2};
        for (int corner : corners)
            drawIndices[indexCount++] = corner;
    }
    return Submit(vertices, quadCount * 4, indexCount, texture, true);
}

bool CHJKRenderDevice::AxisAligned(const HJKVertex* quad)
{
    return quad[0].y == quad[1].y && quad[2].y == quad[3].y && quad[0].x == quad[2].x && quad[1].x == quad[3].x;
}

// One draw on its way into the batch, as the software back end's corrections leave it.
struct CHJKRenderDevice::DrawCall {
    const HJKVertex* vertices;
    int count;
    int indexCount;  // in drawIndices
    HJKDeviceTexture* texture;
    bool quads;
    SDL_Texture* sdlTexture = nullptr;  // a texture of the correction's own, else the draw's
    bool remap = false;                 // vertices of their own per triangle (see CorrectForSoftware)
    bool snapRectangles = false;        // axis-aligned quads on whole-pixel edges
};

// Draws join the batch while texture and blending stay the same; the batch goes to SDL as one
// geometry call when they change, before anything else touches the target or a texture, and at
// the present.
int CHJKRenderDevice::Submit(const HJKVertex* vertices, int count, int indexCount, HJKDeviceTexture* texture,
                             bool quads)
{
    static_assert(sizeof(SDLVertex) == 20, "same layout as SDL_Vertex");
    if (!renderer)
        return -1;
    DrawMode mode = ChooseDrawMode(vertices, count, texture != nullptr);
    if (mode.skip)
        return 0;
    DrawCall call{vertices, count, indexCount, texture, quads};
    if (software && !CorrectForSoftware(call, mode.variantKey))
        return 0;
    if (texture && !call.sdlTexture) {
        call.sdlTexture = mode.variantKey ? DerivedTexture(texture, mode.variantKey) : texture->texture;
        ApplyScaleMode(call.sdlTexture);
    }
    BindTarget();
    JoinBatch(call.sdlTexture, mode, call.remap ? indexCount : count, indexCount);
    if (call.remap)
        AppendRemapped(call, mode);
    else
        AppendVertices(call, mode);
    MarkTargetChanged();
    return 0;
}

void CHJKRenderDevice::JoinBatch(SDL_Texture* texture, const DrawMode& mode, int vertexCount, int indexCount)
{
    if (batchVertices > 0 &&
        (batchTexture != texture || batchBlend != static_cast<int>(mode.blend) ||
         batchVertices + vertexCount > kBatchVertices || batchIndices + indexCount > kBatchIndices))
        Flush();
    batchTexture = texture;
    batchBlend = static_cast<int>(mode.blend);
}

// The vertex colour as the draw mode has it, and the texture coordinates.
void CHJKRenderDevice::ColourVertex(const HJKVertex& v, const DrawMode& mode, SDLVertex& out)
{
    uint32_t c = v.diffuse;
    if (mode.invertVertices)
        c = (c & 0xFF000000u) | (~c & 0x00FFFFFFu);
    out.r = c >> 16 & 0xFF;
    out.g = c >> 8 & 0xFF;
    out.b = c & 0xFF;
    out.a = mode.opaqueVertices ? 0xFF : c >> 24;
    out.u = v.u;
    out.v = v.v;
}

void CHJKRenderDevice::AppendVertices(const DrawCall& call, const DrawMode& mode)
{
    for (int i = 0; i < call.count; ++i) {
        const HJKVertex& v = call.vertices[i];
        SDLVertex& out = batchVertex[batchVertices + i];
        ColourVertex(v, mode, out);
        // Pixel centres: integer coordinates here, +0.5 in SDL (see CorrectForSoftware for rectangles).
        if (call.snapRectangles && AxisAligned(&call.vertices[i & ~3])) {
            out.x = std::ceil(v.x);
            out.y = std::ceil(v.y);
        } else {
            out.x = v.x + 0.5f;
            out.y = v.y + 0.5f;
        }
    }
    for (int i = 0; i < call.indexCount; ++i)
        batchIndex[batchIndices + i] = drawIndices[i] + batchVertices;
    batchVertices += call.count;
    batchIndices += call.indexCount;
}

// ---------------------------------------------------------------------------------------------
// Corrections for SDL's software back end

// What the software back end draws differently from a GPU, corrected before the draw joins the
// batch; false when nothing of the draw is visible.
// - It cuts the edges of a rectangle (an axis-aligned quad) to whole pixels: an edge at x covers the
//   pixels from ceil(x), so the rectangle's corners go there, and a copy at a fractional position
//   lands where a GPU puts it.
// - A scaled rectangle crossing the edge of the target is scaled for its visible part only
//   (ClipStretch).
// - It maps a texture onto a triangle from whole-texel source points and takes one texel off the
//   points at the far edge, so a 2 x 2 texture would show its first texel only and any other would
//   lose its last column and row. Those points therefore go one texel further, into a copy of the
//   texture with one more column and row (AppendRemapped); rectangles are copied and need none of this.
bool CHJKRenderDevice::CorrectForSoftware(DrawCall& call, uint32_t variantKey)
{
    call.snapRectangles = call.quads;
    if (!call.texture)
        return true;
    if (call.quads && call.count == 4) {
        Stretch stretch = ClipStretch(call.vertices, call.texture, variantKey, clipQuad);
        if (stretch == Stretch::Outside)
            return false;
        if (stretch == Stretch::Clipped) {
            call.vertices = clipQuad;
            call.sdlTexture = clipTexture;
            return true;
        }
    }
    for (int q = 0; call.quads && q < call.count; q += 4) {
        if (AxisAligned(&call.vertices[q]))
            return true;
    }
    uint32_t paddedKey = (variantKey ? variantKey : VariantKey(HJK_CMP_ALWAYS, 0, 0)) | kVariantPadded;
    SDL_Texture* padded = DerivedTexture(call.texture, paddedKey);
    if (padded != call.texture->texture) {
        call.sdlTexture = padded;
        call.remap = true;
        ApplyScaleMode(padded);
    }
    return true;
}

// SDL's software back end copies an axis-aligned quad as a rectangle, and scales a rectangle that
// crosses the edge of the target whole into a temporary surface of its full size, allocated and
// cleared on every draw: a picture grown to a few thousand pixels then costs tens of milliseconds.
// For such a quad the device scales only the visible part, with the back end's nearest-texel rule
// (16.16 steps of source / destination size from half a step in, mirrored as a whole), into a
// texture of that part's size, which then goes to SDL as a 1:1 quad: the same pixels for a
// fraction of the work. visible receives that quad.
CHJKRenderDevice::Stretch CHJKRenderDevice::ClipStretch(const HJKVertex* quad, HJKDeviceTexture* texture,
                                                        uint32_t variantKey, HJKVertex* visible)
{
    if (samplers[HJK_SAMP_MAGFILTER] >= HJK_TEXF_LINEAR || !AxisAligned(quad) || (!target && !backBuffer))
        return Stretch::Unchanged;
    // The rectangle as the back end takes it: whole-pixel edges (see Submit), whole texels.
    const int left = static_cast<int>(std::ceil(quad[0].x)), right = static_cast<int>(std::ceil(quad[3].x));
    const int top = static_cast<int>(std::ceil(quad[0].y)), bottom = static_cast<int>(std::ceil(quad[3].y));
    const float u0 = quad[0].u * texture->width, u1 = quad[3].u * texture->width;
    const float v0 = quad[0].v * texture->height, v1 = quad[3].v * texture->height;
    if (right <= left || bottom <= top || u0 != std::floor(u0) || u1 != std::floor(u1) || v0 != std::floor(v0) ||
        v1 != std::floor(v1))
        return Stretch::Unchanged;
    const int targetWidth = target ? target->width : backBufferWidth;
    const int targetHeight = target ? target->height : backBufferHeight;
    const int dw = right - left, dh = bottom - top;
    const bool mirrorX = u1 < u0, mirrorY = v1 < v0;
    const int sx = static_cast<int>(std::min(u0, u1)), sw = static_cast<int>(std::fabs(u1 - u0));
    const int sy = static_cast<int>(std::min(v0, v1)), sh = static_cast<int>(std::fabs(v1 - v0));
    const bool inside = left >= 0 && top >= 0 && right <= targetWidth && bottom <= targetHeight;
    if (inside || (sw == dw && sh == dh) || sw == 0 || sh == 0 || sx < 0 || sy < 0 || sx + sw > texture->width ||
        sy + sh > texture->height || dw > 0xFFFF || dh > 0xFFFF)
        return Stretch::Unchanged;
    const int visibleLeft = std::max(left, 0), visibleRight = std::min(right, targetWidth);
    const int visibleTop = std::max(top, 0), visibleBottom = std::min(bottom, targetHeight);
    if (visibleRight <= visibleLeft || visibleBottom <= visibleTop)
        return Stretch::Outside;
    const std::vector<uint32_t>* texels = ReadTexture(texture);
    if (!texels)
        return Stretch::Unchanged;

    // Source texel of each visible column and row.
    auto sourceIndices = [](int first, int count, int start, int size, int sourceStart, int sourceSize, bool mirror) {
        const uint64_t step = (static_cast<uint64_t>(sourceSize) << 16) / static_cast<uint64_t>(size);
        std::vector<int> indices(count);
        for (int i = 0; i < count; ++i) {
            int pixel = first + i - start;
            if (mirror)
                pixel = size - 1 - pixel;
            indices[i] = sourceStart + static_cast<int>((step / 2 + static_cast<uint64_t>(pixel) * step) >> 16);
        }
        return indices;
    };
    const int width = visibleRight - visibleLeft, height = visibleBottom - visibleTop;
    const std::vector<int> columns = sourceIndices(visibleLeft, width, left, dw, sx, sw, mirrorX);
    const std::vector<int> rows = sourceIndices(visibleTop, height, top, dh, sy, sh, mirrorY);
    clipPixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* sourceRow = texels->data() + static_cast<size_t>(rows[y]) * texture->width;
        uint32_t* out = &clipPixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x)
            out[x] = variantKey ? DerivedTexel(sourceRow[columns[x]], variantKey) : sourceRow[columns[x]];
    }
    // A draw waiting in the batch may use the texture's previous contents.
    Flush();
    if (!clipTexture || clipTextureWidth != width || clipTextureHeight != height) {
        if (clipTexture)
            SDL_DestroyTexture(clipTexture);
        clipTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        clipTextureWidth = width;
        clipTextureHeight = height;
        if (!clipTexture)
            return Stretch::Unchanged;
    }
    if (SDL_UpdateTexture(clipTexture, nullptr, clipPixels.data(), width * 4) != 0)
        return Stretch::Unchanged;
    const float xs[4] = {static_cast<float>(visibleLeft), static_cast<float>(visibleRight),
                         static_cast<float>(visibleLeft), static_cast<float>(visibleRight)};
    const float ys[4] = {static_cast<float>(visibleTop), static_cast<float>(visibleTop),
                         static_cast<float>(visibleBottom), static_cast<float>(visibleBottom)};
    for (int i = 0; i < 4; ++i)
        visible[i] = HJKVertex{xs[i], ys[i], quad[i].z, quad[i].rhw, quad[i].diffuse,
                               static_cast<float>(i & 1), static_cast<float>(i >> 1)};
    return Stretch::Clipped;
}

// A remapped draw has vertices of its own per triangle: a shared one may lie on the far edge of
// one triangle and not of the next.
void CHJKRenderDevice::AppendRemapped(const DrawCall& call, const DrawMode& mode)
{
    const HJKDeviceTexture* texture = call.texture;
    const float paddedWidth = static_cast<float>(texture->width + 1);
    const float paddedHeight = static_cast<float>(texture->height + 1);
    for (int i = 0; i < call.indexCount; i += 3) {
        if (batchVertices + 3 > kBatchVertices)
            Flush();
        long sx[3], sy[3];
        for (int j = 0; j < 3; ++j) {
            const HJKVertex& v = call.vertices[drawIndices[i + j]];
            sx[j] = std::lround(std::min(std::max(v.u, 0.0f), 1.0f) * texture->width);
            sy[j] = std::lround(std::min(std::max(v.v, 0.0f), 1.0f) * texture->height);
        }
        const long maxX = std::max({sx[0], sx[1], sx[2]}), minX = std::min({sx[0], sx[1], sx[2]});
        const long maxY = std::max({sy[0], sy[1], sy[2]}), minY = std::min({sy[0], sy[1], sy[2]});
        for (int j = 0; j < 3; ++j) {
            const HJKVertex& v = call.vertices[drawIndices[i + j]];
            SDLVertex& out = batchVertex[batchVertices];
            ColourVertex(v, mode, out);
            // The back end takes the whole pixel under the position; rounding keeps a corner at
            // 215.9999 on pixel 216.
            out.x = std::round(v.x + 0.5f);
            out.y = std::round(v.y + 0.5f);
            // Half a texel in, so that the back end's truncation gives the whole-texel point.
            out.u = std::min(1.0f, (static_cast<float>(sx[j] + (maxX > minX && sx[j] == maxX)) + 0.5f) / paddedWidth);
            out.v = std::min(1.0f, (static_cast<float>(sy[j] + (maxY > minY && sy[j] == maxY)) + 0.5f) / paddedHeight);
            batchIndex[batchIndices++] = batchVertices++;
        }
    }
}

void CHJKRenderDevice::Flush()
{
    if (batchVertices == 0 || !renderer)
        return;
    if (batchTexture)
        SDL_SetTextureBlendMode(batchTexture, static_cast<SDL_BlendMode>(batchBlend));
    else
        SDL_SetRenderDrawBlendMode(renderer, static_cast<SDL_BlendMode>(batchBlend));
    SDL_RenderGeometry(renderer, batchTexture, reinterpret_cast<const SDL_Vertex*>(batchVertex), batchVertices,
                       batchIndex, batchIndices);
    batchVertices = 0;
    batchIndices = 0;
}

static_assert(sizeof(SDL_Vertex) == 20 && offsetof(SDL_Vertex, color) == 8 && offsetof(SDL_Vertex, tex_coord) == 12,
              "SDL vertex layout");
