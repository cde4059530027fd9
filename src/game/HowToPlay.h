#pragma once

// The how-to-play page: the controls (giving up with Escape included), the items, power, lives and
// score, in the language in use. On the title H opens it; shot, back or H close it again.
enum { HJK_KEY_H = 35 };

// Draws the page over whatever is on the screen.
void DrawHowToPlay();
// One title frame with the page: opens it on H, draws it while open and closes it. True when the page
// has the frame, also the one that closes it (the title then neither draws its menu nor reads its keys).
bool HowToPlayFrame();
