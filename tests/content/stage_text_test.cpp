/*
 * Tests the stage text compiler and its writer wholly in memory. Compile reads a string as a file
 * and collects the error output, while Text turns a map back into a string, so one test can send
 * `back` through both and compare. Compiled tiles land in the shared `rows`, which is not cleared
 * between tests, so its contents mean something only after a compile that returned 0. Bad texts
 * are listed in a table at the end, one test for each.
 */
#include "content/StageText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int32_t rows[MAP_ROWS][MAP_COLUMNS];
int32_t back[MAP_ROWS][MAP_COLUMNS];

// Compiles `text`; the error messages go to `errors`.
int Compile(const std::string& text, StageMapHeader* header, std::string* errors)
{
    std::string input = text;
    FILE* in = fmemopen(&input[0], input.size(), "r");
    char* buffer = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&buffer, &size);
    int status = CompileStageText(in, "stage.txt", err, header, rows);
    fclose(in);
    // Closing the memory stream settles `buffer` and `size`, so it must come before they are read;
    // the buffer then belongs to the caller, who frees it.
    fclose(err);
    *errors = std::string(buffer, size);
    free(buffer);
    return status;
}

std::string Text(const StageMapHeader& header, const int32_t (*map)[MAP_COLUMNS])
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    // EXPECT, because ASSERT returns without a value and so compiles only in void functions.
    EXPECT_EQ(0, WriteStageText(out, header, map));
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

std::string Rows(const std::string& first, const std::string& others)
{
    std::string text = "row " + first + "\n";
    for (int r = 1; r < MAP_ROWS; ++r)
        text += "row " + others + "\n";
    return text;
}

TEST(StageTextTest, CompilesCharactersToTileCodes)
{
    StageMapHeader header = {};
    std::string errors;
    std::string text =
        "# a stage\n\nsection1 7\nsection2 -3\n" + Rows(".0189abcAZ?", "44445555555") + "tile 0 10 1234567\n";
    ASSERT_EQ(0, Compile(text, &header, &errors)) << errors;
    EXPECT_EQ(11, header.length);
    EXPECT_EQ(7, header.section1Column);
    EXPECT_EQ(-3, header.section2Column);
    // Both '.' and '0' give 0, the digits run up to 9, 'a' to 'c' give 10 to 12, 'A' is 36 and 'Z'
    // 61. The '?' in column 10 takes its code, 1234567, from the tile line.
    const int32_t expected[11] = {0, 0, 1, 8, 9, 10, 11, 12, 36, 61, 1234567};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(expected[c], rows[0][c]) << c;
    EXPECT_EQ(5, rows[14][10]);
}

TEST(StageTextTest, DefaultsAndAnEmptyStage)
{
    // The header starts zeroed, so the 105 and 305 expected below can come only from the compiler.
    StageMapHeader header = {};
    std::string errors;
    std::string text;
    for (int r = 0; r < MAP_ROWS; ++r)
        text += "row\n";
    ASSERT_EQ(0, Compile(text, &header, &errors)) << errors;
    EXPECT_EQ(0, header.length);
    EXPECT_EQ(105, header.section1Column);
    EXPECT_EQ(305, header.section2Column);
}

TEST(StageTextTest, DumpCompilesBackToTheSameMap)
{
    StageMapHeader header = {MAP_COLUMNS, 150, 310};
    srand(7);
    for (int r = 0; r < MAP_ROWS; ++r) {
        // The random part is 0 to 69, so some codes lie past 61, the code of 'Z'; every 97th
        // column turns negative, from -100000 to -99931.
        for (int c = 0; c < MAP_COLUMNS; ++c)
            back[r][c] = rand() % 70 - (c % 97 == 0 ? 100000 : 0);
    }
    back[3][4] = INT32_MIN;
    back[5][6] = INT32_MAX;
    std::string text = Text(header, back);
    StageMapHeader compiled = {};
    std::string errors;
    ASSERT_EQ(0, Compile(text, &compiled, &errors)) << errors;
    EXPECT_EQ(MAP_COLUMNS, compiled.length);
    EXPECT_EQ(150, compiled.section1Column);
    EXPECT_EQ(310, compiled.section2Column);
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < MAP_COLUMNS; ++c)
            ASSERT_EQ(back[r][c], rows[r][c]) << r << "," << c;
    }
}

