/*
 * Exercises the settings globals, the table of entries that edits them and the config.dat they are
 * saved in. Each test starts from ResetSettings(true), changes globals or writes a file into the
 * scratch directory, calls LoadSettings, SaveSettings or an entry's Adjust, and looks at the
 * globals or the file again. The argument of LoadSettings picks the source: -1 is the player's own
 * file, 1 and 2 are numbered stages, and -2 is the stage_edit folder.
 */
#include "app/HJKFile.h"
#include "content/Settings.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, so a size check then fails with 0 instead of
// 114.
std::string ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies with memcpy because offsets such as 18 and 22 are not aligned for their types. The string
// must already reach sizeof(T) bytes past the offset; nothing here makes it grow.
template <typename T>
void Put(std::string& bytes, size_t offset, T value)
{
    memcpy(&bytes[offset], &value, sizeof value);
}

// Counterpart of Put. The caller names T, since it cannot be deduced from the arguments, and T
// must match the field at that offset.
template <typename T>
T Get(const std::string& bytes, size_t offset)
{
    T value;
    memcpy(&value, &bytes[offset], sizeof value);
    return value;
}

// The settings are globals that an earlier test in the same process may have changed, hence the
// reset before each test. The scratch member is built before SetUp runs and lives until the test
// is over.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override { ResetSettings(true); }
    ScratchDirectory scratch;
};

TEST_F(SettingsTest, WithoutAFileEveryEntryTakesItsDefault)
{
    // One choice and one rule are moved off their defaults, so the load itself has to bring them
    // back, not the reset in SetUp.
    stageChoice = 3;
    shipSpeed = 9.0;
    LoadSettings(-1);
    EXPECT_EQ(-1, stageChoice);
    EXPECT_EQ(-1, imageSetChoice);
    EXPECT_EQ(-1, musicChoice);
    EXPECT_EQ(-1, bossMusicChoice);
    EXPECT_EQ(1, fullScreen);
    EXPECT_EQ(0, customSettings);
    EXPECT_EQ(1, startPoint);
    EXPECT_DOUBLE_EQ(1.5, scrollSpeed);
    EXPECT_EQ(5, enemiesPerItem);
    EXPECT_DOUBLE_EQ(4.0, shipSpeed);
    EXPECT_DOUBLE_EQ(12.0, shotSpeed);
    EXPECT_EQ(10, shotInterval);
    EXPECT_EQ(100, bossLifeBase);
    EXPECT_DOUBLE_EQ(3.0, enemyShotSpeedBase);
    EXPECT_EQ(0, extraEnemies);
}

// The named table and the settings table are one: each entry edits the variable its record names,
// with the record's range, and a reset gives the record's default. The numeric rules are numbers.
TEST_F(SettingsTest, EveryEntryEditsTheVariableItsRecordNamesWithItsRangeAndDefault)
{
    for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i) {
        const SettingInfo& info = settingInfo[i];
        SCOPED_TRACE(info.name);
        PARAM_SET* entry = settingsTable[i];
        // The three comparisons add up to the number of targets a record names. A sum of 0 or 2
        // stops the test before a branch below could dereference a null target.
        ASSERT_EQ((info.intValue != nullptr) + (info.doubleValue != nullptr) + (info.flagValue != nullptr), 1);
        entry->Reset();
        // The cast gives null for another entry type, which selects the branch. A yes/no entry is
        // compared by target and default, and the continue skips the range check meant for the
        // numeric entries.
        if (auto* flag = dynamic_cast<BOOL_PARAM_SET*>(entry)) {
            EXPECT_EQ(flag->target, info.flagValue);
            EXPECT_EQ(*info.flagValue, info.range.defaultValue);
            continue;
        }
        EXPECT_EQ(entry->range, &info.range);
        if (auto* real = dynamic_cast<DOUBLE_PARAM_SET*>(entry)) {
            EXPECT_EQ(real->target, info.doubleValue);
            EXPECT_EQ(*info.doubleValue, info.range.defaultValue);
        } else {
            auto* number = dynamic_cast<INT_PARAM_SET*>(entry);
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->target, info.intValue);
            EXPECT_EQ(*info.intValue, info.range.defaultValue);
        }
        if (i >= SETTINGS_FIRST_RULE && i <= SETTINGS_LAST_RULE) {
            EXPECT_EQ(info.flagValue, nullptr);
        }
    }
    EXPECT_STREQ(settingInfo[SETTINGS_LAST_RULE].name, "extraEnemies");
}

