#pragma once

// In-game display: step 15 of the in-game frame draws the whole scene.
void DrawInGame();
