#pragma once

#include "content/Language.h"

// Player comforts around the scenes: the pause overlay, the options overlay and the full-screen
// toggle. They sit in front of the scene dispatch and leave the game's rules, screens and files alone.

// Loads the menus' own sound and hands the options (read at start) to the modules.
void SetUpComforts();

// Runs first in every frame, whatever shows (the stage editor too): Alt+Enter / F11, and the
// window's focus losses taken note of. A loss is this frame's: only ComfortsFrame in the same
// frame pauses for it, so one while the editor showed pauses no later game.
void WindowKeysFrame();

// Runs after WindowKeysFrame when the scenes run: the pause overlay (P, Pause, the pad's pause
// button, a tap of Escape, or a lost window focus, in game but not in the demo) and the options
// overlay (from the pause overlay, F1 on the title, or H on the title for its how-to-play page).
// True when an overlay took the frame: the scene then does not run, so a paused world, its timers,
// the title's wait for the demo and the C random generator stand still.
bool ComfortsFrame();

// Opens the options overlay on its replay browser page (back from it goes to the main page), as
// after a replay watched from there.
void ReturnToReplayBrowser();

// Switches full screen on or off now and stores the choice in "config.dat".
void ToggleFullScreen();

// Speaks `language` from now on: every text drawn after this and the window title. Returns the
// language in use (Japanese when the English texts cannot be read).
GameLanguage SwitchLanguage(GameLanguage language);
