/*
 * Gives DrawInGame an empty body, so a call draws nothing.
 */
#include "game/Display.h"

void DrawInGame() {}
