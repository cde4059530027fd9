// Map tiles 0..7: 0 the backdrop, 1..3 backdrop decorations, 4 solid ground, 5 ground with its
// floor surface on top, 6 ground with its ceiling surface below, 7 a built block. Tile 0 repeats
// across the whole screen, so every backdrop pattern wraps at the tile's edges.
#include <cmath>
#include <cstdint>

#include "Art.h"
#include "Painter.h"

namespace {

// Fixed-seed generator for scattered details.
struct Scatter {
    uint32_t state;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

void PaintBackdrop(Cell& cell, const ImageSet& set, int tile)
{
    Rgb bg = set.Colour("bg"), line = set.Colour("bgLine");
    cell.Fill(Box(0, 0, 32, 32), Flat(bg));
    Scatter rng{static_cast<uint32_t>(set.seed * 977 + tile * 131)};
    const std::string& b = set.backdrop;
    if (b == "grid" || b == "blueprint") {
        cell.Fill(Union(Box(0, 0, 32, 1), Box(0, 0, 1, 32)), Flat(line));
        if (b == "blueprint") cell.Fill(Union(Box(0, 16, 32, 1), Box(16, 0, 1, 32)), Flat(Mix(bg, line, 0.4)));
    } else if (b == "paper") {
        for (int i = 0; i < 32; i += 8) cell.Fill(Union(Box(0, i, 32, 1), Box(i, 0, 1, 32)), Flat(line));
    } else if (b == "stripes") {
        for (int i = 0; i < 32; i += 8) cell.Fill(Box(0, i, 32, 2), Flat(line));
    } else {
        // space, sky, cave, ocean, plain: a few scattered specks
        int count = b == "space" ? 3 : 2;
        for (int i = 0; i < count; ++i) {
            double x = 2 + rng.Next() * 28, y = 2 + rng.Next() * 28;
            if (b == "ocean") cell.Fill(Ring(x, y, 1.2, 2.2), Flat(line));
            else cell.Fill(Box(std::floor(x), std::floor(y), set.pixel, set.pixel), Flat(line));
        }
    }
}

// Decorations lie far behind the play: the decoration colour faded most of the way into the
// backdrop, no outline, and shapes that no sprite has (faint specks, a thin crescent, long wisps),
// so that none of them reads as an enemy or an item.
void PaintDecoration(Cell& cell, const ImageSet& set, int tile)
{
    Rgb bg = set.Colour("bg"), c = set.Colour("deco" + std::to_string(tile));
    auto faded = [&](double strength) { return Flat(Mix(bg, c, strength)); };
    switch (tile) {
    case 1: {  // a scatter of distant specks
        static const double specks[5][3] = {{6, 9, 0.35}, {13, 22, 0.25}, {20, 6, 0.25}, {25, 17, 0.35}, {9, 27, 0.2}};
        for (const auto& s : specks) cell.Fill(Box(s[0], s[1], set.pixel, set.pixel), faded(s[2]));
        break;
    }
    case 2:  // a thin crescent moon
        cell.Fill(Minus(Circle(16, 16, 9), Circle(19.5, 13.5, 8.5)), faded(0.3));
        break;
    default:  // wisps of haze, long and thin
        cell.Fill(Capsule(3, 11, 21, 11, 0.9), faded(0.25));
        cell.Fill(Capsule(10, 17, 29, 17, 0.9), faded(0.3));
        cell.Fill(Capsule(5, 23, 17, 23, 0.9), faded(0.2));
        break;
    }
}

void PaintGroundBody(Cell& cell, const ImageSet& set, int tile)
{
    Rgb g = set.Colour("ground"), light = set.Colour("groundLight"), dark = set.Colour("groundDark");
    cell.Fill(Box(0, 0, 32, 32), Flat(g));
    const std::string& kind = set.ground;
    Scatter rng{static_cast<uint32_t>(set.seed * 613 + tile * 71)};
    if (kind == "plates") {
        cell.Fill(Union(Box(0, 0, 32, 1), Box(0, 0, 1, 32)), Flat(light));
        cell.Fill(Union(Box(0, 31, 32, 1), Box(31, 0, 1, 32)), Flat(dark));
        for (double x : {5.0, 27.0})
            for (double y : {5.0, 27.0}) cell.Fill(Circle(x, y, 1.5), Flat(light));
    } else if (kind == "bricks") {
        for (int row = 0; row < 4; ++row) {
            cell.Fill(Box(0, row * 8 + 7, 32, 1), Flat(dark));
            double off = row % 2 ? 8 : 0;
            cell.Fill(Box(off, row * 8, 1, 7), Flat(dark));
            cell.Fill(Box(off + 16, row * 8, 1, 7), Flat(dark));
            cell.Fill(Box(0, row * 8, 32, 1), Flat(Mix(g, light, 0.5)));
        }
    } else if (kind == "hatch") {
        for (int i = -32; i < 32; i += 5) cell.Fill(Capsule(i, 32, i + 32, 0, 0.5), Flat(dark));
        // A border in the dark tone, not in ink, so that status texts over the ground stay clear.
        cell.Fill(Minus(Box(0, 0, 32, 32), Box(1, 1, 30, 30)), Flat(dark));
    } else {  // rock, soil, coral: blotches
        for (int i = 0; i < 6; ++i) {
            double x = rng.Next() * 32, y = rng.Next() * 32, r = 2 + rng.Next() * 3;
            Rgb c = i % 2 ? light : dark;
            for (double dx : {-32.0, 0.0, 32.0})
                for (double dy : {-32.0, 0.0, 32.0}) cell.Fill(Circle(x + dx, y + dy, r), Flat(Mix(g, c, 0.6)));
        }
    }
}

void PaintGround(Cell& cell, const ImageSet& set, int tile)
{
    Rgb light = set.Colour("groundLight"), dark = set.Colour("groundDark"), edge = set.Colour("edge");
    PaintGroundBody(cell, set, tile);
    if (tile == 5) {  // floor: a lit surface band with a wavy lower edge
        Shape band = Box(0, 0, 32, 5);
        for (int i = 0; i < 4; ++i) band = Union(band, Circle(4 + i * 8, 5, 3));
        cell.Fill(band, Flat(edge));
        cell.Fill(Box(0, 0, 32, 1.5), Flat(Shade(edge, 1.35)));
    } else if (tile == 6) {  // ceiling: a surface band below with hanging points
        Shape band = Box(0, 27, 32, 5);
        for (int i = 0; i < 4; ++i) band = Union(band, Polygon({i * 8.0, 28, i * 8.0 + 8, 28, i * 8.0 + 4, 21}));
        cell.Fill(band, Flat(Shade(edge, 0.8)));
        cell.Fill(Box(0, 30.5, 32, 1.5), Flat(dark));
    } else if (tile == 7) {  // a framed block with a brace
        cell.Fill(Minus(Box(1, 1, 30, 30), Box(5, 5, 22, 22)), Flat(light));
        cell.Fill(Union(Capsule(6, 6, 26, 26, 1.5), Capsule(26, 6, 6, 26, 1.5)), Flat(dark));
        cell.Fill(Minus(Box(0, 0, 32, 32), Box(1, 1, 30, 30)), Flat(dark));
    }
}

}  // namespace

void DrawTiles(const ImageSet& set, Atlas* atlas)
{
    for (int tile = 0; tile < 8; ++tile) {
        Cell cell(32, 32, set.pixel);
        if (tile < 4) {
            PaintBackdrop(cell, set, tile);
            if (tile > 0) PaintDecoration(cell, set, tile);
        } else {
            PaintGround(cell, set, tile);
        }
        cell.Stamp(atlas, set.layout.tileX + tile * 32, set.layout.tileY);
    }
}
