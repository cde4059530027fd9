/*
 * Checks the text form of the rules against the binary settings record. Text read from a memory
 * stream becomes a RulesValues, RulesToBytes turns that into SETTINGS_FILE_SIZE bytes, and
 * ReadSettingsBytes stores those in the settings globals; the reverse path goes from bytes to
 * values to text and back. The other tests look at the messages that a refused text yields and at
 * the printed rule list.
 */
#include "content/RulesText.h"
#include "content/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads `text` as a rules file named "rules.txt"; the messages go to *messages.
int Read(const std::string& text, RulesValues* values, std::string* messages)
{
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream makes buffer and size valid on a flush or close, so errors is closed before
    // the string is built. The buffer then belongs to the caller, who frees it.
    FILE* errors = open_memstream(&buffer, &size);
    int status = ReadRulesText(in, "rules.txt", errors, values);
    fclose(in);
    fclose(errors);
    *messages = std::string(buffer, size);
    free(buffer);
    return status;
}

std::string Written(const RulesValues& values)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_EQ(0, WriteRulesText(out, values));
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(RulesTextTest, WrittenBytesAreWhatTheGameReads)
{
    RulesValues values;
    std::string messages;
    // The text sets five rules and leaves the rest out. The comment line, the blank line and the
    // trailing comment must pass without making the read fail.
    ASSERT_EQ(0, Read("# a comment line\nscrollSpeed 1.8\n\nspareLives 7   # trailing comment\n"
                      "shipSpeed -4.5\nbossLifeBase 250\nextraEnemies 16\n",
                      &values, &messages))
        << messages;
    uint8_t bytes[SETTINGS_FILE_SIZE];
    RulesToBytes(values, bytes);
    ResetSettings(true);
    // Moved off its default, so the 1 expected below can only come from the bytes.
    fullScreen = 0;
    ReadSettingsBytes(bytes);
    EXPECT_DOUBLE_EQ(1.8, scrollSpeed);
    EXPECT_EQ(7, spareLives);
    EXPECT_DOUBLE_EQ(-4.5, shipSpeed);
    EXPECT_EQ(250, bossLifeBase);
    EXPECT_EQ(16, extraEnemies);
    // Unnamed rules and the options are at their defaults.
    EXPECT_EQ(10, shotInterval);
    EXPECT_DOUBLE_EQ(3.0, enemyShotSpeedBase);
    EXPECT_EQ(-1, stageChoice);
    EXPECT_EQ(1, fullScreen);
}

TEST(RulesTextTest, BytesPrintedAsTextReadBackToTheSameBytes)
{
    RulesValues values;
    DefaultRulesValues(&values);
    // The sum is 0.30000000000000004, the double next above the one nearest to 0.3. A printout
    // shortened to 0.3 would read back as different bytes.
    values.value[FindRule("scrollSpeed")] = 0.1 + 0.2;  // a double that needs all its digits
    values.value[FindRule("homingStrength")] = -100.0;
    values.value[FindRule("enemyShotIntervalBase")] = 1;
    uint8_t bytes[SETTINGS_FILE_SIZE];
    RulesToBytes(values, bytes);

    RulesValues printed;
    RulesFromBytes(bytes, &printed);
    std::string text = Written(printed);
    // A whole number in a double rule is printed with a decimal, so -100 appears as -100.0.
    EXPECT_NE(std::string::npos, text.find("homingStrength -100.0\n")) << text;
    RulesValues read;
    std::string messages;
    ASSERT_EQ(0, Read(text, &read, &messages)) << messages;
    uint8_t again[SETTINGS_FILE_SIZE];
    RulesToBytes(read, again);
    EXPECT_EQ(0, memcmp(bytes, again, sizeof bytes));
}

TEST(RulesTextTest, AValueOutsideItsRangeIsPrintedWithTheRange)
{
    RulesValues values;
    DefaultRulesValues(&values);
    // Reading the text "scrollSpeed 99" is refused, so the value is put straight into the array.
    // The writer prints it all the same and adds the range after a #.
    values.value[FindRule("scrollSpeed")] = 99;
    EXPECT_NE(std::string::npos, Written(values).find("scrollSpeed 99.0  # outside its range 0.1..15.0\n"));
}

TEST(RulesTextTest, MistakesAreNamedWithWhatWasMeant)
{
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        // Names an author guesses from the settings screen find their rule through its row.
        {"itemRate 3", "unknown rule 'itemRate' (nearest: enemiesPerItem,"},
        {"homing 2", "unknown rule 'homing' (nearest: homingStrength,"},
        {"enemyLife 5", "unknown rule 'enemyLife' (nearest: enemyLifeBase,"},
        {"bossLife 40", "unknown rule 'bossLife' (nearest: bossLifeBase,"},
        {"scrolSpeed 2", "unknown rule 'scrolSpeed' (nearest: scrollSpeed,"},
        {"startSection 2", "unknown rule 'startSection' (nearest: start"},
        {"scrollSpeed 99", "scrollSpeed 99 is outside its range 0.1..15.0 (default 1.5)"},
        {"bossLifeBase 5", "bossLifeBase 5 is outside its range 10..10000 (default 100)"},
        {"extraEnemies 1e9", "extraEnemies 1e9 is outside its range 0..16 (default 0)"},
        {"spareLives 2.5", "spareLives takes a whole number, not 2.5"},
        {"shotSpeed 50abc", "shotSpeed: '50abc' is not a number"},
        {"shotSpeed nan", "shotSpeed: 'nan' is not a number"},
        {"scrollSpeed", "expected 'scrollSpeed <number>', one number after the name"},
        {"scrollSpeed 1 2", "expected 'scrollSpeed <number>', one number after the name"},
        {"stageChoice 1", "'stageChoice' is a player's option, not a rule: a stage cannot set it"},
        {"spareLives 1\nspareLives 2", "rules.txt:3: spareLives is already set on line 2"},
    };
    for (const Case& c : cases) {
        RulesValues values;
        std::string messages;
        EXPECT_EQ(-1, Read(std::string("# first line\n") + c.line + "\n", &values, &messages)) << c.line;
        EXPECT_EQ(0u, messages.find("rules.txt:")) << messages;
        EXPECT_NE(std::string::npos, messages.find(c.message)) << c.line << "\n" << messages;
    }
}

TEST(RulesTextTest, EveryMistakeOfAFileIsReported)
{
    RulesValues values;
    std::string messages;
    EXPECT_EQ(-1, Read("itemRate 3\nscrollSpeed 2\nscrollSpeed 99\n", &values, &messages));
    EXPECT_EQ(0u, messages.find("rules.txt:1: unknown rule 'itemRate'")) << messages;
    EXPECT_NE(std::string::npos, messages.find("\nrules.txt:3: scrollSpeed 99 is outside")) << messages;
}

TEST(RulesTextTest, TheListHasEveryRuleWithRangeDefaultAndMeaning)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    WriteRuleList(out);
    fclose(out);
    std::string list(buffer, size);
    free(buffer);
    // The line feed before the name and the space after it make a name count only as a whole word
    // at the start of a line, not inside a longer name or a description.
    for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i)
        EXPECT_NE(std::string::npos, list.find(std::string("\n") + settingInfo[i].name + " ")) << settingInfo[i].name;
    EXPECT_EQ(std::string::npos, list.find("stageChoice"));
    EXPECT_NE(std::string::npos,
              list.find("scrollSpeed            0.1..15.0      1.5      Scroll speed: pixels the map scrolls a frame"))
        << list;
}

}  // namespace