TEST_F(SettingsTest, SteppingWrapsAtBothEnds)
{
    struct Case {
        int entry;
        int direction;
        double from;
        double expected;
    } cases[] = {
        {7, +1, 15.0, 0.1},                        // scrollSpeed
        {7, -1, 0.1, 15.0},  {19, -1, 10, 10000},  // bossLifeBase
        {19, +1, 10000, 10}, {0, -1, -1, 3},       // stageChoice: left from random wraps to the last stage
        {0, +1, 3, -1},      {15, +1, 23, 24},     // startPower
        {9, +1, 4.0, 4.5},                         // shipSpeed
    };
    // A step past one end of the range lands on the other end: scrollSpeed goes from 15.0 up to
    // 0.1, and stageChoice from -1 down to 3. Inside the range the entry's own step applies, 1 for
    // startPower and 0.5 for shipSpeed.
    for (const Case& c : cases) {
        PARAM_SET* entry = settingsTable[c.entry];
        if (auto* d = dynamic_cast<DOUBLE_PARAM_SET*>(entry)) {
            *d->target = c.from;
            entry->Adjust(c.direction);
            EXPECT_NEAR(c.expected, *d->target, 1e-9) << c.entry;
        } else {
            auto* i = dynamic_cast<INT_PARAM_SET*>(entry);
            ASSERT_NE(nullptr, i);
            *i->target = static_cast<int32_t>(c.from);
            entry->Adjust(c.direction);
            EXPECT_EQ(static_cast<int32_t>(c.expected), *i->target) << c.entry;
        }
    }
}

TEST_F(SettingsTest, YesNoEntriesToggleEitherWayAndOnlyTheResetEntryIsReset)
{
    // Entry 4 is fullScreen. A step of +1 turns 1 into 0 and a step of -1 turns 0 back into 1, so
    // the direction makes no difference.
    fullScreen = 1;
    settingsTable[4]->Adjust(+1);
    EXPECT_EQ(0, fullScreen);
    settingsTable[4]->Adjust(-1);
    EXPECT_EQ(1, fullScreen);
    for (int i = 0; i < SETTINGS_COUNT; ++i)
        EXPECT_EQ(i == 24 ? 1 : 0, settingsTable[i]->IsReset()) << i;
}

TEST_F(SettingsTest, SteppingAValueAtTheEdgeOfItsTypeWraps)
{
    // Adding to the largest int32_t in 32-bit signed arithmetic would overflow, which is undefined
    // in C++. The value must land on the far end of the range 0..16 instead: 0 going up, 16 going
    // down from the smallest int32_t.
    extraEnemies = std::numeric_limits<int32_t>::max();
    settingsTable[23]->Adjust(+1);
    EXPECT_EQ(0, extraEnemies);
    extraEnemies = std::numeric_limits<int32_t>::min();
    settingsTable[23]->Adjust(-1);
    EXPECT_EQ(16, extraEnemies);
}

TEST_F(SettingsTest, SavedFileIs114BytesInTableOrder)
{
    stageChoice = 2;
    fullScreen = 0;
    customSettings = 1;
    scrollSpeed = 2.5;
    shotInterval = 7;
    extraEnemies = 16;
    SaveSettings();
    std::string bytes = ReadBytes("config.dat");
    // The fields lie back to back without padding: four choices of 4 bytes from 0, two flag bytes
    // at 16 and 17, then the rules from 18. So startPoint takes bytes 18 to 21 and the double
    // scrollSpeed starts at 22.
    ASSERT_EQ(114u, bytes.size());
    EXPECT_EQ(2, Get<int32_t>(bytes, 0));
    EXPECT_EQ(-1, Get<int32_t>(bytes, 12));
    EXPECT_EQ(0, bytes[16]);
    EXPECT_EQ(1, bytes[17]);
    EXPECT_EQ(1, Get<int32_t>(bytes, 18));
    EXPECT_DOUBLE_EQ(2.5, Get<double>(bytes, 22));
    EXPECT_EQ(7, Get<int32_t>(bytes, 50));
    // Offset 90 is enemySpeedBase, which was not set above and so is saved with its default.
    EXPECT_DOUBLE_EQ(2.0, Get<double>(bytes, 90));
    EXPECT_EQ(16, Get<int32_t>(bytes, 110));

    ResetSettings(true);
    LoadSettings(-1);
    EXPECT_EQ(2, stageChoice);
    EXPECT_EQ(0, fullScreen);
    EXPECT_DOUBLE_EQ(2.5, scrollSpeed);
    EXPECT_EQ(16, extraEnemies);
}

