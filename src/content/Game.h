#pragma once

#include "app/IHJKApp.h"
#include "app/IHJKDraw.h"
#include "app/IHJKInput.h"
#include "app/IHJKMovie.h"
#include "app/IHJKSound.h"

#include <cstdint>

// Game-wide state shared by the scenes.
extern IHJKDraw* drawModule;
extern IHJKInput* inputModule;
extern IHJKMovie* movieModule;
extern IHJKSound* soundModule;
extern IHJKApp* theApp;

enum SceneCode {
    SCENE_TITLE = 0,
    SCENE_TITLE_MENU = 1,
    SCENE_TITLE_TO_GAME = 2,
    SCENE_TITLE_TO_SETTINGS = 3,
    SCENE_IN_GAME = 8,
    SCENE_RESULT = 16,
    SCENE_SETTINGS = 24,
};

extern int32_t sceneCode;
extern bool quitGame;

extern int32_t padShotButton;
extern int32_t padBombButton;
extern int32_t padSlowButton;

// "save.dat": 36 bytes, little-endian.
struct SaveData {
    int32_t attemptCount;
    int32_t hiScores[8];  // entry 2 * stage + (customSettings ? 1 : 0)
};
static_assert(sizeof(SaveData) == 36, "save.dat layout");
extern SaveData saveData;

// Sound slots.
enum SoundSlot {
    SOUND_SHOT = 0,
    SOUND_EXPLOSION = 1,
    SOUND_HIT = 2,
    SOUND_STAGE_MUSIC = 3,
    SOUND_BOMB = 4,
    SOUND_POWER_UP = 5,
    SOUND_CURSOR = 6,
    SOUND_WARNING = 7,
    SOUND_FANFARE = 8,
    SOUND_BOSS_MUSIC = 16,
};

// Font slots: 0 menus and messages (24 px), 1 credits and headings (14 px), 2 big messages (64 px).
enum FontSlot { FONT_MENU = 0, FONT_SMALL = 1, FONT_BIG = 2 };

void LoadSaveData(const char* path);
void WriteSaveData(const char* path);
void ReadStaffButtons(const char* path);
