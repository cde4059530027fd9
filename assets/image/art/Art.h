#pragma once

#include "Canvas.h"
#include "ImageSet.h"

// The drawing code of the image sets: every sprite and tile the game draws, painted into the
// atlas at the places the set's layout gives, in the look the set's style settings choose.
void DrawSprites(const ImageSet& set, Atlas* atlas);
void DrawTiles(const ImageSet& set, Atlas* atlas);
void DrawHud(const ImageSet& set, Atlas* atlas);
