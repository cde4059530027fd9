#pragma once

// In-game scene: world reset and the per-frame step.
void NewGame();
void InGameFrame();
