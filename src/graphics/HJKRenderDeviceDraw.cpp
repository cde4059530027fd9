// The device's draw path: render states to SDL blend modes, derived textures for the alpha test and
// inverted colours, and the batch of pre-transformed triangles that goes to SDL as one geometry call.

#include "graphics/HJKRenderDeviceDraw.h"

#include "graphics/HJKRenderDevice.h"

#include <SDL.h>

#include <cmath>
#include <cstddef>

namespace {

bool ToSdlFactor(uint32_t factor, SDL_BlendFactor* out)
{
    switch (factor) {
    case HJK_BLEND_ZERO:
        *out = SDL_BLENDFACTOR_ZERO;
        return true;
    case HJK_BLEND_ONE:
        *out = SDL_BLENDFACTOR_ONE;
        return true;
    case HJK_BLEND_SRCCOLOR:
        *out = SDL_BLENDFACTOR_SRC_COLOR;
        return true;
    case HJK_BLEND_INVSRCCOLOR:
        *out = SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        return true;
    case HJK_BLEND_SRCALPHA:
        *out = SDL_BLENDFACTOR_SRC_ALPHA;
        return true;
    case HJK_BLEND_INVSRCALPHA:
        *out = SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        return true;
    case HJK_BLEND_DESTALPHA:
        *out = SDL_BLENDFACTOR_DST_ALPHA;
        return true;
    case HJK_BLEND_INVDESTALPHA:
        *out = SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
        return true;
    case HJK_BLEND_DESTCOLOR:
        *out = SDL_BLENDFACTOR_DST_COLOR;
        return true;
    case HJK_BLEND_INVDESTCOLOR:
        *out = SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        return true;
    default:
        return false;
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
}  // namespace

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
        mode.blend = HJKInverseColourMode();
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
    uint32_t flags =
        (invertTexture ? kHJKVariantInvert : 0) | (mode.blend == SDL_BLENDMODE_MOD ? kHJKVariantMultiply : 0);
    if (!alphaTestEnable || alphaFunc == HJK_CMP_ALWAYS) {
        if (invertTexture)
            mode.variantKey = HJKVariantKey(HJK_CMP_ALWAYS, 0, flags);
        return mode;
    }
    if (textured) {
        bool opaque = !alphaBlendEnable;
        mode.variantKey = HJKVariantKey(alphaFunc, alphaRef, flags | (opaque ? kHJKVariantOpaque : 0));
        if (opaque) {
            // Texels are now either transparent black (failed) or opaque (passed).
            mode.blend = SDL_BLENDMODE_BLEND;
            mode.opaqueVertices = true;
        }
        return mode;
    }
    int passing = 0;
    for (int i = 0; i < count; ++i) {
        if (HJKAlphaPasses(alphaFunc, vertices[i].diffuse >> 24, alphaRef))
            ++passing;
    }
    mode.skip = passing == 0;
    return mode;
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
    bool snap = false;
    for (int i = 0; i < call.count; ++i) {
        const HJKVertex& v = call.vertices[i];
        SDLVertex& out = batchVertex[batchVertices + i];
        ColourVertex(v, mode, out);
        // Pixel centres: integer coordinates here, +0.5 in SDL (see CorrectForSoftware for rectangles).
        if (i % 4 == 0)
            snap = call.snapRectangles && AxisAligned(&call.vertices[i]);
        if (snap) {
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