// An installed game keeps the player's settings in their config folder; the working directory
// stays untouched.
TEST_F(SettingsTest, ThePlayersFileLivesInTheConfigFolder)
{
    HJKFolders folders;
    folders.config = scratch.Path() + "/config";
    ASSERT_EQ(0, mkdir(folders.config.c_str(), 0700));
    // The folder is created first, and a failed mkdir ends the test before the process-wide
    // folders are changed.
    HJKSetFolders(folders);
    stageChoice = 3;
    SaveSettings();
    EXPECT_EQ(114u, ReadBytes((folders.config + "/config.dat").c_str()).size());
    EXPECT_NE(0, access("config.dat", F_OK));
    stageChoice = 0;
    LoadSettings(-1);
    EXPECT_EQ(3, stageChoice);
    // The folders outlive the test, so they are set back before the scratch directory they point
    // into goes away.
    HJKSetFolders(HJKFolders());
}

TEST_F(SettingsTest, StageRulesReplaceOnlyTheRuleEntries)
{
    std::string bytes(114, '\0');
    Put<int32_t>(bytes, 0, 3);    // stageChoice: must be skipped
    bytes[16] = 0;                // fullScreen: must be skipped
    bytes[17] = 1;                // customSettings: must be skipped
    Put<int32_t>(bytes, 18, 2);   // startPoint
    Put<double>(bytes, 34, 7.5);  // shipSpeed
    Put<int32_t>(bytes, 110, 4);  // extraEnemies
    scratch.Write("data\\stage\\stage01\\config.dat", bytes);
    scratch.Write("stage_edit\\config.dat", bytes);

    // Source 1 reads data\stage\stage01 and -2 reads stage_edit. Both hold the same bytes, so the
    // expectations are the same.
    for (int source : {1, -2}) {
        ResetSettings(true);
        stageChoice = -1;
        LoadSettings(source);
        EXPECT_EQ(-1, stageChoice) << source;
        EXPECT_EQ(1, fullScreen) << source;
        EXPECT_EQ(0, customSettings) << source;
        EXPECT_EQ(2, startPoint) << source;
        EXPECT_DOUBLE_EQ(7.5, shipSpeed) << source;
        EXPECT_EQ(4, extraEnemies) << source;
    }

    // A stage without its own rules brings the rule defaults back, choices untouched.
    shipSpeed = 1.0;
    stageChoice = 2;
    LoadSettings(2);
    EXPECT_DOUBLE_EQ(4.0, shipSpeed);
    EXPECT_EQ(2, stageChoice);
}

TEST_F(SettingsTest, ShortFileLeavesTheUnreadFieldsAsTheyWere)
{
    // Room for all of startPoint, of which the file gets the first two bytes.
    std::string bytes(22, '\0');
    Put<int32_t>(bytes, 0, -2);
    bytes[16] = 0;
    bytes[17] = 1;
    Put<int32_t>(bytes, 18, 3);  // only two bytes of startPoint are there
    // The cut after 20 bytes leaves 03 00 of startPoint. Storing those two bytes over the old 1
    // would give 3, so the 1 expected below shows that a partial field is dropped whole.
    scratch.Write("config.dat", bytes.substr(0, 20));
    startPoint = 1;
    shipSpeed = 6.0;
    LoadSettings(-1);
    EXPECT_EQ(-2, stageChoice);
    EXPECT_EQ(1, customSettings);
    EXPECT_EQ(1, startPoint);
    EXPECT_DOUBLE_EQ(6.0, shipSpeed);
}

TEST_F(SettingsTest, HostileValuesStayHarmless)
{
    // Four FF bytes read as -1 in an int32_t and eight as a NaN in a double, so the fields not
    // overwritten below carry odd values too.
    std::string bytes(114, '\xFF');
    Put<double>(bytes, 22, std::numeric_limits<double>::quiet_NaN());  // scrollSpeed
    Put<double>(bytes, 34, std::numeric_limits<double>::infinity());   // shipSpeed
    Put<int32_t>(bytes, 50, 0);                                        // shotInterval
    Put<double>(bytes, 90, 5.5);                                       // enemySpeedBase: in range
    scratch.Write("config.dat", bytes);
    LoadSettings(-1);
    // Non-finite numbers fall back to the defaults; everything else is kept as read.
    EXPECT_DOUBLE_EQ(1.5, scrollSpeed);
    EXPECT_DOUBLE_EQ(4.0, shipSpeed);
    EXPECT_EQ(0, shotInterval);
    EXPECT_DOUBLE_EQ(5.5, enemySpeedBase);
    EXPECT_EQ(-1, stageChoice);
    // Steps the entries from whatever the file left in them, such as a shotInterval of 0. No
    // stepped value is checked, only that the calls return and that the settings still save at
    // full size.
    for (PARAM_SET* entry : settingsTable) {
        entry->Adjust(+1);
        entry->Adjust(-1);
    }
    SaveSettings();
    EXPECT_EQ(114u, ReadBytes("config.dat").size());
}

}  // namespace
