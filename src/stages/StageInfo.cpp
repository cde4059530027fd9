// The reading of a stage's "info.txt".
#include "stages/StageInfo.h"

#include "stages/StageFiles.h"

#include <cstdint>

namespace {

// An absent key and a value that fails the UTF-8 check both give an empty string, so callers
// cannot tell them apart. The null test must come first, as no string can be built from null.
std::string Field(const KeyValueFile& lines, const char* key)
{
    const char* value = lines.Get(key);
    return value && IsOneLineUtf8(value) ? std::string(value) : std::string();
}

}  // namespace

bool IsOneLineUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        // The top bits of the lead byte say how many bytes follow: 0xC3 gives 1, while a stray
        // continuation byte such as 0x80 gives -1. A sequence cut off by the end of the text is
        // refused too.
        int follow = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (follow < 0 || i + follow >= text.size())
            return false;
        // For 0xC3 0xA9 the mask 0x1F leaves 3, and the loop then makes (3 << 6) | 0x29 = 0xE9.
        uint32_t code = follow == 0 ? c : c & (0x3F >> follow);
        for (int k = 1; k <= follow; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond Unicode.
        static const uint32_t lowest[4] = {0, 0x80, 0x800, 0x10000};
        // 0xC0 0x80 decodes to 0, below the 0x80 where two-byte forms start, so it is refused.
        if (code < lowest[follow] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += follow + 1;
    }
    return true;
}

void ReadStageInfo(const std::string& folder, const std::string& folderName, StageInfo* info)
{
    *info = StageInfo();
    std::string bytes, problem;
    if (ReadStageFile(folder + "/info.txt", StageFileKindOf("info.txt").limit, &bytes, &problem) == STAGE_READ_OK) {
        // A byte-order mark some editors put first would otherwise join the first key.
        if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        info->lines.Parse(bytes);
    }
    info->title = Field(info->lines, "title");
    info->author = Field(info->lines, "author");
    info->description = Field(info->lines, "description");
    info->version = Field(info->lines, "version");
    // This also covers a title that was present but refused by Field.
    if (info->title.empty())
        info->title = folderName;
}
