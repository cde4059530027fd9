#pragma once

#include <cstdint>

enum { GAME_ICON_SIZE = 32 };

// The program's built-in icon: GAME_ICON_SIZE x GAME_ICON_SIZE pixels, 32-bit ARGB.
const uint32_t* GameIconPixels();
