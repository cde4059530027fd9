#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The game's options and rule parameters, edited by the 25 entries of settingsTable and read
// directly by the rest of the game.
extern int32_t stageChoice;      // -1 random, -2 test set, 0..3
extern int32_t imageSetChoice;   // -1 random, -2 test set, 0..9
extern int32_t musicChoice;      // -1 random, -2 test set, 0..3
extern int32_t bossMusicChoice;  // -1 random, -2 test set, 0..1
extern uint8_t fullScreen;
extern uint8_t customSettings;
extern int32_t startPoint;
extern double scrollSpeed;
extern int32_t enemiesPerItem;
extern double shipSpeed;
extern double shotSpeed;
extern int32_t shotInterval;
extern double homingStrength;
extern int32_t optionSpacing;
extern int32_t spareLives;
extern int32_t startPower;
extern int32_t startBombs;
extern int32_t startOptions;
extern int32_t enemyLifeBase;
extern int32_t bossLifeBase;
extern double enemySpeedBase;
extern double enemyShotSpeedBase;
extern int32_t enemyShotIntervalBase;
extern int32_t extraEnemies;

struct ParamRange {
    double max, min, step, defaultValue;
};

struct CreditRow {
    const char* title;
    const char* author;
};

class PARAM_SET {
public:
    PARAM_SET(const ParamRange* range, uint32_t color, const char* name, const char* description)
        : range(range), color(color), name(name), description(description)
    {
    }
    virtual ~PARAM_SET() = default;

    virtual void Reset() {}
    virtual void Adjust(int direction) {}
    virtual void Draw(int rowY) {}
    virtual void Write(FILE* file) {}
    virtual void Read(FILE* file, bool all) {}
    virtual int IsReset() { return 0; }
    // The bottom bar's text while the row is selected: the description in the language in use.
    virtual const char* Describe();

    const ParamRange* range;
    uint32_t color;
    const char* name;
    const char* description;
};

class INT_PARAM_SET : public PARAM_SET {
public:
    INT_PARAM_SET(int32_t* target, const ParamRange* range, uint32_t color, const char* name, const char* description)
        : PARAM_SET(range, color, name, description), target(target)
    {
    }
    void Reset() override;
    void Adjust(int direction) override;
    void Draw(int rowY) override;
    void Write(FILE* file) override;
    void Read(FILE* file, bool all) override;

    int32_t* target;
};

class DOUBLE_PARAM_SET : public PARAM_SET {
public:
    DOUBLE_PARAM_SET(double* target, const ParamRange* range, uint32_t color, const char* name, const char* description)
        : PARAM_SET(range, color, name, description), target(target)
    {
    }
    void Reset() override;
    void Adjust(int direction) override;
    void Draw(int rowY) override;
    void Write(FILE* file) override;
    void Read(FILE* file, bool all) override;

    double* target;
};

class BOOL_PARAM_SET : public PARAM_SET {
public:
    BOOL_PARAM_SET(uint8_t* target, bool defaultValue, uint32_t color, const char* name, const char* description)
        : PARAM_SET(nullptr, color, name, description), target(target), defaultValue(defaultValue)
    {
    }
    void Reset() override;
    void Adjust(int direction) override;
    void Draw(int rowY) override;
    void Write(FILE* file) override;
    void Read(FILE* file, bool all) override;

    uint8_t* target;
    bool defaultValue;
};

class INFO_PARAM_SET : public INT_PARAM_SET {
public:
    INFO_PARAM_SET(int32_t* target, const ParamRange* range, const CreditRow* titles, uint32_t color, const char* name,
                   const char* description)
        : INT_PARAM_SET(target, range, color, name, description), titles(titles)
    {
    }
    void Draw(int rowY) override;
    void Read(FILE* file, bool all) override;

    const CreditRow* titles;
};

// The stage row: the shipped choices (random, 0..3; the test set only from a file), then each
// installed stage of installedStages. With none installed it is exactly an INFO_PARAM_SET.
class STAGE_PARAM_SET : public INFO_PARAM_SET {
public:
    using INFO_PARAM_SET::INFO_PARAM_SET;
    void Adjust(int direction) override;
    void Draw(int rowY) override;
    const char* Describe() override;
};

// An installed stage as the stage row offers it; texts in Shift-JIS, as the fonts draw them.
struct InstalledStageChoice {
    std::string id;
    std::string folder;  // host path
    std::string title, author, description;
};
// Installed stages in the row's order (by title); set by the game from the stage catalogue.
extern std::vector<InstalledStageChoice> installedStages;
// The installed stage chosen in the row, or -1. While one is chosen stageChoice holds -2 (the test
// set) and the test stage is that stage's folder, so "config.dat" keeps its layout and meaning.
extern int32_t installedStageChoice;
// Chooses installed stage `index` (-1: none, the test stage back to "stage_edit").
void ChooseInstalledStage(int32_t index);

class RESET_PARAM_SET : public PARAM_SET {
public:
    RESET_PARAM_SET(uint32_t color, const char* name, const char* description)
        : PARAM_SET(nullptr, color, name, description)
    {
    }
    int IsReset() override { return 1; }
};

enum {
    SETTINGS_COUNT = 25,
    SETTINGS_FIRST_RULE = 6,  // entries 6..23 are the numeric rules
    SETTINGS_LAST_RULE = 23,
    SETTINGS_FILE_SIZE = 114,
    SETTINGS_FULL_SCREEN_OFFSET = 16,
    SETTINGS_CUSTOM_OFFSET = 17,
};

extern PARAM_SET* settingsTable[SETTINGS_COUNT];

// What entries 0..23 of settingsTable hold, in the order of "config.dat": the variable's name (the
// name the replay information, the rules files and the stage checker use), the variable (one of the
// three pointers), its range, default and meaning. The table's entries take their ranges and defaults from here.
struct SettingInfo {
    const char* name;
    int32_t* intValue;
    double* doubleValue;
    uint8_t* flagValue;
    ParamRange range;
    const char* meaning;  // the settings row and, for authors, what the value means, with units
};
enum { SETTINGS_VALUE_COUNT = SETTINGS_COUNT - 1 };  // all but the reset entry
extern const SettingInfo settingInfo[SETTINGS_VALUE_COUNT];

extern const CreditRow stageTitles[4];
extern const CreditRow imageSetTitles[10];
extern const CreditRow musicTitles[4];
extern const CreditRow bossMusicTitles[2];

// source -1: "config.dat" (all entries); -2: "stage_edit\config.dat"; 0..: "data\stage\stage%02d\config.dat"
// (the rules only). A missing file resets the entries instead.
void LoadSettings(int source);
// The reading half of LoadSettings: entries 0..23 from an open file (all, or skipping the options).
void ReadSettingsFile(FILE* file, bool all);
void ResetSettings(bool all);
void SaveSettings();
// Stores `fullScreen` in "config.dat" and changes nothing else there (all defaults but the general
// options when there is no whole file yet).
void SaveFullScreenSetting();
// The 114 bytes of "config.dat" for the values in force, and the values from such bytes: all 24
// (replays keep the settings of their game this way), or without `all` those a stage's file gives.
void WriteSettingsBytes(uint8_t bytes[SETTINGS_FILE_SIZE]);
void ReadSettingsBytes(const uint8_t bytes[SETTINGS_FILE_SIZE], bool all = true);
void DeleteSettings();
void DrawArrows(int leftX, int rightX, int rowY);
