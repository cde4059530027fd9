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
//   lose its last column and row. Those points therefore go one texel further (AppendRemapped). A
//   pixel centre that lies exactly on a far edge then takes the texel beyond it, which in an atlas
//   belongs to the neighbouring cell; so the draw's source rectangle is copied, with one more column
//   and row repeating its last ones, into a sheet of such copies (PlaceCell), or, when it is too large
//   for the sheet, the whole texture with one more column and row. Rectangles are copied by the back
//   end and need none of this.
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
    call.cellKey = variantKey ? variantKey : HJKVariantKey(HJK_CMP_ALWAYS, 0, 0);
    if (ReadTexture(call.texture) && SourceBoxesFit(call)) {
        if (!cellSheet)
            cellSheet = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kCellSheetSide,
                                          kCellSheetSide);
        if (cellSheet) {
            call.sdlTexture = cellSheet;
            call.remap = true;
            ApplyScaleMode(cellSheet);
            return true;
        }
    }
    SDL_Texture* padded = DerivedTexture(call.texture, call.cellKey | kHJKVariantPadded);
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
    const int targetWidth = target ? target->width : backBufferWidth;
    const int targetHeight = target ? target->height : backBufferHeight;
    // Most quads lie inside the target: they are settled before the texel coordinates are looked at.
    if (right <= left || bottom <= top || (left >= 0 && top >= 0 && right <= targetWidth && bottom <= targetHeight))
        return Stretch::Unchanged;
    const float u0 = quad[0].u * texture->width, u1 = quad[3].u * texture->width;
    const float v0 = quad[0].v * texture->height, v1 = quad[3].v * texture->height;
    if (u0 != std::floor(u0) || u1 != std::floor(u1) || v0 != std::floor(v0) || v1 != std::floor(v1))
        return Stretch::Unchanged;
    const int dw = right - left, dh = bottom - top;
    const bool mirrorX = u1 < u0, mirrorY = v1 < v0;
    const int sx = static_cast<int>(std::min(u0, u1)), sw = static_cast<int>(std::fabs(u1 - u0));
    const int sy = static_cast<int>(std::min(v0, v1)), sh = static_cast<int>(std::fabs(v1 - v0));
    if ((sw == dw && sh == dh) || sw == 0 || sh == 0 || sx < 0 || sy < 0 || sx + sw > texture->width ||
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
        visible[i] = HJKVertex{xs[i],
                               ys[i],
                               quad[i].z,
                               quad[i].rhw,
                               quad[i].diffuse,
                               static_cast<float>(i & 1),
                               static_cast<float>(i >> 1)};
    return Stretch::Clipped;
}

