#pragma once

// Radius of the circle around the ship's centre that an enemy bullet must reach to hit it.
const int kHitCircleRadius = 4;

// Over the world as drawn in this frame: the ship's hit circle, while the option is on and the ship
// moves slowly.
void DrawHitCircle();
