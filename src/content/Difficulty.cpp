// Difficulty presets: the adjustments each one lays on a stage's rules, and the settings row that
// chooses one.
#include "content/Difficulty.h"

#include "content/Game.h"
#include "content/Language.h"

#include <cmath>
#include <cstring>

// Easy: two more ships, one more bomb, a little power, softer and slower bullets.
// Hard: one ship and one bomb less, tougher enemies, faster and denser bullets, an extra enemy.
// Extra: two ships and two bombs less, much tougher and faster enemies, two extra enemies.
const DifficultyAdjustment difficultyPresets[DIFFICULTY_COUNT] = {
    {N_("かんたん"), "easy", +2, +1, +4, 0.75, 1.0, 0.75, 1.5, 0},
    {N_("ふつう"), "normal", 0, 0, 0, 1.0, 1.0, 1.0, 1.0, 0},
    {N_("むずかしい"), "hard", -1, -1, 0, 1.25, 1.1, 1.25, 0.75, +1},
    {N_("エキストラ"), "extra", -2, -2, 0, 1.5, 1.25, 1.5, 0.5, +2},
};

int32_t difficulty = DIFFICULTY_NORMAL;
int32_t difficultyInPlay = DIFFICULTY_NORMAL;
bool difficultyInForce = false;

namespace {

// Entries of settingInfo, for the ranges the adjusted rules stay in.
enum {
    INFO_SPARE_LIVES = 14,
    INFO_START_POWER = 15,
    INFO_START_BOMBS = 16,
    INFO_ENEMY_LIFE = 18,
    INFO_BOSS_LIFE = 19,
    INFO_ENEMY_SPEED = 20,
    INFO_BULLET_SPEED = 21,
    INFO_BULLET_INTERVAL = 22,
    INFO_EXTRA_ENEMIES = 23,
};

double Clamp(int entry, double value)
{
    const ParamRange& range = settingInfo[entry].range;
    return value < range.min ? range.min : value > range.max ? range.max : value;
}

void AddCount(int entry, int32_t add)
{
    int32_t* value = settingInfo[entry].intValue;
    *value = static_cast<int32_t>(Clamp(entry, static_cast<double>(*value) + add));
}

void ScaleInt(int entry, double factor)
{
    int32_t* value = settingInfo[entry].intValue;
    *value = static_cast<int32_t>(std::lround(Clamp(entry, *value * factor)));
}

void ScaleDouble(int entry, double factor)
{
    double* value = settingInfo[entry].doubleValue;
    // Kept to the row's tenths, as the settings screen steps it.
    *value = Clamp(entry, std::round(*value * factor * 10.0) / 10.0);
}

bool IsPreset(int preset)
{
    return preset >= 0 && preset < DIFFICULTY_COUNT;
}

}  // namespace

const char* DifficultyFileName(int preset)
{
    return difficultyPresets[IsPreset(preset) ? preset : DIFFICULTY_NORMAL].fileName;
}

int DifficultyFromFileName(const char* word)
{
    for (int p = 0; p < DIFFICULTY_COUNT; ++p) {
        if (strcmp(word, difficultyPresets[p].fileName) == 0)
            return p;
    }
    return -1;
}

bool ApplyDifficulty(int preset)
{
    if (!IsPreset(preset) || preset == DIFFICULTY_NORMAL)
        return false;
    const DifficultyAdjustment& a = difficultyPresets[preset];
    AddCount(INFO_SPARE_LIVES, a.spareLives);
    AddCount(INFO_START_BOMBS, a.startBombs);
    AddCount(INFO_START_POWER, a.startPower);
    AddCount(INFO_EXTRA_ENEMIES, a.extraEnemies);
    ScaleInt(INFO_ENEMY_LIFE, a.enemyLife);
    ScaleInt(INFO_BOSS_LIFE, a.enemyLife);
    ScaleInt(INFO_BULLET_INTERVAL, a.bulletInterval);
    ScaleDouble(INFO_ENEMY_SPEED, a.enemySpeed);
    ScaleDouble(INFO_BULLET_SPEED, a.bulletSpeed);
    return true;
}

bool CustomRulesInPlay()
{
    return customSettings != 0 || difficultyInForce;
}

void MarkCustomRules(uint8_t settings[SETTINGS_FILE_SIZE])
{
    if (difficultyInForce)
        settings[SETTINGS_CUSTOM_OFFSET] = 1;
}

DIFFICULTY_PARAM_SET::DIFFICULTY_PARAM_SET()
    : PARAM_SET(nullptr, 0xFFFFFFBB, N_("難易度"), N_("ステージのルールをやさしく、または難しくします。"))
{
}

void DIFFICULTY_PARAM_SET::Reset()
{
    difficulty = DIFFICULTY_NORMAL;
}

void DIFFICULTY_PARAM_SET::Adjust(int direction)
{
    int preset = IsPreset(difficulty) ? difficulty : DIFFICULTY_NORMAL;
    difficulty = (preset + direction + DIFFICULTY_COUNT) % DIFFICULTY_COUNT;
}

void DIFFICULTY_PARAM_SET::Draw(int rowY)
{
    DrawArrows(360, 540, rowY);
    int preset = IsPreset(difficulty) ? difficulty : DIFFICULTY_NORMAL;
    drawModule->Font->Print(FONT_MENU, 390, rowY + 50, "%s", Tr(difficultyPresets[preset].name));
}

DIFFICULTY_PARAM_SET difficultyRow;
