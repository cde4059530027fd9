#include "content/StageParamsCheck.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

// The reader passes over what is not a number: an author who writes "50%" or "1e9" gets 50 or 1
// and no word of it. The file is read again here line by line, bounded like the reader.

namespace {

enum {
    LINE_LIMIT = 4096,  // bytes of a line looked at; the reader reads less of one
    RECORDS = 9,
    COLUMNS = 8,
};

const char* const recordLabels[RECORDS] = {"enemy kind 0",      "enemy kind 1",      "enemy kind 2",
                                           "enemy kind 3",      "boss in section 0", "boss in section 1",
                                           "boss in section 2", "section 1",         "section 2"};
const char* const columnNames[COLUMNS] = {"life",       "speed",  "shotSpeed", "shotInterval",
                                          "itemWeight", "unused", "unused",    "unused"};
// The smallest value each column plays with: no life or item weight below 0, no interval below 1.
const long columnMinimum[COLUMNS] = {0, INT32_MIN, INT32_MIN, 1, 0, INT32_MIN, INT32_MIN, INT32_MIN};

// The next line without its line feed (and carriage return); false at the end of the file.
bool ReadLine(FILE* file, std::string* line)
{
    line->clear();
    int c;
    bool any = false;
    while ((c = fgetc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (line->size() < LINE_LIMIT)
            line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return any;
}

// The fields after the label.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t comma = line.find(',');
    while (comma != std::string::npos) {
        size_t next = line.find(',', comma + 1);
        fields.push_back(line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
        comma = next;
    }
    return fields;
}

// A whole number, with blanks around it allowed, within int32: stored in *value.
bool WholeNumber(const std::string& field, long* value)
{
    const char* start = field.c_str();
    char* end = nullptr;
    errno = 0;
    long parsed = strtol(start, &end, 10);
    if (end == start)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *value = errno == ERANGE ? (parsed < 0 ? LONG_MIN : LONG_MAX) : parsed;
    return true;
}

bool AllWholeNumbers(const std::vector<std::string>& fields)
{
    long value;
    for (const std::string& field : fields)
        if (!WholeNumber(field, &value))
            return false;
    return !fields.empty();
}

}  // namespace

void CheckStageParams(FILE* file, const int valueCounts[9], std::vector<StageParamsFinding>* findings)
{
    rewind(file);
    std::string line;
    if (!ReadLine(file, &line))
        return;
    bool noHeading = AllWholeNumbers(Fields(line));
    if (noHeading)
        findings->push_back({1, "the first line holds numbers, not the heading: the game skips it as the heading "
                                "and reads every line one up"});
    for (int record = 0; record < RECORDS && ReadLine(file, &line); ++record) {
        std::vector<std::string> fields = Fields(line);
        int number = record + 2;
        for (size_t i = 0; i < fields.size() && i < COLUMNS; ++i) {
            long value = 0;
            std::string where = std::string(recordLabels[record]) + ": " + columnNames[i] + " '" + fields[i] + "'";
            if (!WholeNumber(fields[i], &value)) {
                findings->push_back({number, where + " is not a whole number (the game reads " +
                                                 std::to_string(strtol(fields[i].c_str(), nullptr, 10)) + ")"});
            } else if (value < columnMinimum[i] || value > INT32_MAX) {
                findings->push_back({number, where + " is outside " + std::to_string(columnMinimum[i]) + ".." +
                                                 std::to_string(INT32_MAX)});
            }
        }
    }
    // Without the heading every count is a line off; the heading's finding says it all.
    for (int record = 0; record < RECORDS && !noHeading; ++record) {
        if (valueCounts[record] == COLUMNS)
            continue;
        findings->push_back(
            {record + 2,
             recordLabels[record] + std::string(": ") + std::to_string(valueCounts[record]) + " values, expected 8" +
                 (valueCounts[record] < COLUMNS ? " (the missing ones stay 100 %)" : " (the extra ones are ignored)")});
    }
    std::stable_sort(findings->begin(), findings->end(),
                     [](const StageParamsFinding& a, const StageParamsFinding& b) { return a.line < b.line; });
}
