// The 2D renderer: sprites, stretched and turned quads, rectangles and lines as triangle strips over the
// texture slots.

#include "graphics/CHJKDxDraw2d.h"

#include "graphics/CHJKDxDrawGraphics.h"

#include <cmath>
#include <cstring>

namespace {

// Turns each draw call into screen-space vertices and hands them at once to the bound target's
// DrawStrip, so Bind has to come before any drawing. Textured calls meet in DrawTexturedQuad,
// which takes the image size and corner colours from the slot, and rectangles and lines meet in
// DrawColouredQuad, which draws without a slot. Only the vertex list lasts between calls:
// BeginVertices empties it and picks its texture, AddVertex fills it and DrawTriangleList draws it
// as one strip. Quad corners run top-left, top-right, bottom-left, bottom-right, so that a strip
// of four forms two triangles.
HJKVertex MakeVertex(double x, double y, uint32_t colour, float u, float v)
{
    return HJKVertex{static_cast<float>(x), static_cast<float>(y), 0.5f, 1.0f, colour, u, v};
}

}  // namespace

CHJKDxDraw2d::~CHJKDxDraw2d()
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxDraw2d::~CHJKDxDraw2d|: Done");
}

// The rectangle (left, top)-(right, bottom) with each corner as a row vector (x, y, 0, 1) times m.
CHJKDxDraw2d::Corners CHJKDxDraw2d::TransformedCorners(const HJKMatrix& m, float left, float top, float right,
                                                       float bottom)
{
    // Index i walks the corners in strip order. As z is 0, the third row of the matrix adds
    // nothing and is left out below.
    const float px[4] = {left, right, left, right};
    const float py[4] = {top, top, bottom, bottom};
    Corners corners;
    for (int i = 0; i < 4; ++i) {
        corners.x[i] = px[i] * m.m[0][0] + py[i] * m.m[1][0] + m.m[3][0];
        corners.y[i] = px[i] * m.m[0][1] + py[i] * m.m[1][1] + m.m[3][1];
    }
    return corners;
}

CHJKDxDraw2d::Corners CHJKDxDraw2d::RectCorners(double left, double top, double width, double height)
{
    return Corners{{left, left + width, left, left + width}, {top, top, top + height, top + height}};
}

// Drawing from an empty slot is said once by each operation until the slot holds a texture again: a
// game drawing everything from an empty slot would otherwise log hundreds of lines every frame.
void CHJKDxDraw2d::ReportEmptySlot(const char* operation, int n, bool hasTexture)
{
    static const char* const kOperations[] = {"CopyRender",    "CopyRenderC",      "StretchRender",   "StretchRenderC",
                                              "RotateRenderC", "RenderWithMatrix", "DrawTriangleList"};
    // A texture in the slot clears the bits of all operations, so each of them reports again if
    // the slot is emptied later.
    if (hasTexture) {
        emptySlotReported[n] = 0;
        return;
    }
    uint8_t bit = 0x80;  // an operation not in the table shares the last bit
    // The bound has to match the table: CopyRender takes bit 0x01 and DrawTriangleList, the
    // seventh entry, 0x40, which leaves 0x80 for unknown names. An eighth entry would collide with
    // that last bit.
    for (int i = 0; i < 7; ++i) {
        if (strcmp(operation, kOperations[i]) == 0)
            bit = static_cast<uint8_t>(1 << i);
    }
    if (emptySlotReported[n] & bit)
        return;
    emptySlotReported[n] |= bit;
    Log(HJK_LOG_LIB_ERROR, "%s|: can't use texture %d, assert", operation, n);
}

int CHJKDxDraw2d::DrawTexturedQuad(const char* operation, int tex, const Corners& corners, int sx, int sy, int sw,
                                   int sh, uint32_t flags)
{
    // A negative result means tex names no slot. From here on n is used as an index, also into
    // emptySlotReported.
    int n = HJKSlotNumber(tex);
    if (n < 0)
        return -1;
    // Fetching the view also lets the core service the slot's loader, so the view is taken once
    // and used for the report, the size and the colours alike.
    HJKSlotView slot = graphics->GetSlotView(n);
    ReportEmptySlot(operation, n, slot.hasTexture);
    // An empty slot has no image size; its quad is drawn untextured, so its coordinates do not matter.
    float w = static_cast<float>(slot.imageWidth);
    float h = static_cast<float>(slot.imageHeight);
    // Summed as floats: a source rectangle from a layout file may reach past INT_MAX.
    float uL = w != 0 ? sx / w : 0.0f, uR = w != 0 ? (static_cast<float>(sx) + sw) / w : 0.0f;
    // Source positions are fractions of the image size: with an image 256 high, sy 64 and sh 32
    // give 64 / 256 = 0.25 at the top and 96 / 256 = 0.375 at the bottom.
    float vT = h != 0 ? sy / h : 0.0f, vB = h != 0 ? (static_cast<float>(sy) + sh) / h : 0.0f;
    // Bit 1 mirrors left to right and bit 2 top to bottom. The coordinates are swapped rather than
    // the corners, so the quad's place and its corner colours stay put.
    if (flags & 1)
        std::swap(uL, uR);
    if (flags & 2)
        std::swap(vT, vB);
    HJKVertex quad[4] = {
        MakeVertex(corners.x[0], corners.y[0], slot.cornerColours[0], uL, vT),
        MakeVertex(corners.x[1], corners.y[1], slot.cornerColours[1], uR, vT),
        MakeVertex(corners.x[2], corners.y[2], slot.cornerColours[2], uL, vB),
        MakeVertex(corners.x[3], corners.y[3], slot.cornerColours[3], uR, vB),
    };
    graphics->DrawStrip(quad, 4, n);
    return 0;
}

