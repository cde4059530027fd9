/*
 * Checks how a difficulty preset changes the rules held in global settings, first directly through
 * ApplyDifficulty and then through LoadStage. The presets work on whatever values are in force, so
 * the tests reset the settings before laying one on. The stage tests also follow the adjusted
 * rules into the settings bytes a replay records. The menu row is tested apart from this, since it
 * only changes the chosen preset.
 */
#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "fakes/FakeSound.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The rules a preset touches, as the game reads them after the preset is laid on.
struct Rules {
    int32_t lives, bombs, power, enemyLife, bossLife;
    double enemySpeed, bulletSpeed;
    int32_t bulletInterval, extra;
};

// The list fills Rules by position, so its order must match the order of the fields there.
Rules RulesInForce()
{
    return {spareLives,   startBombs,     startPower,         enemyLifeBase,
            bossLifeBase, enemySpeedBase, enemyShotSpeedBase, enemyShotIntervalBase,
            extraEnemies};
}

void ExpectRules(const Rules& want, const std::string& what)
{
    Rules got = RulesInForce();
    EXPECT_EQ(want.lives, got.lives) << what;
    EXPECT_EQ(want.bombs, got.bombs) << what;
    EXPECT_EQ(want.power, got.power) << what;
    EXPECT_EQ(want.enemyLife, got.enemyLife) << what;
    EXPECT_EQ(want.bossLife, got.bossLife) << what;
    EXPECT_DOUBLE_EQ(want.enemySpeed, got.enemySpeed) << what;
    EXPECT_DOUBLE_EQ(want.bulletSpeed, got.bulletSpeed) << what;
    EXPECT_EQ(want.bulletInterval, got.bulletInterval) << what;
    EXPECT_EQ(want.extra, got.extra) << what;
}

struct PresetCase {
    int preset;
    Rules expected;  // from the default rules: 2 ships, 2 bombs, power 0, life 10 / 100, 2.0, 3.0, 10, 0
};

TEST(DifficultyTest, EachPresetAdjustsTheDefaultRules)
{
    const PresetCase cases[] = {
        {DIFFICULTY_EASY, {4, 3, 4, 8, 75, 2.0, 2.3, 15, 0}},
        {DIFFICULTY_NORMAL, {2, 2, 0, 10, 100, 2.0, 3.0, 10, 0}},
        {DIFFICULTY_HARD, {1, 1, 0, 13, 125, 2.2, 3.8, 8, 1}},
        {DIFFICULTY_EXTRA, {0, 0, 0, 15, 150, 2.5, 4.5, 5, 2}},
    };
    for (const PresetCase& c : cases) {
        // Presets adjust the current values rather than set fixed ones. Without this reset the
        // second case would start from the 4 ships left by the easy preset instead of the default
        // 2.
        ResetSettings(true);
        // The return value tells whether a preset was laid on; normal changes nothing and gives
        // false.
        EXPECT_EQ(c.preset != DIFFICULTY_NORMAL, ApplyDifficulty(c.preset)) << c.preset;
        ExpectRules(c.expected, difficultyPresets[c.preset].fileName);
        EXPECT_EQ(0, customSettings) << "the player's own switch is left alone";
    }
}

// Starts from values at or near their limits, so that the adjustment would leave the range. The
// extra preset turns a bullet speed of 3.0 into 4.5, and the same factor would take -15.0 to
// -22.5, but the result stops at -16.0. Boss life and enemy speed keep their defaults here and
// change as usual.
TEST(DifficultyTest, AdjustedRulesStayInsideTheirRanges)
{
    ResetSettings(true);
    spareLives = 0;
    startBombs = 1;
    startPower = 23;
    enemyLifeBase = 1000;
    enemyShotSpeedBase = -15.0;
    enemyShotIntervalBase = 1;
    extraEnemies = 16;
    ApplyDifficulty(DIFFICULTY_EXTRA);
    ExpectRules({0, 0, 23, 1000, 150, 2.5, -16.0, 1, 16}, "extra at the edges");
    ResetSettings(true);
    // Easy adds 4 power and 2 ships to the defaults, which from 23 and 99 would give 27 and 101;
    // the expected limits are 24 and 100.
    startPower = 23;
    spareLives = 99;
    ApplyDifficulty(DIFFICULTY_EASY);
    EXPECT_EQ(24, startPower);
    EXPECT_EQ(100, spareLives);
    EXPECT_FALSE(ApplyDifficulty(-1));
    EXPECT_FALSE(ApplyDifficulty(DIFFICULTY_COUNT));
}

