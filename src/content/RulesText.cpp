// The rules' text form and its bytes (RulesText.h), with the messages an author needs to mend a
// rules file: which name is unknown and what was meant, and what range a value must keep to.

#include "content/RulesText.h"

#include "content/KeyValueFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// LINE_SIZE counts the newline and the closing zero, so a line may hold 1022 characters of its
// own.
enum { LINE_SIZE = 1024, NEAREST_COUNT = 3 };

// A rule without a double variable is stored as an int32 or a one-byte flag, so a fraction would
// be lost on the way to the bytes; CheckRuleLine refuses one for this reason.
bool IsWhole(int entry)
{
    return settingInfo[entry].doubleValue == nullptr;
}

// A name folded for comparing: lower case, blanks dropped ("Item rate" and "itemRate" match).
std::string Folded(const char* text, size_t length)
{
    std::string folded;
    // The casts to unsigned char are needed: isspace and tolower are undefined for negative
    // values, which bytes of Japanese text give where char is signed.
    for (size_t i = 0; i < length; ++i)
        if (!isspace(static_cast<unsigned char>(text[i])))
            folded += static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
    return folded;
}

// The fewest insertions, deletions and replacements of one character that turn `a` into `b`:
// "scrolspeed" and "scrollspeed" are 1 apart. One row of the usual table is enough, since each
// cell needs only its left, upper and diagonal neighbours.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the value for the shorter prefix of `a`. It is saved before being
            // overwritten because the next column needs it as its diagonal.
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// How far `word` is from rule `entry`: the nearer of its name and its settings row (the meaning's
// text before the first colon).
size_t RuleDistance(const std::string& word, int entry)
{
    const SettingInfo& info = settingInfo[entry];
    std::string name = Folded(info.name, strlen(info.name));
    const char* colon = strchr(info.meaning, ':');
    std::string row = Folded(info.meaning, colon ? static_cast<size_t>(colon - info.meaning) : 0);
    // A meaning without a colon leaves `row` empty. The sum of both lengths then stands in for its
    // distance; no edit distance exceeds that sum, so the name alone decides.
    return std::min(EditDistance(word, name), row.empty() ? name.size() + word.size() : EditDistance(word, row));
}

// Shortest text that reads back as the same double.
std::string FormatNumber(double value)
{
    char text[64];
    // 15 digits give the tidy form (0.1 stays "0.1"). Where they do not read back as the same
    // double, 17 digits do for every finite value.
    snprintf(text, sizeof text, "%.15g", value);
    if (strtod(text, nullptr) != value)
        snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A value of rule `entry` as shown to the author: a fractional rule's whole values with ".0".
std::string RuleNumber(int entry, double value)
{
    std::string text = FormatNumber(value);
    // The finite test keeps an infinity, which equals its own floor, from becoming "inf.0". In a
    // fractional rule 4 becomes "4.0" and 1.5 stays; in a whole-number rule 5 stays "5".
    if (!IsWhole(entry) && std::isfinite(value) && value == std::floor(value))
        text += ".0";
    return text;
}

std::string RangeText(int entry)
{
    const ParamRange& range = settingInfo[entry].range;
    return RuleNumber(entry, range.min) + ".." + RuleNumber(entry, range.max);
}

// Both ends belong to the range. NaN fails both comparisons and so counts as outside.
bool InRange(int entry, double value)
{
    const ParamRange& range = settingInfo[entry].range;
    return value >= range.min && value <= range.max;
}

// Starts at the highest byte and shifts the rest in below it: 2C 01 00 00 gives 0x012C, or 300.
// `count` may be 8 at most, the width of the result.
uint64_t ReadLE(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

void PutLE(uint8_t* bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The widths must match what the entries of settingsTable write: four int32 choices, two flags,
// twelve int32 rules and six double rules make 16 + 2 + 48 + 48 = 114 bytes.
int ValueSize(int entry)
{
    const SettingInfo& info = settingInfo[entry];
    return info.flagValue ? 1 : info.doubleValue ? 8 : 4;
}

// One line's words: the comment cut off, split at blanks.
std::vector<std::string> Words(char* line)
{
    // Cuts inside the caller's buffer, so the line is changed for whoever reads it after this
    // call.
    if (char* comment = strchr(line, '#'))
        *comment = '\0';
    return SplitWords(line);
}

// The message for a line's rule and value, or "" when the line is right; `entry` gets the rule.
std::string CheckRuleLine(const std::vector<std::string>& words, int* entry, double* value)
{
    *entry = FindRule(words[0].c_str());
    // An option's name gets its own message, because it is spelled right and a list of near rules
    // would mislead the author.
    if (*entry < 0) {
        for (int i = 0; i < SETTINGS_FIRST_RULE; ++i)
            if (words[0] == settingInfo[i].name)
                return "'" + words[0] + "' is a player's option, not a rule: a stage cannot set it";
        return "unknown rule '" + words[0] + "' (nearest: " + NearestRules(words[0].c_str()) +
               "; 'rules --list' shows every rule)";
    }
    const char* name = settingInfo[*entry].name;
    if (words.size() != 2)
        return std::string("expected '") + name + " <number>', one number after the name";
    char* end = nullptr;
    *value = strtod(words[1].c_str(), &end);
    // strtod stops at the first character it cannot use, so "12x" leaves `end` on the x. The
    // finite test refuses "nan", "inf" and numbers too large for a double, such as 1e999.
    if (*end != '\0' || !std::isfinite(*value))
        return std::string(name) + ": '" + words[1] + "' is not a number";
    if (IsWhole(*entry) && *value != std::floor(*value))
        return std::string(name) + " takes a whole number, not " + words[1];
    if (!InRange(*entry, *value))
        return std::string(name) + " " + words[1] + " is outside its range " + RangeText(*entry) + " (default " +
               RuleNumber(*entry, settingInfo[*entry].range.defaultValue) + ")";
    return "";
}

}  // namespace

void DefaultRulesValues(RulesValues* values)
{
    for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i)
        values->value[i] = settingInfo[i].range.defaultValue;
}

// The match is exact, case included: "scrollspeed" is not found here, though NearestRules, which
// folds both sides, then names scrollSpeed first.
int FindRule(const char* name)
{
    for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i)
        if (strcmp(name, settingInfo[i].name) == 0)
            return i;
    return -1;
}

