#pragma once

#include <cstdint>

// The scenes around the game; each is called once per frame while sceneCode selects it, draws the
// whole screen and changes sceneCode to leave.
void TitleScene();
void ResultScene();
void SettingsScene();

// The line of start, options and how-to-play keys at the foot of the title.
void DrawTitleHint();

struct SpriteDef;
// Cell 0 of a sprite, scaled to a square of side `size` centred on (x, y).
void DrawPicture(const SpriteDef& sprite, int x, int y, int size);

extern int32_t titleTimer;
extern int32_t menuCursor;
extern int32_t resultTimer;
extern int32_t settingsCursor;
extern int32_t cursorOffset;
extern int32_t settingsScroll;

// One text in `font` at (x, y), in a text batch of its own.
void DrawTextBatch(int font, int x, int y, const char* text);

// Gives the draw module's fonts 0..2 their sizes, faces and colours (GameSetup does, before any scene).
void SetUpFonts();
