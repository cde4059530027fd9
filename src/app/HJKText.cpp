// Conversion of the program's Shift-JIS texts to UTF-8 for the platform's text interfaces.

#include "app/HJKText.h"

#include <cerrno>
#include <cstring>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Replaces result with text converted by an open converter.
void ConvertWith(iconv_t converter, const char* text, std::string& result)
{
    result.clear();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text);
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        result.append(buffer, out - buffer);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: mark it and go on with the next byte.
            result.push_back('?');
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

std::string Convert(const char* text, const char* to, const char* from)
{
    std::string result;
    if (!text)
        return result;
    iconv_t converter = iconv_open(to, from);
    if (converter == kNoConverter)
        return text;
    ConvertWith(converter, text, result);
    iconv_close(converter);
    return result;
}

}  // namespace

std::string HJKShiftJisToUtf8(const char* text)
{
    return Convert(text, "UTF-8", "CP932");
}

std::string HJKUtf8ToShiftJis(const char* text)
{
    return Convert(text, "CP932", "UTF-8");
}

HJKShiftJisDecoder::HJKShiftJisDecoder() : converter(iconv_open("UTF-8", "CP932")) {}

HJKShiftJisDecoder::~HJKShiftJisDecoder()
{
    if (converter != kNoConverter)
        iconv_close(converter);
}

const std::string& HJKShiftJisDecoder::Convert(const char* text)
{
    if (!text)
        result.clear();
    else if (converter == kNoConverter)
        result.assign(text);
    else
        ConvertWith(converter, text, result);
    return result;
}
