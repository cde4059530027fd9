#pragma once

#include <string>

// The program's strings are Shift-JIS (CP932); the platform's text interfaces take UTF-8.
// Bytes that do not convert are replaced with '?'.
std::string HJKShiftJisToUtf8(const char* text);
std::string HJKUtf8ToShiftJis(const char* text);
