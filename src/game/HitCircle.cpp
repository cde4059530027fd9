// The ship's hit circle drawn over the world while the ship moves slowly, when the player asked for
// it in the options: the 8-pixel circle the enemies' bullets must reach. Drawing only; the rules
// never read it.
#include "game/HitCircle.h"

#include "content/Game.h"
#include "content/Numbers.h"
#include "game/Options.h"
#include "world/GameInput.h"
#include "world/World.h"

#include <cmath>

namespace {

// A disc of `radius` pixels centred on (x, y) in rows of one pixel.
void FillDisc(int x, int y, int radius, uint32_t colour)
{
    for (int row = -radius; row < radius; ++row) {
        double middle = row + 0.5;
        int half = static_cast<int>(std::lround(std::sqrt(radius * radius - middle * middle)));
        drawModule->Renderer2d->FillRect(x - half, y + row, half * 2, 1, colour);
    }
}

}  // namespace

void DrawHitCircle()
{
    if (!playerOptions.hitCircle || lives == 0 || !FrameInputOn(INPUT_SLOW))
        return;
    // Where the collision tests put the ship.
    int x = ToInt(shipX);
    int y = ToInt(shipY);
    FillDisc(x, y, kHitCircleRadius + 1, 0xFF000000);
    FillDisc(x, y, kHitCircleRadius, 0xFFFFFFFF);
}