struct Mistake {
    const char* name;
    std::string text;
    const char* message;  // the start of the reported line
};

class StageTextMistakeTest : public testing::TestWithParam<Mistake> {};

TEST_P(StageTextMistakeTest, IsReportedWithItsLine)
{
    StageMapHeader header = {};
    std::string errors;
    EXPECT_EQ(-1, Compile(GetParam().text, &header, &errors));
    // Position 0 means that the message opens the error output; whatever follows it is not
    // compared.
    EXPECT_EQ(0u, errors.find(GetParam().message)) << errors;
}

const std::string fifteen = Rows("..", "..");

// substr(7) cuts one whole row line, and the shortage is reported one past the last line, at 15. A
// '?' without a code is likewise reported after the rows, since a tile line may still follow them.
// Wrapped to 32 bits, 4294967297 would be the valid column 1 and 4294967401 would be 105.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, StageTextMistakeTest,
    testing::Values(
        Mistake{"fourteenRows", Rows("..", "..").substr(7), "stage.txt:15: a stage needs exactly 15 rows"},
        Mistake{"sixteenRows", fifteen + "row ..\n", "stage.txt:16: more than 15 rows"},
        Mistake{"unevenRows", "row ..\nrow ...\n", "stage.txt:2: every row must have"},
        Mistake{"badCharacter", "row .#\n", "stage.txt:1: column 1: '#' is not a tile character"},
        Mistake{"questionMarkWithoutTile", Rows(".?", ".."), "stage.txt:16: row 0 column 1"},
        Mistake{"tileBeforeItsRow", "tile 0 0 99\n" + fifteen, "stage.txt:1: a tile line must follow"},
        Mistake{"tileOutsideTheRow", fifteen + "tile 0 2 99\n", "stage.txt:16: tile outside the map"},
        Mistake{"tileWithoutCode", fifteen + "tile 0 1\n", "stage.txt:16: expected: tile"},
        Mistake{"sectionWithoutNumber", "section1 abc\n", "stage.txt:1: section1 needs a number"},
        // Numbers beyond int32 are refused, never wrapped (4294967296 is 0 modulo 2^32).
        Mistake{"tileRowWraps", fifteen + "tile 4294967296 4294967296 7\n", "stage.txt:16: tile outside the map"},
        Mistake{"tileColumnWraps", fifteen + "tile 0 4294967297 7\n", "stage.txt:16: tile outside the map"},
        Mistake{"tileCodeBeyondInt32", fifteen + "tile 0 1 2147483648\n", "stage.txt:16: tile code outside int32"},
        Mistake{"tileCodeFarBeyond", fifteen + "tile 0 1 -99999999999999999999\n",
                "stage.txt:16: tile code outside int32"},
        Mistake{"tileWithRest", fifteen + "tile 0 1 5 x\n", "stage.txt:16: expected: tile"},
        Mistake{"tileNumberWithRest", fifteen + "tile 0 1 5x\n", "stage.txt:16: expected: tile"},
        Mistake{"sectionWraps", "section1 4294967401\n", "stage.txt:1: section1 needs a number"},
        Mistake{"sectionBeyondInt32", "section2 -2147483649\n", "stage.txt:1: section2 needs a number"},
        Mistake{"unknownLine", "length 3\n", "stage.txt:1: unknown line"},
        Mistake{"tooLong", "row " + std::string(MAP_COLUMNS + 1, '.') + "\n",
                "stage.txt:1: a row has more than 2000 columns"}),
    [](const testing::TestParamInfo<Mistake>& info) { return std::string(info.param.name); });

}  // namespace
