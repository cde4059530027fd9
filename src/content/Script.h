#pragma once

// The enemy-script interpreter: one per game.
void CloseScript();
