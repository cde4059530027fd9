#pragma once

#include <cstdint>

// The player's comforts around the game, kept in their own text file next to "config.dat": music
// and effects volume, how the picture is scaled, the renderer, the language, and which keys and
// pad buttons stand for the game's own. Bindings work under the game: the input module is told
// which physical key counts as which of the game's keys (Z, X, C, the cursor keys, P), so the game
// reads the keys it always did.

enum KeyAction {
    BIND_UP,
    BIND_DOWN,
    BIND_LEFT,
    BIND_RIGHT,
    BIND_SHOT,
    BIND_BOMB,
    BIND_SLOW,
    BIND_PAUSE,
    KEY_ACTION_COUNT,
};

enum PadAction { PAD_ACTION_SHOT, PAD_ACTION_BOMB, PAD_ACTION_SLOW, PAD_ACTION_PAUSE, PAD_ACTION_COUNT };

// Pad element the game reads as the pause button: button 10, Start on a game controller; button 9,
// Back (Select) on a game controller, opens the options on the title and cancels a pad rebind.
enum { PAD_BACK = 12, PAD_START = 13, PAD_FIRST_BUTTON = 4, PAD_ELEMENT_COUNT = 16 };

// Sound slot of the options' and pause menu's cursor sound, so that the game's own effects stay
// paused while the menus sound.
enum { SOUND_MENU_CURSOR = 9 };

struct PlayerOptions {
    int32_t musicVolume;                   // 0..100 %
    int32_t effectsVolume;                 // 0..100 %
    int32_t scaling;                       // HJKScaling
    int32_t keys[KEY_ACTION_COUNT];        // physical key code of each action
    int32_t padButtons[PAD_ACTION_COUNT];  // physical pad element, or 0: the game's own element
    int32_t language;                      // GameLanguage, or -1: the locale's (no line in the file)
    int32_t keptGames;                     // newest games whose replays are kept (GameRecords.h)
    int32_t hitCircle;                     // 1: the ship's hit circle is drawn while it moves slowly
    int32_t renderer;                      // HJKRenderer, read at start only (no line: auto)
};

extern PlayerOptions playerOptions;
extern const char* const kOptionsFile;

void ResetPlayerOptions();
// Missing file: defaults. A bad value: its default, with a log line.
void LoadPlayerOptions(const char* path);
// Keeps the lines of the file it does not own; 0 or -1 (logged).
int SavePlayerOptions(const char* path);
// Scaling and the key and pad maps to the modules; volumes follow with ApplyVolumes.
void ApplyPlayerOptions();
// Hands the music and effects volumes to the sound module as gains on top of the volumes the game
// sets on its slots (fades included), for every tune loaded now or later.
void ApplyVolumes();

// The game's key (pad element) that an action stands for.
int ActionKey(int action);
int PadActionElement(int action);
// The physical key (pad element) that now reads as the game's key `code` (element).
int PhysicalKeyOf(int code);
int PhysicalPadElementOf(int element);
// The game's key code that physical key `physical` reads as (itself when no binding moved it).
int GameKeyOf(int physical);
// Keys the player cannot bind: Escape, F1, F11, F12, Enter, Alt and Pause keep their own meaning.
bool IsReservedKey(int code);
// Binds an action to a physical key (pad element); an action that had it takes the old one.
void BindKey(int action, int physicalKey);
void BindPadButton(int action, int physicalElement);

// P, the Pause key or the pad's pause button, pressed in this frame.
bool PausePressed();
