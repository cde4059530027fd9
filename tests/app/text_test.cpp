/*
 * Checks conversion between Shift_JIS and UTF-8, by one-off functions and by a decoder that keeps
 * its storage between calls.
 */
#include "app/HJKText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kShiftJis[] = "\x97\x56\x82\xd4 stage 1";  // "遊ぶ stage 1"
const char kUtf8[] = "\xe9\x81\x8a\xe3\x81\xb6 stage 1";

TEST(Text, ShiftJisAndUtf8ConvertBothWays)
{
    EXPECT_EQ(kUtf8, HJKShiftJisToUtf8(kShiftJis));
    EXPECT_EQ(kShiftJis, HJKUtf8ToShiftJis(kUtf8));
    EXPECT_EQ("", HJKShiftJisToUtf8(nullptr));
}

TEST(Text, ACutOffCharacterBecomesAQuestionMark)
{
    // 0x82 opens a two-byte character whose second byte is missing.
    EXPECT_EQ("ab?", HJKShiftJisToUtf8("ab\x82"));
}

TEST(Text, DecoderGivesWhatTheOneOffConversionGives)
{
    HJKShiftJisDecoder decoder;
    // One decoder takes all the texts in turn, so nothing of the cut-off one may leak into the
    // next.
    for (const char* text : {kShiftJis, "", "ab\x82", "\x82\xd4\x82\xd4"})
        EXPECT_EQ(HJKShiftJisToUtf8(text), decoder.Convert(text)) << text;
    EXPECT_EQ("", decoder.Convert(nullptr));
}

// Text drawn every frame must not allocate: a string no longer than an earlier one reuses its storage.
TEST(Text, DecoderKeepsItsStorageForShorterStrings)
{
    HJKShiftJisDecoder decoder;
    std::string longer(200, 'x');
    const char* storage = decoder.Convert(longer.c_str()).data();
    // An equal address shows that the buffer grown for 200 characters was not replaced.
    EXPECT_EQ(storage, decoder.Convert(kShiftJis).data());
    EXPECT_EQ(kUtf8, decoder.Convert(kShiftJis));
    EXPECT_EQ(storage, decoder.Convert(longer.c_str()).data());
}

}  // namespace
