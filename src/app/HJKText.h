#pragma once

#include <iconv.h>

#include <string>

// The program's strings are Shift-JIS (CP932); the platform's text interfaces take UTF-8.
// Bytes that do not convert are replaced with '?'.
std::string HJKShiftJisToUtf8(const char* text);
std::string HJKUtf8ToShiftJis(const char* text);

// Shift-JIS to UTF-8 for text converted every frame: the converter stays open and the result keeps
// its storage, so a string no longer than one converted before costs no allocation.
class HJKShiftJisDecoder {
public:
    HJKShiftJisDecoder();
    ~HJKShiftJisDecoder();
    HJKShiftJisDecoder(const HJKShiftJisDecoder&) = delete;
    HJKShiftJisDecoder& operator=(const HJKShiftJisDecoder&) = delete;

    // The UTF-8 form of text, valid until the next call.
    const std::string& Convert(const char* text);

private:
    iconv_t converter;
    std::string result;
};