int CHJKDxDraw2d::CopyRender(int tex, double x, double y, int sx, int sy, int w, int h, uint32_t flags)
{
    // Drawn at source size. With x = 10 and w = 32 the quad spans 9.5 to 41.5, which covers
    // exactly the 32 pixel centres 10 to 41.
    return DrawTexturedQuad("CopyRender", tex, RectCorners(x - 0.5, y - 0.5, w, h), sx, sy, w, h, flags);
}

int CHJKDxDraw2d::CopyRenderC(int tex, int x, int y, int sx, int sy, int w, int h, uint32_t flags)
{
    // Dividing by 2.0 keeps the half of an odd size: x = 100 and w = 33 give a left edge of 100 -
    // 0.5 - 16.5 = 83, and w = 32 gives 83.5.
    return DrawTexturedQuad("CopyRenderC", tex, RectCorners(x - 0.5 - w / 2.0, y - 0.5 - h / 2.0, w, h), sx, sy, w, h,
                            flags);
}

int CHJKDxDraw2d::StretchRender(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t flags)
{
    return DrawTexturedQuad("StretchRender", tex, RectCorners(x - 0.5, y - 0.5, dw, dh), sx, sy, sw, sh, flags);
}

int CHJKDxDraw2d::StretchRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t flags)
{
    return DrawTexturedQuad("StretchRenderC", tex, RectCorners(x - 0.5 - dw / 2.0, y - 0.5 - dh / 2.0, dw, dh), sx, sy,
                            sw, sh, flags);
}

int CHJKDxDraw2d::RotateRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, double angle,
                                uint32_t flags)
{
    // Rotation about z followed by the translation to the centre, in single precision as a matrix.
    float a = static_cast<float>(angle);
    // The angle is in radians and turns clockwise on screen, where y grows downwards: at a quarter
    // turn c is 0 and s is 1, so the point (10, 0) right of the centre moves to (0, 10) below it.
    float c = std::cos(a), s = std::sin(a);
    HJKMatrix m = {
        {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {static_cast<float>(x - 0.5), static_cast<float>(y - 0.5), 0, 1}}};
    // The corners are laid out around the origin, so that the quad turns about its own centre
    // before the matrix moves it to x, y.
    float hw = static_cast<float>(dw / 2.0), hh = static_cast<float>(dh / 2.0);
    return DrawTexturedQuad("RotateRenderC", tex, TransformedCorners(m, -hw, -hh, hw, hh), sx, sy, sw, sh, flags);
}

int CHJKDxDraw2d::RenderWithMatrix(int tex, int sx, int sy, int sw, int sh, const HJKMatrix& m, uint32_t flags)
{
    // The quad has the source size with its top-left corner at the origin, and the matrix alone
    // places it. No half-pixel shift is added here, so the caller's translation has to contain it.
    return DrawTexturedQuad("RenderWithMatrix", tex,
                            TransformedCorners(m, 0, 0, static_cast<float>(sw), static_cast<float>(sh)), sx, sy, sw, sh,
                            flags);
}

int CHJKDxDraw2d::BeginVertices()
{
    vertexCount = 0;
    // -1 marks an untextured list: AddVertex then stores zero coordinates and DrawStrip binds no
    // texture.
    listTexture = -1;
    return 0;
}

int CHJKDxDraw2d::BeginVertices(int tex)
{
    int n = HJKSlotNumber(tex);
    // A bad number is refused before anything changes, so the earlier list keeps its vertices and
    // texture.
    if (n < 0)
        return -1;
    vertexCount = 0;
    listTexture = n;
    return 0;
}

int CHJKDxDraw2d::AddVertex(int x, int y, uint32_t colour)
{
    // A full list refuses further vertices but keeps the 4095 it has, which can still be drawn.
    if (vertexCount >= kMaxVertices)
        return -1;
    vertexList[vertexCount++] = MakeVertex(x, y, colour, 0.0f, 0.0f);
    return 0;
}

int CHJKDxDraw2d::AddVertex(int x, int y, int u, int v, uint32_t colour)
{
    if (vertexCount >= kMaxVertices)
        return -1;
    float tu = 0.0f, tv = 0.0f;
    // u and v are pixels of the image and are divided by its size at this moment. If the slot
    // receives a picture of another size before DrawTriangleList, the stored coordinates still
    // belong to the old one.
    if (listTexture >= 0) {
        HJKSlotView slot = graphics->GetSlotView(listTexture);
        tu = slot.imageWidth != 0 ? u / static_cast<float>(slot.imageWidth) : 0.0f;
        tv = slot.imageHeight != 0 ? v / static_cast<float>(slot.imageHeight) : 0.0f;
    }
    vertexList[vertexCount++] = MakeVertex(x - 0.5, y - 0.5, colour, tu, tv);
    return 0;
}

