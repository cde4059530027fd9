// The game's language: chosen at start from the command line, the options file or the locale (and
// again when the player picks one in the options), and the look-up of every drawn text in the
// catalog of that language. Japanese needs no catalog: the sources' own texts are drawn as they are.
#include "content/Language.h"

#include "app/HJKCatalog.h"
#include "content/GameLog.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kEnglishCatalog = "data\\locale\\en.mo";

GameLanguage currentLanguage = LANGUAGE_JAPANESE;
HJKCatalog catalog;

bool Set(const char* value)
{
    return value && value[0] != '\0';
}

// "C", "POSIX" and their variants with a codeset or modifier ("C.UTF-8").
bool IsPlainLocale(const char* locale)
{
    size_t name = strcspn(locale, ".@");
    return (name == 1 && locale[0] == 'C') || (name == 5 && strncmp(locale, "POSIX", 5) == 0);
}

}  // namespace

GameLanguage LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* locale = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : Set(lang) ? lang : nullptr;
    if (!locale || IsPlainLocale(locale))
        return LANGUAGE_JAPANESE;
    bool japanese = strncmp(locale, "ja", 2) == 0 && strchr("_.@", locale[2]) != nullptr;
    return japanese ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH;
}

int LanguageFromName(const char* name)
{
    if (name && strcmp(name, "ja") == 0)
        return LANGUAGE_JAPANESE;
    if (name && strcmp(name, "en") == 0)
        return LANGUAGE_ENGLISH;
    return -1;
}

GameLanguage StartLanguage(int commandLine, int optionsFile, GameLanguage locale)
{
    int chosen = commandLine >= 0 ? commandLine : optionsFile >= 0 ? optionsFile : locale;
    return static_cast<GameLanguage>(chosen);
}

GameLanguage UseLanguage(GameLanguage language)
{
    currentLanguage = LANGUAGE_JAPANESE;
    catalog = HJKCatalog();
    if (language == LANGUAGE_ENGLISH) {
        if (catalog.Load(kEnglishCatalog) == 0 && catalog.Size() > 0)
            currentLanguage = LANGUAGE_ENGLISH;
        else
            GameLog(HJK_LOG_ERROR, "Language", "the English texts (%s) cannot be read; the game stays in Japanese",
                    "data/locale/en.mo");
    }
    return currentLanguage;
}

GameLanguage CurrentLanguage()
{
    return currentLanguage;
}

const char* Tr(const char* text)
{
    if (currentLanguage == LANGUAGE_JAPANESE)
        return text;
    const char* translation = catalog.Find(text);
    return translation ? translation : text;
}
