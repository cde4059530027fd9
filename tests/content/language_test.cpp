/*
 * Checks how the game's language is chosen and how text is then translated. The choice is tested
 * with plain arguments, from locale strings and from the order of precedence, so the real
 * environment plays no part in those cases. UseLanguage and Tr are tested with a catalog file in a
 * scratch directory, once present and once missing. They share the language in use as global
 * state, which is why that fixture restores it.
 */
#include "content/Language.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(LanguageTest, LocaleChoosesJapaneseForJapaneseNoneAndTheCLocaleEnglishOtherwise)
{
    // A null stands for a variable that is not set, and an empty string counts the same: with
    // LC_ALL empty, the decision passes to LC_MESSAGES.
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        GameLanguage expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, LANGUAGE_JAPANESE},
        {"", "", "", LANGUAGE_JAPANESE},
        {nullptr, nullptr, "C", LANGUAGE_JAPANESE},
        {nullptr, nullptr, "C.UTF-8", LANGUAGE_JAPANESE},
        {nullptr, nullptr, "POSIX", LANGUAGE_JAPANESE},
        {nullptr, nullptr, "ja_JP.UTF-8", LANGUAGE_JAPANESE},
        {nullptr, nullptr, "ja", LANGUAGE_JAPANESE},
        {nullptr, nullptr, "en_US.UTF-8", LANGUAGE_ENGLISH},
        {nullptr, nullptr, "de_DE.UTF-8", LANGUAGE_ENGLISH},
        {nullptr, nullptr, "jam_JM", LANGUAGE_ENGLISH},  // Jamaican, not Japanese
        {nullptr, nullptr, "Cy_GB", LANGUAGE_ENGLISH},   // not the C locale
        // The first set variable decides, in the order LC_ALL, LC_MESSAGES, LANG.
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", LANGUAGE_ENGLISH},
        {"", "fr_FR.UTF-8", "ja_JP.UTF-8", LANGUAGE_ENGLISH},
        {"C", "fr_FR.UTF-8", "fr_FR.UTF-8", LANGUAGE_JAPANESE},
        {nullptr, "ja_JP.eucJP", "en_US.UTF-8", LANGUAGE_JAPANESE},
    };
    // Nulls are shown as a dash, since streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, LanguageFromLocale(c.lcAll, c.lcMessages, c.lang))
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
}

// The match is exact, so a different case or a longer locale name is refused with -1, as is a null
// pointer.
TEST(LanguageTest, NamesAreJaAndEnOnly)
{
    EXPECT_EQ(LANGUAGE_JAPANESE, LanguageFromName("ja"));
    EXPECT_EQ(LANGUAGE_ENGLISH, LanguageFromName("en"));
    for (const char* bad : {"", "EN", "english", "en_US", "jp"})
        EXPECT_EQ(-1, LanguageFromName(bad)) << bad;
    EXPECT_EQ(-1, LanguageFromName(nullptr));
}

TEST(LanguageTest, CommandLineBeatsTheOptionsFileWhichBeatsTheLocale)
{
    // The first two are int rather than GameLanguage because -1 means that no language was given
    // there.
    struct Case {
        int commandLine, optionsFile;
        GameLanguage locale, expected;
    } cases[] = {
        {-1, -1, LANGUAGE_ENGLISH, LANGUAGE_ENGLISH},
        {-1, -1, LANGUAGE_JAPANESE, LANGUAGE_JAPANESE},
        {-1, LANGUAGE_ENGLISH, LANGUAGE_JAPANESE, LANGUAGE_ENGLISH},
        {-1, LANGUAGE_JAPANESE, LANGUAGE_ENGLISH, LANGUAGE_JAPANESE},
        {LANGUAGE_JAPANESE, LANGUAGE_ENGLISH, LANGUAGE_ENGLISH, LANGUAGE_JAPANESE},
        {LANGUAGE_ENGLISH, LANGUAGE_JAPANESE, LANGUAGE_JAPANESE, LANGUAGE_ENGLISH},
        {LANGUAGE_ENGLISH, -1, LANGUAGE_JAPANESE, LANGUAGE_ENGLISH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StartLanguage(c.commandLine, c.optionsFile, c.locale))
            << c.commandLine << " " << c.optionsFile << " " << c.locale;
}

class LanguageUseTest : public testing::Test {
protected:
    // The language outlives a test, so it goes back to Japanese, the state in which Tr returns its
    // argument.
    void TearDown() override { UseLanguage(LANGUAGE_JAPANESE); }
    ScratchDirectory scratch;
};

TEST_F(LanguageUseTest, EnglishTranslatesThroughTheBuiltCatalogJapaneseKeepsTheVeryText)
{
    // Reads the catalog produced by the build, so this test also fails when that file is missing
    // or lacks these texts. Binary mode matters because a .mo file is not text.
    std::ifstream built(VELTORIX_EN_CATALOG, std::ios::binary);
    ASSERT_TRUE(built.good()) << VELTORIX_EN_CATALOG;
    scratch.Write("data\\locale\\en.mo", std::string(std::istreambuf_iterator<char>(built), {}));

    ASSERT_EQ(LANGUAGE_ENGLISH, UseLanguage(LANGUAGE_ENGLISH));
    EXPECT_STREQ("Start game", Tr("ゲームを始める"));
    EXPECT_STREQ("Your score: %d", Tr("あなたのスコア：%d"));
    // A text without an entry in the catalog comes back unchanged.
    EXPECT_STREQ("no such text", Tr("no such text"));

    ASSERT_EQ(LANGUAGE_JAPANESE, UseLanguage(LANGUAGE_JAPANESE));
    const char* text = "ゲームを始める";
    // EXPECT_EQ on two char pointers compares addresses, so Tr must return the same pointer and
    // not merely an equal text.
    EXPECT_EQ(text, Tr(text));
}

TEST_F(LanguageUseTest, EnglishWithoutItsCatalogStaysJapanese)
{
    // Capture starts before the call because the message naming the missing catalog is written
    // during it.
    testing::internal::CaptureStderr();
    // The return value is the language really in use, not the one asked for, so a caller can
    // notice the fallback.
    EXPECT_EQ(LANGUAGE_JAPANESE, UseLanguage(LANGUAGE_ENGLISH));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("data/locale/en.mo"));
    EXPECT_EQ(LANGUAGE_JAPANESE, CurrentLanguage());
    const char* text = "終わり";
    EXPECT_EQ(text, Tr(text));
}

}  // namespace
