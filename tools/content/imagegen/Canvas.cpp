/*
 * Paints sprites from point-test shapes and copies them into a colour-keyed picture that can be
 * encoded as a BMP. A Shape tells whether a point is inside and a Paint gives its colour, so
 * shapes are combined by wrapping one function in another. Cell::Fill samples both per pixel and
 * blends into buffers whose colour is already multiplied by alpha. Outline and Hatch rework what
 * has been filled so far, and Stamp cuts the result into an Atlas; all three treat alpha of 0.5 or
 * more as painted. SetTransform affects only later Fill calls.
 */
#include "Canvas.h"

#include "ContentText.h"

#include <algorithm>
#include <cmath>

Rgb Mix(Rgb a, Rgb b, double t)
{
    // Clamping keeps the channels within 0 to 255 and lets callers such as VerticalGradient pass
    // positions beyond either end.
    t = std::max(0.0, std::min(1.0, t));
    auto channel = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Rgb Shade(Rgb c, double factor)
{
    if (factor <= 1.0)
        return Mix({0, 0, 0}, c, factor);
    // A factor of 1.25 goes a quarter of the way to white, so 100 becomes 139; from 2 upward the
    // result is pure white.
    return Mix(c, {255, 255, 255}, factor - 1.0);
}

// Every pixel starts as the key colour, so whatever is never drawn stays transparent.
Atlas::Atlas(int width, int height, Rgb key)
    : width(width), height(height), key(key), pixels(static_cast<size_t>(width) * height, key)
{
}

// Points outside the picture are dropped, so a sprite may hang over the edge. Because the key
// colour is altered here, Set cannot turn a pixel transparent again.
void Atlas::Set(int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    // Art must never produce the key colour by accident, or it would turn transparent.
    if (c.r == key.r && c.g == key.g && c.b == key.b)
        c.r = static_cast<uint8_t>(c.r ^ 1);
    pixels[static_cast<size_t>(y) * width + x] = c;
}

// Unlike Set, this has no bounds check: x and y must lie inside the picture.
Rgb Atlas::Get(int x, int y) const
{
    return pixels[static_cast<size_t>(y) * width + x];
}

std::vector<uint8_t> Atlas::EncodeBmp() const
{
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, so rowBytes is 16
    // and one zero byte follows.
    int rowBytes = (width * 3 + 3) & ~3;
    uint32_t dataSize = static_cast<uint32_t>(rowBytes) * height;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixel data.
    PutLE32(&out, 54 + dataSize);
    PutLE32(&out, 0);
    PutLE32(&out, 54);
    PutLE32(&out, 40);
    PutLE32(&out, width);
    PutLE32(&out, height);
    PutLE16(&out, 1);
    PutLE16(&out, 24);
    PutLE32(&out, 0);  // no compression
    PutLE32(&out, dataSize);
    PutLE32(&out, 2835);  // 72 dpi
    PutLE32(&out, 2835);
    PutLE32(&out, 0);
    PutLE32(&out, 0);
    // The positive height in the header means the bottom row comes first; each pixel is stored
    // blue, green, red.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = Get(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (int pad = width * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

Shape Circle(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ellipse(double cx, double cy, double rx, double ry)
{
    return [=](double x, double y) {
        double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

Shape Box(double x0, double y0, double w, double h)
{
    return [=](double x, double y) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; };
}

// Even-odd test: each edge crossed by a ray from the point toward larger x flips the result, so
// self-overlapping areas can become holes. The last corner joins the first without being repeated.
Shape Polygon(std::vector<double> xy)
{
    return [xy](double x, double y) {
        bool inside = false;
        size_t n = xy.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // The first half skips horizontal edges, where yj - yi would be a zero divisor.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    };
}

Shape Capsule(double x0, double y0, double x1, double y1, double r)
{
    return [=](double x, double y) {
        double dx = x1 - x0, dy = y1 - y0;
        double len2 = dx * dx + dy * dy;
        // t is the nearest position along the segment, 0 at the first end and 1 at the second.
        // Clamping it rounds the ends, and a segment of zero length becomes a circle.
        double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
        t = std::max(0.0, std::min(1.0, t));
        double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= r * r;
    };
}

// The outer edge belongs to the ring, but the inner one does not, since Circle includes its own
// boundary.
Shape Ring(double cx, double cy, double r0, double r1)
{
    return Minus(Circle(cx, cy, r1), Circle(cx, cy, r0));
}

Shape Union(Shape a, Shape b)
{
    return [a, b](double x, double y) { return a(x, y) || b(x, y); };
}

Shape Inset(Shape a, double d)
{
    return [a, d](double x, double y) {
        // The shape must also hold at eight points about d away; 0.7071 keeps the diagonal ones at
        // that distance. This samples the surroundings, so details narrower than the gaps between
        // the points can be missed.
        const double k = 0.7071 * d;
        return a(x, y) && a(x + d, y) && a(x - d, y) && a(x, y + d) && a(x, y - d) && a(x + k, y + k) &&
               a(x - k, y - k) && a(x + k, y - k) && a(x - k, y + k);
    };
}

Shape Minus(Shape a, Shape b)
{
    return [a, b](double x, double y) { return a(x, y) && !b(x, y); };
}

Paint Flat(Rgb c)
{
    return [c](double, double) { return c; };
}

// Above y0 and below y1 the end colours continue, because Mix clamps. y0 and y1 must differ, as
// their difference is the divisor.
Paint VerticalGradient(double y0, Rgb top, double y1, Rgb bottom)
{
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

Cell::Cell(int width, int height, int pixel)
    : width(width), height(height), pixel(std::max(1, pixel)), designCentre(width / 2.0),
      alpha(static_cast<size_t>(width) * height, 0.0), r(alpha), g(alpha), b(alpha)
{
}

void Cell::SetTransform(double newAngle, double newScale, double designSize)
{
    // Half of designSize lands on the cell's centre: a 32-unit design fills a 64-pixel-wide cell
    // at scale 2. The scale must not be zero, because Covered divides by it.
    angle = newAngle;
    scale = newScale;
    designCentre = designSize / 2.0;
}

bool Cell::Covered(const Shape& shape, double x, double y) const
{
    // Shapes are described upright; turning the sample point back draws them turned.
    double dx = (x - width / 2.0) / scale, dy = (y - height / 2.0) / scale;
    double ca = std::cos(-angle), sa = std::sin(-angle);
    // The vertical centre follows the cell's proportions: a 32-unit design in a 32x64 cell is
    // centred on (16, 32).
    return shape(designCentre + dx * ca - dy * sa, designCentre * height / width + dx * sa + dy * ca);
}

void Cell::Fill(const Shape& shape, const Paint& paint)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double coverage;
            double sx, sy;
            if (pixel > 1) {
                // All pixels of a block test the block's centre, so they agree: with pixel = 4, x
                // from 4 to 7 samples at 6.
                sx = (x / pixel) * pixel + pixel / 2.0;
                sy = (y / pixel) * pixel + pixel / 2.0;
                coverage = Covered(shape, sx, sy) ? 1.0 : 0.0;
            } else {
                int hits = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        hits += Covered(shape, x + (i + 0.5) / 4, y + (j + 0.5) / 4);
                // Six hits out of sixteen give a coverage of 0.375.
                coverage = hits / 16.0;
                sx = x + 0.5;
                sy = y + 0.5;
            }
            if (coverage <= 0.0)
                continue;
            // The paint gets the untransformed cell position, so a gradient stays upright when the
            // shape is turned.
            Rgb c = paint(sx, sy);
            size_t k = static_cast<size_t>(y) * width + x;
            // Half coverage of red 200 on an empty pixel leaves r = 100 and alpha = 0.5; Stamp
            // divides them to get 200 back. Colour and alpha must be blended with the same
            // coverage for that to work.
            r[k] += (c.r - r[k]) * coverage;
            g[k] += (c.g - g[k]) * coverage;
            b[k] += (c.b - b[k]) * coverage;
            alpha[k] += (1.0 - alpha[k]) * coverage;
        }
}

void Cell::Outline(double thickness, Rgb colour)
{
    // Edges are looked up in a copy; otherwise new outline pixels would count as painted and the
    // ring would keep spreading.
    std::vector<double> before = alpha;
    auto covered = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && before[static_cast<size_t>(y) * width + x] >= 0.5;
    };
    int reach = static_cast<int>(std::ceil(thickness));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (covered(x, y))
                continue;
            bool edge = false;
            if (pixel > 1) {
                // Whole blocks, four neighbours: the hard outline of pixel art.
                for (int d = 1; d <= reach && !edge; ++d)
                    edge = covered(x + d * pixel, y) || covered(x - d * pixel, y) || covered(x, y + d * pixel) ||
                           covered(x, y - d * pixel);
            } else {
                for (int j = -reach; j <= reach && !edge; ++j)
                    for (int i = -reach; i <= reach && !edge; ++i)
                        edge = i * i + j * j <= thickness * thickness && covered(x + i, y + j);
            }
            if (edge) {
                // Faintly covered pixels below 0.5 are replaced outright, so no soft fringe
                // remains under the outline.
                size_t k = static_cast<size_t>(y) * width + x;
                r[k] = colour.r;
                g[k] = colour.g;
                b[k] = colour.b;
                alpha[k] = 1.0;
            }
        }
}

void Cell::Hatch(double spacing, Rgb colour)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t k = static_cast<size_t>(y) * width + x;
            if (alpha[k] < 0.5)
                continue;
            // With a spacing of 4, the pixels where x + y is 0, 4, 8 and so on are mixed half and
            // half with the colour, giving one-pixel diagonals.
            if (std::fmod(x + y + 1000.0, spacing) < 1.0) {
                r[k] = (r[k] + colour.r) / 2;
                g[k] = (g[k] + colour.g) / 2;
                b[k] = (b[k] + colour.b) / 2;
            }
        }
}

void Cell::Stamp(Atlas* atlas, int x0, int y0) const
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t k = static_cast<size_t>(y) * width + x;
            // Skipped pixels leave the atlas as it was. The limit also keeps the divisor below at
            // 0.5 or more.
            if (alpha[k] < 0.5)
                continue;
            // Edge pixels keep their own colour at full strength: the key has no partial transparency.
            double a = alpha[k];
            atlas->Set(x0 + x, y0 + y,
                       {static_cast<uint8_t>(std::lround(std::min(255.0, r[k] / a))),
                        static_cast<uint8_t>(std::lround(std::min(255.0, g[k] / a))),
                        static_cast<uint8_t>(std::lround(std::min(255.0, b[k] / a)))});
        }
}
