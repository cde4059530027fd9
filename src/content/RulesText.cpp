// The text form of a stage's rules, read when a stage folder has no "config.dat".
#include "content/RulesText.h"

#include "content/Settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t kMaxBytes = 64u << 10;

bool SetRule(int entry, double value)
{
    const SettingInfo& rule = settingInfo[entry];
    if (value < rule.range.min || value > rule.range.max)
        return false;
    if (rule.intValue) {
        if (value != static_cast<double>(static_cast<int32_t>(value)))
            return false;
        *rule.intValue = static_cast<int32_t>(value);
        return true;
    }
    if (rule.doubleValue) {
        *rule.doubleValue = value;
        return true;
    }
    return false;
}

}  // namespace

int ReadRulesText(FILE* in, const char* name, FILE* errors)
{
    std::string text(kMaxBytes, '\0');
    text.resize(fread(&text[0], 1, text.size(), in));
    int bad = 0, lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        char key[64] = "", rest[2] = "";
        double value = 0.0;
        int fields = sscanf(line.c_str(), "%63s %lf %1s", key, &value, rest);
        if (fields <= 0)
            continue;  // blank or comment
        int entry = -1;
        for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i) {
            if (strcmp(key, settingInfo[i].name) == 0)
                entry = i;
        }
        const char* problem = nullptr;
        if (entry < 0)
            problem = "no such rule";
        else if (fields != 2)
            problem = "expected '<rule name> <number>'";
        else if (!SetRule(entry, value))
            problem = "the number is outside the rule's range (or not whole where the rule is)";
        if (problem) {
            ++bad;
            if (errors)
                fprintf(errors, "%s:%d: %s: %s\n", name, lineNumber, key, problem);
        }
    }
    return bad;
}
