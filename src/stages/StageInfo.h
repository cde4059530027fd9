#pragma once

#include "content/KeyValueFile.h"

#include <string>

// A stage's "info.txt": "key = value" lines in UTF-8 with title, author, description (one line) and
// version. Keys the program does not know stay in `lines`, so a tool that writes the file back
// keeps them.
struct StageInfo {
    std::string title;  // the folder's name when the file gives none
    std::string author;
    std::string description;
    std::string version;
    KeyValueFile lines;  // every line as read
};

// Reads `folder`/info.txt (bounded, never blocking); a missing or unreadable file leaves every field
// empty but the title, which becomes `folderName`. Values that are not valid UTF-8, or hold control
// characters, are dropped.
void ReadStageInfo(const std::string& folder, const std::string& folderName, StageInfo* info);

// Whether `text` is valid UTF-8 without control characters (what a one-line field may hold).
bool IsOneLineUtf8(const std::string& text);