TEST(DifficultyTest, FileNamesRoundTripAndUnknownWordsAreRefused)
{
    for (int p = 0; p < DIFFICULTY_COUNT; ++p)
        EXPECT_EQ(p, DifficultyFromFileName(DifficultyFileName(p)));
    EXPECT_EQ(-1, DifficultyFromFileName("nightmare"));
    // An index outside the table falls back to the name of the normal preset, while an unknown
    // word gives -1.
    EXPECT_STREQ("normal", DifficultyFileName(17));
}

// Four steps to the right come back to normal, wrapping from extra to easy on the way; one step
// left from normal is easy.
TEST(DifficultyTest, RowStepsThroughThePresetsAndWrapsAndWritesNothing)
{
    difficulty = DIFFICULTY_NORMAL;
    const int right[] = {DIFFICULTY_HARD, DIFFICULTY_EXTRA, DIFFICULTY_EASY, DIFFICULTY_NORMAL};
    for (int want : right) {
        difficultyRow.Adjust(+1);
        EXPECT_EQ(want, difficulty);
    }
    difficultyRow.Adjust(-1);
    EXPECT_EQ(DIFFICULTY_EASY, difficulty);
    difficultyRow.Reset();
    EXPECT_EQ(DIFFICULTY_NORMAL, difficulty);
    // IsReset answers 0 even directly after Reset has restored the default.
    EXPECT_EQ(0, difficultyRow.IsReset());
}

// Installs the recording modules for code that reaches them through global pointers. TearDown
// clears those pointers before the members they point to are destroyed, and puts the global preset
// back to normal for the next test.
class DifficultyStageTest : public testing::Test {
protected:
    void SetUp() override
    {
        drawModule = &draw;
        soundModule = &sound;
        ResetSettings(true);
    }
    void TearDown() override
    {
        difficultyInPlay = DIFFICULTY_NORMAL;
        drawModule = nullptr;
        soundModule = nullptr;
    }
    ScratchDirectory scratch;
    RecordingDraw draw;
    FakeSound sound;
};

TEST_F(DifficultyStageTest, PresetIsLaidOnTheStagesOwnRulesAndMakesThemCustom)
{
    // The stage's own rules: 5 ships, enemy life 40 (the rest defaults).
    ResetSettings(false);
    spareLives = 5;
    enemyLifeBase = 40;
    uint8_t bytes[SETTINGS_FILE_SIZE];
    WriteSettingsBytes(bytes);
    // The length is passed because the settings bytes may contain zeros, at which a plain C string
    // would end.
    scratch.Write("data\\stage\\stage02\\config.dat", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    // Back to the defaults, so the 5 ships and enemy life 40 can only come from the stage's file.
    ResetSettings(true);

    difficultyInPlay = DIFFICULTY_HARD;
    LoadStage(2);
    // Hard takes one ship from the stage's 5 and raises enemy life by a quarter, 40 to 50. From
    // the default rules the same preset gives 1 and 13.
    EXPECT_EQ(4, spareLives);
    EXPECT_EQ(50, enemyLifeBase);
    EXPECT_TRUE(difficultyInForce);
    EXPECT_TRUE(CustomRulesInPlay());
    uint8_t recorded[SETTINGS_FILE_SIZE];
    WriteSettingsBytes(recorded);
    MarkCustomRules(recorded);
    EXPECT_EQ(1, recorded[SETTINGS_CUSTOM_OFFSET]) << "a replay holds the adjusted rules as custom rules";

    // A second game on the stage starts again from its own rules, not from the adjusted ones.
    LoadStage(2);
    // Had the adjustments piled up, a second load would give 3.
    EXPECT_EQ(4, spareLives);

    difficultyInPlay = DIFFICULTY_NORMAL;
    LoadStage(2);
    EXPECT_EQ(5, spareLives);
    EXPECT_FALSE(CustomRulesInPlay());
    WriteSettingsBytes(recorded);
    MarkCustomRules(recorded);
    EXPECT_EQ(0, recorded[SETTINGS_CUSTOM_OFFSET]);
}

TEST_F(DifficultyStageTest, PlayersOwnCustomRulesAreNotAdjusted)
{
    // The player's switch takes precedence over the preset: the 7 ships stay and difficultyInForce
    // is false, yet CustomRulesInPlay is still true because of the switch itself.
    customSettings = 1;
    spareLives = 7;
    difficultyInPlay = DIFFICULTY_EXTRA;
    LoadStage(1);
    EXPECT_EQ(7, spareLives);
    EXPECT_FALSE(difficultyInForce);
    EXPECT_TRUE(CustomRulesInPlay());
}

}  // namespace
