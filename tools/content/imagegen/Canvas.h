#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Drawing surfaces of the image-set generator. The atlas is an opaque 24-bit picture whose
// transparent parts are the colour key; sprites are painted with coverage into a cell buffer and
// then cut to the key with a hard edge, because the game's colour key has no partial transparency.

struct Rgb {
    uint8_t r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb Shade(Rgb c, double factor);  // factor < 1 darkens, > 1 lightens toward white

class Atlas {
public:
    Atlas(int width, int height, Rgb key);
    void Set(int x, int y, Rgb c);
    Rgb Get(int x, int y) const;
    Rgb Key() const { return key; }
    std::vector<uint8_t> EncodeBmp() const;  // 24-bit, bottom-up rows

private:
    int width, height;
    Rgb key;
    std::vector<Rgb> pixels;
};

// A point test in cell coordinates (pixels, origin at the cell's top-left corner).
using Shape = std::function<bool(double x, double y)>;
// A colour for a point in cell coordinates.
using Paint = std::function<Rgb(double x, double y)>;

Shape Circle(double cx, double cy, double r);
Shape Ellipse(double cx, double cy, double rx, double ry);
Shape Box(double x, double y, double w, double h);
Shape Polygon(std::vector<double> xy);  // x0, y0, x1, y1, ...
Shape Capsule(double x0, double y0, double x1, double y1, double r);
Shape Ring(double cx, double cy, double r0, double r1);
Shape Union(Shape a, Shape b);
Shape Inset(Shape a, double d);  // the shape shrunk by d units
Shape Minus(Shape a, Shape b);
Paint Flat(Rgb c);
Paint VerticalGradient(double y0, Rgb top, double y1, Rgb bottom);

// One sprite cell being painted. `pixel` > 1 paints in square blocks without smoothing
// (the pixel-art look); 1 paints with 4 x 4 supersampling.
class Cell {
public:
    Cell(int width, int height, int pixel);
    // Shapes are described in a design square of `designSize` units (default: the cell's width) and
    // painted turned by `angle` radians and scaled by `scale` cell pixels per unit about the centre.
    void SetTransform(double angle, double scale, double designSize);
    void Fill(const Shape& shape, const Paint& paint);
    // Rings the painted area with `thickness` pixels of `colour` (blocks in the pixel-art look).
    void Outline(double thickness, Rgb colour);
    // Diagonal hatching over the painted area (the sketch look).
    void Hatch(double spacing, Rgb colour);
    // Copies the cell into the atlas: covered pixels opaque, the rest the colour key.
    void Stamp(Atlas* atlas, int x, int y) const;
    int Width() const { return width; }
    int Height() const { return height; }

private:
    bool Covered(const Shape& shape, double x, double y) const;
    int width, height, pixel;
    double angle = 0.0, scale = 1.0, designCentre;
    std::vector<double> alpha;
    std::vector<double> r, g, b;
};
