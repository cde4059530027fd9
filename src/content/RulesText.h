#pragma once

#include "content/Settings.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The rules' text form, what authors write instead of the 114 bytes of "config.dat": one rule a
// line, by its variable name in settingInfo ("scrollSpeed 1.8"); '#' starts a comment. Rules the
// text does not name keep their defaults, and so do the options (the first six values), which a
// stage's rules never set. The stage compiler's `rules` command reads and writes it.

// The values of a rules file, in settingInfo's order.
struct RulesValues {
    double value[SETTINGS_VALUE_COUNT];
};

// Every value at its default.
void DefaultRulesValues(RulesValues* values);

// Reads the text form from `in` into `values` (defaults first). Every mistake goes to `errors` as
// "<path>:<line>: message": an unknown name (with the nearest rules), a value that is no number, not
// whole for a whole-number rule, outside the rule's range (with the range), or a rule given twice.
// 0 when there was none, else -1.
int ReadRulesText(FILE* in, const char* path, FILE* errors, RulesValues* values);

// Writes every rule as a line of the text form, in settingInfo's order; a value outside its range
// gets a comment saying so. 0, or -1 when writing fails.
int WriteRulesText(FILE* out, const RulesValues& values);

// The 114 bytes of "config.dat" for `values`, and back (values kept exactly as stored).
void RulesToBytes(const RulesValues& values, uint8_t bytes[SETTINGS_FILE_SIZE]);
void RulesFromBytes(const uint8_t bytes[SETTINGS_FILE_SIZE], RulesValues* values);

// The entry of settingInfo for a rule name (SETTINGS_FIRST_RULE..SETTINGS_LAST_RULE), or -1.
int FindRule(const char* name);

// Up to three rule names nearest to `word`, ", "-separated, nearest first: close in spelling to the
// rule's name or to its settings row ("itemRate" finds enemiesPerItem through "Item rate").
std::string NearestRules(const char* word);

// One line per rule: name, range, default and meaning (the `rules --list` table).
void WriteRuleList(FILE* out);
