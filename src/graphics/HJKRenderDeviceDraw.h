// What the device's draw path shares between its files (HJKRenderDeviceDraw.cpp and
// HJKRenderDeviceSoftware.cpp, with the derived textures of HJKRenderDevice.cpp): the keys of derived
// textures, the alpha test, and the records of one draw.
#pragma once

#include "graphics/HJKRenderDevice.h"

#include <SDL.h>

#include <cstdint>

// Derived texture keys: alpha function, reference, "opaque" (blending off), "inverted colour",
// "multiplying" (a texel that fails must then be white to leave the target unchanged) and "padded"
// (one more column and row repeating the last ones, see Submit).
constexpr uint32_t kHJKVariantOpaque = 0x10000u;
constexpr uint32_t kHJKVariantInvert = 0x20000u;
constexpr uint32_t kHJKVariantMultiply = 0x40000u;
constexpr uint32_t kHJKVariantPadded = 0x80000u;

inline uint32_t HJKVariantKey(uint32_t func, uint32_t ref, uint32_t flags)
{
    return 0x80000000u | (func & 0xFF) << 8 | (ref & 0xFF) | flags;
}

inline bool HJKAlphaPasses(uint32_t func, uint32_t alpha, uint32_t ref)
{
    switch (func) {
    case HJK_CMP_NEVER:
        return false;
    case HJK_CMP_LESS:
        return alpha < ref;
    case HJK_CMP_EQUAL:
        return alpha == ref;
    case HJK_CMP_LESSEQUAL:
        return alpha <= ref;
    case HJK_CMP_GREATER:
        return alpha > ref;
    case HJK_CMP_NOTEQUAL:
        return alpha != ref;
    case HJK_CMP_GREATEREQUAL:
        return alpha >= ref;
    default:
        return true;
    }
}

// One texel of the derived texture with the given key.
inline uint32_t HJKDerivedTexel(uint32_t texel, uint32_t key)
{
    if (!HJKAlphaPasses(key >> 8 & 0xFF, texel >> 24, key & 0xFF)) {
        // Transparent black (white when multiplying) leaves the target as it was.
        return (key & kHJKVariantMultiply) ? 0x00FFFFFFu : 0;
    }
    if (key & kHJKVariantInvert)
        texel = (texel & 0xFF000000u) | (~texel & 0x00FFFFFFu);
    return (key & kHJKVariantOpaque) ? (texel | 0xFF000000u) : texel;
}

inline SDL_BlendMode HJKInverseColourMode()
{
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
}

// How one draw reaches SDL: blend mode, derived texture key, and whether vertex alpha is forced opaque
// or the vertex colour inverted.
struct CHJKRenderDevice::DrawMode {
    bool skip = false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    uint32_t variantKey = 0;
    bool opaqueVertices = false;
    bool invertVertices = false;
};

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
    uint32_t cellKey = 0;               // derived-texture key of the remapped draw's texels
};
