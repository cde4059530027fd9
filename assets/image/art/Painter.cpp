/*
 * Fills the shapes of a picture in one of several styles and builds 5 by 7 characters out of small
 * boxes. Everything is drawn into one cell, and the finishing step then adds hatching and outline
 * to it, so it belongs after the last shape and before the cell is stamped.
 */
#include "Painter.h"

Painter::Painter(const ImageSet& set, int width, int height) : set(set), cell(width, height, set.pixel) {}

void Painter::Part(const Shape& shape, Rgb base)
{
    const double h = cell.Height();
    if (set.fill == "shaded") {
        cell.Fill(shape, VerticalGradient(0.0, Shade(base, 1.4), h, Shade(base, 0.6)));
    } else if (set.fill == "hatch") {
        cell.Fill(shape, Flat(Mix(base, {255, 255, 255}, 0.35)));
        // Taking the inset shape away from the whole one leaves an ink rim 1.1 units wide.
        cell.Fill(Minus(shape, Inset(shape, 1.1)), Flat(set.Colour("ink")));
    } else if (set.fill == "wire") {
        // The bright fill goes first and the dark inset covers it, leaving a bright rim 1.5 units
        // wide.
        cell.Fill(shape, Flat(Shade(base, 1.3)));
        cell.Fill(Inset(shape, 1.5), Flat(Shade(base, 0.22)));
    } else {
        cell.Fill(shape, Flat(base));
    }
}

void Painter::Glow(const Shape& shape, Rgb colour)
{
    cell.Fill(shape, Flat(colour));
}

void Painter::Finish()
{
    if (set.fill == "hatch") cell.Hatch(4.0, set.Colour("ink"));
    if (set.outline > 0.0) cell.Outline(set.outline, set.Colour("outline"));
}

const char* Glyph(char c)
{
    switch (c) {
    case '0': return "01110100011001110101110011000101110";
    case '1': return "00100011000010000100001000010001110";
    case '2': return "01110100010000100010001000100011111";
    case '3': return "11111000100010000010000011000101110";
    case '4': return "00010001100101010010111110001000010";
    case '5': return "11111100001111000001000011000101110";
    case '6': return "00110010001000011110100011000101110";
    case '7': return "11111000010001000100010000100001000";
    case '8': return "01110100011000101110100011000101110";
    case '9': return "01110100011000101111000010001001100";
    case 'P': return "11110100011000111110100001000010000";
    case 'B': return "11110100011000111110100011000111110";
    default: return "01110100011000110001100011000101110";  // 'O'
    }
}

void PaintGlyph(Painter* painter, char c, double x, double y, double w, double h, Rgb colour)
{
    const char* bits = Glyph(c);
    double bw = w / 5.0, bh = h / 7.0;
    // Bits run row by row, so row 2, column 3 is bit 13. The extra 0.01 makes neighbouring boxes
    // overlap, so no seam shows between them.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (bits[row * 5 + col] == '1')
                painter->Glow(Box(x + col * bw, y + row * bh, bw + 0.01, bh + 0.01), colour);
}
