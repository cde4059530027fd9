#pragma once

#include "Canvas.h"
#include "ImageSet.h"

// Paints the parts of one sprite in the set's fill style and finishes it with the set's outline.
class Painter {
public:
    Painter(const ImageSet& set, int width, int height);
    Cell& Canvas() { return cell; }
    void Part(const Shape& shape, Rgb base);
    // A part that keeps its colour whatever the style (lights, flames, bullet cores).
    void Glow(const Shape& shape, Rgb colour);
    void Finish();
    void Stamp(Atlas* atlas, int x, int y) { cell.Stamp(atlas, x, y); }

private:
    const ImageSet& set;
    Cell cell;
};

// 5 x 7 glyphs for the digits and the item letters, one string of 35 '0'/'1' per character.
const char* Glyph(char c);
// Paints a glyph into the box (x, y, w, h) of design units.
void PaintGlyph(Painter* painter, char c, double x, double y, double w, double h, Rgb colour);
