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

namespace {

struct Rule {
    const char* name;
    bool isDouble;
    double min, max, value;
};

// The numeric rules in file order, with their ranges and defaults.
Rule rules[] = {
    {"startPoint", false, 1, 3, 1},
    {"scrollSpeed", true, 0.1, 15.0, 1.5},
    {"enemiesPerItem", false, 0, 100, 5},
    {"shipSpeed", true, -30.0, 30.0, 4.0},
    {"shotSpeed", true, -300.0, 300.0, 12.0},
    {"shotInterval", false, 1, 100, 10},
    {"homingStrength", true, -100.0, 100.0, 0.0},
    {"optionSpacing", false, 1, 100, 10},
    {"spareLives", false, 0, 100, 2},
    {"startPower", false, 0, 24, 0},
    {"startBombs", false, 0, 100, 2},
    {"startOptions", false, 0, 100, 0},
    {"enemyLifeBase", false, 1, 1000, 10},
    {"bossLifeBase", false, 10, 10000, 100},
    {"enemySpeedBase", true, 0.0, 30.0, 2.0},
    {"enemyShotSpeedBase", true, -16.0, 16.0, 3.0},
    {"enemyShotIntervalBase", false, 1, 100, 10},
    {"extraEnemies", false, 0, 16, 0},
};

bool ApplyRules(const char* path)
{
    std::vector<ContentLine> lines;
    if (!ReadContentLines(path, &lines)) return false;
    for (const ContentLine& line : lines) {
        Rule* rule = nullptr;
        for (Rule& r : rules)
            if (line.words[0] == r.name) rule = &r;
        double value = 0.0;
        if (!rule || line.words.size() != 2 || !ParseDouble(line.words[1], &value)) {
            ReportLineError(path, line.number, "expected '<rule name> <number>'");
            return false;
        }
        if (value < rule->min || value > rule->max) {
            ReportLineError(path, line.number, std::string(rule->name) + " is outside its range");
            return false;
        }
        rule->value = value;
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
    for (int choice = 0; choice < 4; ++choice) PutLE32(&out, static_cast<uint32_t>(-1));  // random choices
    out.push_back(1);  // full screen
    out.push_back(0);  // custom settings off
    for (const Rule& rule : rules) {
        if (rule.isDouble) PutDouble(&out, rule.value);
        else PutLE32(&out, static_cast<uint32_t>(static_cast<int32_t>(rule.value)));
    }
    if (out.size() != 114) {
        std::fprintf(stderr, "rulegen: internal size error (%zu bytes)\n", out.size());
        return 1;
    }
    return WriteContentFile(argv[2], out) ? 0 : 1;
}
