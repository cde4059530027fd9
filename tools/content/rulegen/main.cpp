// rulegen: writes a stage's rule file (the 114-byte settings layout) from a readable text file.
//
//   rulegen <rules.txt> <out config.dat>
//
// The text names the numeric rules by their variable names ("scrollSpeed 1.8"); rules it does not
// name keep the game's defaults. The leading choice and flag fields, which the game skips when it
// reads a stage's rules, are written with their defaults.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ContentText.h"
#include "content/Settings.h"

namespace {

// Every value of the file, the rules as the text sets them and the rest at their defaults.
double values[SETTINGS_VALUE_COUNT];

bool ApplyRules(const char* path)
{
    std::vector<ContentLine> lines;
    if (!ReadContentLines(path, &lines)) return false;
    for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i) values[i] = settingInfo[i].range.defaultValue;
    for (const ContentLine& line : lines) {
        int rule = -1;
        for (int i = SETTINGS_FIRST_RULE; i <= SETTINGS_LAST_RULE; ++i)
            if (line.words[0] == settingInfo[i].name) rule = i;
        double value = 0.0;
        if (rule < 0 || line.words.size() != 2 || !ParseDouble(line.words[1], &value)) {
            ReportLineError(path, line.number, "expected '<rule name> <number>'");
            return false;
        }
        const ParamRange& range = settingInfo[rule].range;
        if (value < range.min || value > range.max) {
            ReportLineError(path, line.number, std::string(settingInfo[rule].name) + " is outside its range");
            return false;
        }
        values[rule] = value;
    }
    return true;
}

void PutDouble(std::vector<uint8_t>* out, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutLE32(out, static_cast<uint32_t>(bits));
    PutLE32(out, static_cast<uint32_t>(bits >> 32));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rulegen <rules.txt> <out config.dat>\n");
        return 2;
    }
    if (!ApplyRules(argv[1])) return 1;
    std::vector<uint8_t> out;
    for (int i = 0; i < SETTINGS_VALUE_COUNT; ++i) {
        if (settingInfo[i].flagValue) out.push_back(static_cast<uint8_t>(values[i]));
        else if (settingInfo[i].doubleValue) PutDouble(&out, values[i]);
        else PutLE32(&out, static_cast<uint32_t>(static_cast<int32_t>(values[i])));
    }
    if (out.size() != SETTINGS_FILE_SIZE) {
        std::fprintf(stderr, "rulegen: internal size error (%zu bytes)\n", out.size());
        return 1;
    }
    return WriteContentFile(argv[2], out) ? 0 : 1;
}
