#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small helpers shared by the content generators: the readable source files are line-based
// ("key value value ..."; a word starting with '#' begins a comment) and the outputs are little-endian binaries.

struct ContentLine {
    int number;                      // 1-based line number in the source, for messages
    std::vector<std::string> words;  // the line split at blanks, comment removed
};

// Reads a text source into its non-empty lines. Returns false when the file cannot be read.
bool ReadContentLines(const char* path, std::vector<ContentLine>* lines);

// Writes a generated file in one piece; reports the failure on standard error.
bool WriteContentFile(const char* path, const std::vector<uint8_t>& bytes);

void PutLE16(std::vector<uint8_t>* out, uint32_t value);
void PutLE32(std::vector<uint8_t>* out, uint32_t value);

// Number parsing that reports the source position instead of throwing.
bool ParseDouble(const std::string& text, double* value);
bool ParseInt(const std::string& text, int* value);
void ReportLineError(const char* path, int line, const std::string& message);