int CHJKDxDraw2d::DrawTriangleList()
{
    // Vertices are joined as a strip, so n of them make n - 2 triangles, each sharing two vertices
    // with the one before. The count is not reset afterwards: a second call draws the same list
    // again until BeginVertices.
    if (vertexCount < 3)
        return -1;
    // An empty slot is only reported; the list is still drawn, untextured.
    if (listTexture >= 0)
        ReportEmptySlot("DrawTriangleList", listTexture, graphics->GetSlotView(listTexture).hasTexture);
    graphics->DrawStrip(vertexList, vertexCount, listTexture);
    return 0;
}

void CHJKDxDraw2d::DrawColouredQuad(const Corners& corners, const uint32_t colours[4])
{
    HJKVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = MakeVertex(corners.x[i], corners.y[i], colours[i], 0.0f, 0.0f);
    // Slot -1 lies outside the slot range, so the core binds no texture and the vertex colours
    // stand alone.
    graphics->DrawStrip(quad, 4, -1);
}

int CHJKDxDraw2d::FillRect(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    // The colours follow the strip order of the corners: top-left, top-right, bottom-left,
    // bottom-right.
    const uint32_t colours[4] = {c0, c1, c2, c3};
    DrawColouredQuad(RectCorners(x - 0.5, y - 0.5, w, h), colours);
    return 0;
}

int CHJKDxDraw2d::FillRect(int x, int y, int w, int h, uint32_t colour)
{
    return FillRect(x, y, w, h, colour, colour, colour, colour);
}

int CHJKDxDraw2d::FillRectC(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    const uint32_t colours[4] = {c0, c1, c2, c3};
    DrawColouredQuad(RectCorners(x - 0.5 - w / 2.0, y - 0.5 - h / 2.0, w, h), colours);
    return 0;
}

int CHJKDxDraw2d::FillRectC(int x, int y, int w, int h, uint32_t colour)
{
    return FillRectC(x, y, w, h, colour, colour, colour, colour);
}

int CHJKDxDraw2d::DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t c0, uint32_t c1, uint32_t c2,
                           uint32_t c3)
{
    // The casts make the squares doubles, since an int square overflows from a difference of 46341
    // on.
    double length = std::sqrt(static_cast<double>(x2 - x1) * (x2 - x1) + static_cast<double>(y2 - y1) * (y2 - y1));
    double thickness = width & 255;
    double cx = (x1 + x2) / 2.0 - 0.5, cy = (y1 + y2) / 2.0 - 0.5;
    // y1 - y2 turns the downward screen axis round for the angle, which is why b is added to y at
    // the start point and subtracted at the end point. For two equal points the length is 0 and
    // the quad has no area.
    double theta = std::atan2(static_cast<double>(y1 - y2), static_cast<double>(x2 - x1));
    double a = length / 2 * std::cos(theta), b = length / 2 * std::sin(theta);
    double c = thickness / 2 * std::sin(theta), d = thickness / 2 * std::cos(theta);
    // The line is a turned rectangle around the midpoint. From (0, 0) to (10, 0) with width 2, the
    // centre is (4.5, -0.5), a = 5, b = c = 0 and d = 1, giving x from -0.5 to 9.5 and y from -1.5
    // to 0.5. Colours c0 and c2 sit at the first point, c1 and c3 at the second, so a gradient
    // along the line needs them equal in these pairs.
    Corners corners = {{cx - a - c, cx + a - c, cx - a + c, cx + a + c},
                       {cy + b - d, cy - b - d, cy + b + d, cy - b + d}};
    const uint32_t colours[4] = {c0, c1, c2, c3};
    DrawColouredQuad(corners, colours);
    return 0;
}

int CHJKDxDraw2d::DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t colour)
{
    return DrawLine(x1, y1, x2, y2, width, colour, colour, colour, colour);
}

int CHJKDxDraw2d::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c1, uint32_t c2, uint32_t c3)
{
    HJKVertex triangle[3] = {
        MakeVertex(x1 - 0.5, y1 - 0.5, c1, 0.0f, 0.0f),
        MakeVertex(x2 - 0.5, y2 - 0.5, c2, 0.0f, 0.0f),
        MakeVertex(x3 - 0.5, y3 - 0.5, c3, 0.0f, 0.0f),
    };
    // A strip of three vertices is a single triangle, so no separate path is needed.
    graphics->DrawStrip(triangle, 3, -1);
    return 0;
}

int CHJKDxDraw2d::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour)
{
    return DrawTriangle(x1, y1, x2, y2, x3, y3, colour, colour, colour);
}

int CHJKDxDraw2d::SetBlendMode(uint32_t flags)
{
    graphics->ApplyBlendMode(flags);
    return 0;
}

int CHJKDxDraw2d::SetClearColor(uint32_t argb)
{
    graphics->SetClearColorValue(argb);
    return 0;
}