// The whole-texel source points of count vertices: their bounding box, from the first column and
// row to one past the last.
CHJKRenderDevice::TexelBox CHJKRenderDevice::SourceBox(const HJKVertex* vertices, int count,
                                                       const HJKDeviceTexture* texture)
{
    long minX = texture->width, maxX = 0, minY = texture->height, maxY = 0;
    for (int i = 0; i < count; ++i) {
        const long x = std::lround(std::min(std::max(vertices[i].u, 0.0f), 1.0f) * texture->width);
        const long y = std::lround(std::min(std::max(vertices[i].v, 0.0f), 1.0f) * texture->height);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    return TexelBox{static_cast<int>(minX), static_cast<int>(minY), static_cast<int>(std::max(maxX - minX, 0L)),
                    static_cast<int>(std::max(maxY - minY, 0L))};
}

// Each quad of a draw has a source rectangle of its own (a cell of an atlas); a strip has one.
bool CHJKRenderDevice::SourceBoxesFit(const DrawCall& call)
{
    const int step = call.quads ? 4 : call.count;
    for (int first = 0; first < call.count; first += step) {
        const TexelBox box = SourceBox(call.vertices + first, step, call.texture);
        if (box.w + 1 > kCellSheetSide || box.h + 1 > kCellSheetSide)
            return false;
    }
    return true;
}

// The position in the sheet of the copy of box of texture's texels, derived with key and with one more
// column and row repeating the box's last ones; made when there is none. A full sheet starts over
// once the draws waiting in the batch have gone to SDL.
void CHJKRenderDevice::PlaceCell(const HJKDeviceTexture* texture, uint32_t key, const TexelBox& box, int* x, int* y)
{
    // Sprites drawn one after another mostly share a cell: the last one found is tried first.
    for (int n = 0; n < cellCopyCount; ++n) {
        const int i = (lastCellCopy + n) % cellCopyCount;
        const CellCopy& c = cellCopies[i];
        if (c.texture == texture && c.version == texture->version && c.key == key && c.box == box) {
            lastCellCopy = i;
            *x = c.sheetX;
            *y = c.sheetY;
            return;
        }
    }
    const int w = box.w + 1, h = box.h + 1;
    if (shelfX + w > kCellSheetSide) {
        shelfY += shelfHeight;
        shelfX = 0;
        shelfHeight = 0;
    }
    if (shelfY + h > kCellSheetSide || cellCopyCount == kCellCopies) {
        Flush();
        cellCopyCount = 0;
        shelfX = shelfY = shelfHeight = 0;
    }
    cellPixels.resize(static_cast<size_t>(w) * h);
    const uint32_t* texels = texture->pixels.data();
    for (int row = 0; row < h; ++row) {
        const int sy = std::min(box.y + std::min(row, std::max(box.h - 1, 0)), texture->height - 1);
        for (int column = 0; column < w; ++column) {
            const int sx = std::min(box.x + std::min(column, std::max(box.w - 1, 0)), texture->width - 1);
            cellPixels[static_cast<size_t>(row) * w + column] =
                HJKDerivedTexel(texels[static_cast<size_t>(sy) * texture->width + sx], key);
        }
    }
    const SDL_Rect place = {shelfX, shelfY, w, h};
    SDL_UpdateTexture(cellSheet, &place, cellPixels.data(), w * 4);
    lastCellCopy = cellCopyCount;
    cellCopies[cellCopyCount++] = CellCopy{texture, texture->version, key, box, shelfX, shelfY};
    *x = shelfX;
    *y = shelfY;
    shelfX += w;
    shelfHeight = std::max(shelfHeight, h);
}

// A remapped draw has vertices of its own per triangle: a shared one may lie on the far edge of
// one triangle and not of the next.
void CHJKRenderDevice::AppendRemapped(const DrawCall& call, const DrawMode& mode)
{
    const HJKDeviceTexture* texture = call.texture;
    const bool inSheet = call.sdlTexture == cellSheet;
    const float sourceWidth = inSheet ? kCellSheetSide : static_cast<float>(texture->width + 1);
    const float sourceHeight = inSheet ? kCellSheetSide : static_cast<float>(texture->height + 1);
    // Where the box of source points lies in the texture drawn from.
    TexelBox box = {0, 0, texture->width, texture->height};
    int originX = 0, originY = 0;
    const int indicesPerBox = call.quads ? 6 : call.indexCount;
    for (int i = 0; i < call.indexCount; i += 3) {
        if (batchVertices + 3 > kBatchVertices)
            Flush();
        if (inSheet && i % indicesPerBox == 0) {
            const int first = call.quads ? i / 6 * 4 : 0;
            box = SourceBox(call.vertices + first, call.quads ? 4 : call.count, texture);
            PlaceCell(texture, call.cellKey, box, &originX, &originY);
        }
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
            const long px = originX + sx[j] - box.x + (maxX > minX && sx[j] == maxX);
            const long py = originY + sy[j] - box.y + (maxY > minY && sy[j] == maxY);
            out.u = std::min(1.0f, (static_cast<float>(px) + 0.5f) / sourceWidth);
            out.v = std::min(1.0f, (static_cast<float>(py) + 0.5f) / sourceHeight);
            batchIndex[batchIndices++] = batchVertices++;
        }
    }
}
