#pragma once

#include "content/Settings.h"

#include <cstdint>

// Difficulty presets: a set of adjustments laid on top of a stage's own rules when the stage is
// loaded for a game. A preset other than Normal makes the game's rules custom rules: the game counts
// for the stage's custom-rules hi-score and its replay holds the adjusted rules with custom rules on
// (so it plays back without the preset). With the player's own custom rules chosen the preset is not
// used. The chosen preset is the player's and lives in "options.txt", so "config.dat" keeps its layout.

enum DifficultyPreset { DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD, DIFFICULTY_EXTRA, DIFFICULTY_COUNT };

// What a preset changes. Counts are added, factors multiply the stage's value; every result is kept
// inside the rule's own range (ints round to the nearest).
struct DifficultyAdjustment {
    const char* name;      // the settings row's value (a Japanese text of the sources)
    const char* fileName;  // its word in "options.txt"
    int32_t spareLives;
    int32_t startBombs;
    int32_t startPower;
    double enemyLife;       // enemyLifeBase and bossLifeBase
    double enemySpeed;      // enemySpeedBase
    double bulletSpeed;     // enemyShotSpeedBase
    double bulletInterval;  // enemyShotIntervalBase
    int32_t extraEnemies;
};
extern const DifficultyAdjustment difficultyPresets[DIFFICULTY_COUNT];

// The player's preset (DifficultyPreset), Normal until the options say otherwise.
extern int32_t difficulty;
// The preset of the games that start from now on; Normal for the demo, replays and stage sessions,
// which play the rules they are given.
extern int32_t difficultyInPlay;

// The preset's word in "options.txt" and back (-1 for an unknown word).
const char* DifficultyFileName(int preset);
int DifficultyFromFileName(const char* word);

// Lays the preset on the rules in force; Normal changes nothing. Returns true when it changed them.
bool ApplyDifficulty(int preset);
// True while the rules in force are the stage's with a preset laid on them (set by the stage loader).
extern bool difficultyInForce;
// The game's rules are custom rules: the player's own, or a stage's with a preset.
bool CustomRulesInPlay();
// Settings bytes of "config.dat"'s layout that record the game in force: custom rules on when a
// preset made them.
void MarkCustomRules(uint8_t settings[SETTINGS_FILE_SIZE]);

// The settings screen's row of the preset: left and right step through the presets, it writes
// nothing into "config.dat".
class DIFFICULTY_PARAM_SET : public PARAM_SET {
public:
    DIFFICULTY_PARAM_SET();
    void Reset() override;
    void Adjust(int direction) override;
    void Draw(int rowY) override;
};
extern DIFFICULTY_PARAM_SET difficultyRow;
