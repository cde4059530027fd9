#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small text file of "key = value" lines, such as the player's options. Every line is kept in its
// order, comments and keys the program does not know included, so a file written back loses nothing
// a newer or older program put there. Lines starting with '#' or ';' are comments.
class KeyValueFile {
public:
    // Reads the whole file; false when it is missing or refused, which leaves no lines. A refused
    // file (larger than the limit of its kind, HJKFileLimit, not a regular file, or unreadable) is
    // there all the same: Refused() tells, and such a file must not be written over.
    bool Load(const char* path);
    bool Refused() const { return refused; }
    // Takes the lines of text already read (by a caller that bounds and checks the file itself).
    void Parse(const std::string& content);
    // The value of the first line of key, or null.
    const char* Get(const char* key) const;
    // Replaces the value of the first line of key, or appends a line.
    void Set(const char* key, const char* value);
    // Appends a comment line ("# text").
    void AddComment(const char* text);
    // Writes the whole file or nothing (a temporary file replaces the old one); 0 or -1.
    int Save(const char* path) const;

private:
    struct Line {
        std::string text;  // the line as read, for comments and lines without '='
        std::string key;   // empty for those
        std::string value;
    };
    std::vector<Line> lines;
    bool refused = false;
};

// A whole decimal number from min to max (a value of such a file, or a command-line argument); false,
// leaving *value alone, for anything else.
bool ParseIntInRange(const char* text, int32_t min, int32_t max, int32_t* value);

// The words of a line: what lies between blanks (spaces, tabs, carriage returns and line feeds).
std::vector<std::string> SplitWords(const char* text);
