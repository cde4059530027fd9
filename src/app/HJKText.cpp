#include "app/HJKText.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

std::string Convert(const char* text, const char* to, const char* from)
{
    std::string result;
    if (!text)
        return result;
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;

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