std::string NearestRules(const char* word)
{
    std::string folded = Folded(word, strlen(word));
    std::vector<std::pair<size_t, int>> ranked;
    for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i)
        ranked.emplace_back(RuleDistance(folded, i), i);
    // The sort must be stable: rules at equal distance then keep settingInfo's order, and the same
    // mistake gives the same message each time.
    std::stable_sort(
        ranked.begin(), ranked.end(),
        [](const std::pair<size_t, int>& a, const std::pair<size_t, int>& b) { return a.first < b.first; });
    std::string names;
    for (int i = 0; i < NEAREST_COUNT; ++i)
        names += (i ? ", " : "") + std::string(settingInfo[ranked[i].second].name);
    return names;
}

int ReadRulesText(FILE* in, const char* path, FILE* errors, RulesValues* values)
{
    DefaultRulesValues(values);
    // The line that set each rule. Lines count from 1, so 0 means the rule has not been set yet.
    int firstLine[SETTINGS_VALUE_COUNT] = {};
    int status = 0;
    char line[LINE_SIZE];
    for (int number = 1; fgets(line, sizeof line, in); ++number) {
        std::string message;
        // A last line without a newline is whole too; fgets reached the end of the file while
        // reading it.
        bool whole = strchr(line, '\n') || feof(in);
        if (!whole) {
            message = "line longer than " + std::to_string(LINE_SIZE - 2) + " characters";
            // The rest of the long line is skipped.
            int c;
            while ((c = fgetc(in)) != EOF && c != '\n') {
            }
        }
        std::vector<std::string> words = Words(line);
        int entry = -1;
        double value = 0.0;
        if (message.empty() && !words.empty())
            message = CheckRuleLine(words, &entry, &value);
        if (message.empty() && entry >= 0 && firstLine[entry] != 0)
            message =
                std::string(settingInfo[entry].name) + " is already set on line " + std::to_string(firstLine[entry]);
        // A refused line changes no value and does not mark its rule as set, so a later correct
        // line for the rule is still accepted. Reading goes on, which shows the author all
        // mistakes in one run.
        if (!message.empty()) {
            fprintf(errors, "%s:%d: %s\n", path, number, message.c_str());
            status = -1;
        } else if (entry >= 0) {
            values->value[entry] = value;
            firstLine[entry] = number;
        }
    }
    return status;
}

int WriteRulesText(FILE* out, const RulesValues& values)
{
    bool written = true;
    for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i) {
        double value = values.value[i];
        std::string comment;
        // Tested before the range, since a value that is not finite also fails InRange. Lines with
        // either comment are for reading: ReadRulesText refuses their values.
        if (!std::isfinite(value))
            comment =
                "  # not a number: the game plays the default " + RuleNumber(i, settingInfo[i].range.defaultValue);
        else if (!InRange(i, value))
            comment = "  # outside its range " + RangeText(i);
        // fprintf stands before `&& written` so that the remaining lines are still written after
        // one fails.
        written = fprintf(out, "%s %s%s\n", settingInfo[i].name, RuleNumber(i, value).c_str(), comment.c_str()) > 0 &&
                  written;
    }
    return written ? 0 : -1;
}

void RulesToBytes(const RulesValues& values, uint8_t bytes[SETTINGS_FILE_SIZE])
{
    int offset = 0;
    for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i) {
        double value = values.value[i];
        uint64_t bits;
        if (settingInfo[i].doubleValue) {
            memcpy(&bits, &value, sizeof bits);
        } else {
            // Goes through int64 because converting a negative double straight to an unsigned type
            // is undefined. -1 becomes all one bits, and PutLE keeps the low four bytes, FF FF FF
            // FF.
            bits = static_cast<uint64_t>(static_cast<int64_t>(value));
        }
        PutLE(bytes + offset, bits, ValueSize(i));
        offset += ValueSize(i);
    }
}

// Reverses RulesToBytes at the same offsets. An int32 passes through uint32 to get its sign back,
// so FF FF FF FF gives -1; a flag keeps its whole byte, not just 0 or 1.
void RulesFromBytes(const uint8_t bytes[SETTINGS_FILE_SIZE], RulesValues* values)
{
    int offset = 0;
    for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i) {
        uint64_t bits = ReadLE(bytes + offset, ValueSize(i));
        if (settingInfo[i].doubleValue)
            memcpy(&values->value[i], &bits, sizeof bits);
        else if (settingInfo[i].flagValue)
            values->value[i] = static_cast<double>(bits);
        else
            values->value[i] = static_cast<int32_t>(static_cast<uint32_t>(bits));
        offset += ValueSize(i);
    }
}

void WriteRuleList(FILE* out)
{
    fprintf(out, "%-22s %-14s %-8s %s\n", "rule", "range", "default", "meaning");
    for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i) {
        const SettingInfo& info = settingInfo[i];
        fprintf(out, "%-22s %-14s %-8s %s\n", info.name, RangeText(i).c_str(),
                RuleNumber(i, info.range.defaultValue).c_str(), info.meaning);
    }
}
