/*
 * Turns line-based text sources into numbered word lists and provides the byte-level helpers for
 * binary output. ReadContentLines delivers words only, so numbers are converted with ParseInt or
 * ParseDouble, and the kept line number is what ReportLineError needs to point at a bad line.
 * PutLE16 and PutLE32 append to a byte vector of the kind WriteContentFile takes.
 */
#include "ContentText.h"

#include "app/HJKFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

bool ReadContentLines(const char* path, std::vector<ContentLine>* lines)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", path);
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        // Blank and comment lines count too, so messages give the true position in the source.
        ++number;
        // A comment starts with '#' at the start of a word, so sharps ("F#4") stay notes.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])))) {
                text.erase(i);
                break;
            }
        std::istringstream words(text);
        ContentLine line{number, {}};
        std::string word;
        while (words >> word)
            line.words.push_back(word);
        // Every stored line has at least one word, so callers may read words[0] unchecked. Lines
        // are appended; the vector is not cleared first.
        if (!line.words.empty())
            lines->push_back(line);
    }
    return true;
}

bool WriteContentFile(const char* path, const std::vector<uint8_t>& bytes)
{
    if (HJKWriteFileAtomic(path, bytes.data(), bytes.size()) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", path);
        return false;
    }
    return true;
}

void PutLE16(std::vector<uint8_t>* out, uint32_t value)
{
    out->push_back(value & 0xFF);
    out->push_back((value >> 8) & 0xFF);
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void PutLE32(std::vector<uint8_t>* out, uint32_t value)
{
    PutLE16(out, value & 0xFFFF);
    PutLE16(out, value >> 16);
}

bool ParseDouble(const std::string& text, double* value)
{
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // Empty text and trailing characters both fail: "12px" stops at 'p'. *value is overwritten
    // even then.
    return end != text.c_str() && *end == '\0';
}

bool ParseInt(const std::string& text, int* value)
{
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x10" gives 16 and "010" gives 8.
    long parsed = std::strtol(text.c_str(), &end, 0);
    *value = static_cast<int>(parsed);
    return end != text.c_str() && *end == '\0';
}

void ReportLineError(const char* path, int line, const std::string& message)
{
    std::fprintf(stderr, "%s:%d: %s\n", path, line, message.c_str());
}
