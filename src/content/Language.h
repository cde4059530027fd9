#pragma once

// The language the game speaks: its own Japanese texts, or English from the catalog
// "data\locale\en.mo" (built from po/en.po, whose originals are the Japanese texts of the sources).
enum GameLanguage { LANGUAGE_JAPANESE = 0, LANGUAGE_ENGLISH = 1 };

// The language of the environment, from the first set one of LC_ALL, LC_MESSAGES and LANG (each may be
// null): Japanese for a Japanese locale, for none and for C or POSIX; English for any other.
GameLanguage LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
// "ja" or "en" (as on the command line and in the options file); -1 for anything else.
int LanguageFromName(const char* name);
// The language of a start: the command line's, else the options file's (each -1 when not chosen
// there), else the locale's.
GameLanguage StartLanguage(int commandLine, int optionsFile, GameLanguage locale);

// Chosen at start, and again when the player picks a language in the options. English loads the
// catalog; when it cannot be read the game says so and stays Japanese. Returns the language in use.
GameLanguage UseLanguage(GameLanguage language);
GameLanguage CurrentLanguage();

// text (a Japanese text of the sources) in the language in use; the text itself when it has no
// translation. Allocates nothing, so scenes call it where they draw.
const char* Tr(const char* text);

// Marks a text in a table for the catalog; the table's user translates it with Tr where it is drawn.
#define N_(text) text
