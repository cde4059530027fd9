// The player's own text files of "key = value" lines: read whole, looked up and changed by key, and
// written back whole with every line the program did not change as it was.
#include "content/KeyValueFile.h"

#include "app/HJKFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // Without this return, an all-blank text would reach substr with npos as its start, which
    // throws.
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

bool KeyValueFile::Load(const char* path)
{
    // Cleared before the open, so a failed load leaves no lines from an earlier file.
    lines.clear();
    FILE* file = HJKOpenFile(path, "rb");
    // A missing file is not refused: the caller may create it. errno has to be read before another
    // call can change it.
    refused = !file && errno != ENOENT;
    if (!file)
        return false;
    std::string content;
    char buffer[16384];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
    // asked before fclose.
    refused = ferror(file) != 0;
    fclose(file);
    if (refused)
        return false;
    Parse(content);
    return true;
}

void KeyValueFile::Parse(const std::string& content)
{
    lines.clear();
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        Line line;
        line.text = content.substr(start, end - start);
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        std::string trimmed = Trimmed(line.text);
        size_t equals = trimmed.find('=');
        bool comment = trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';';
        // The first '=' divides the line: "size = 3 = 4" gives key "size" and value "3 = 4". A
        // line that starts with '=' has no key and is kept as plain text.
        if (!comment && equals != std::string::npos && equals > 0) {
            line.key = Trimmed(trimmed.substr(0, equals));
            line.value = Trimmed(trimmed.substr(equals + 1));
        }
        lines.push_back(line);
        start = end + 1;
    }
}

// The pointer is into the stored line, so it holds only until Set, Parse or Load changes the
// lines.
const char* KeyValueFile::Get(const char* key) const
{
    for (const Line& line : lines) {
        if (!line.key.empty() && line.key == key)
            return line.value.c_str();
    }
    return nullptr;
}

void KeyValueFile::Set(const char* key, const char* value)
{
    for (Line& line : lines) {
        if (!line.key.empty() && line.key == key) {
            line.value = value;
            // An empty text beside a key tells Save to build the line from key and value; the
            // appended line below relies on the same rule.
            line.text.clear();
            return;
        }
    }
    Line line;
    line.key = key;
    line.value = value;
    lines.push_back(line);
}

void KeyValueFile::AddComment(const char* text)
{
    Line line;
    line.text = std::string("# ") + text;
    lines.push_back(line);
}

int KeyValueFile::Save(const char* path) const
{
    std::string content;
    for (const Line& line : lines) {
        // A changed line is written in the file's own form; the others as they were read.
        if (!line.key.empty() && line.text.empty())
            content += line.key + " = " + line.value;
        else
            content += line.text;
        content += '\n';
    }
    return HJKWriteFileAtomic(path, content.data(), content.size());
}

bool ParseIntInRange(const char* text, int32_t min, int32_t max, int32_t* value)
{
    char* end = nullptr;
    long parsed = strtol(text, &end, 10);
    // The number must reach the end of the text: "12x" stops at 'x' and is refused, as is a text
    // without digits.
    if (end == text || *end != '\0' || parsed < min || parsed > max)
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    const char* blanks = " \t\r\n";
    // Leading blanks are skipped here and after each word, so every pass starts on a word: " a  bc
    // " gives "a" and "bc".
    for (const char* at = text + strspn(text, blanks); *at; at += strspn(at, blanks)) {
        size_t length = strcspn(at, blanks);
        words.emplace_back(at, length);
        at += length;
    }
    return words;
}
