#pragma once

// The how-to-play text: the controls (giving up with Escape included), the items, power, lives and
// score, in the language in use. It is a page of the options overlay, which H on the title opens.

#include "content/Language.h"

// Heading of the page and name of the options row that leads to it (untranslated: draw it through Tr).
constexpr char kHowToPlayHeading[] = N_("遊び方");

// Draws the lines of the page, the first at (x, y), in the small font.
void DrawHowToPlay(int x, int y);
