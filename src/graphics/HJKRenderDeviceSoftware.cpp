// The device's corrections for SDL's software back end, which draws some rectangles and textured
// triangles differently from a GPU.

#include "graphics/HJKRenderDevice.h"

#include "graphics/HJKRenderDeviceDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
    uint32_t paddedKey = (variantKey ? variantKey : HJKVariantKey(HJK_CMP_ALWAYS, 0, 0)) | kHJKVariantPadded;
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
            out[x] = variantKey ? HJKDerivedTexel(sourceRow[columns[x]], variantKey) : sourceRow[columns[x]];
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
