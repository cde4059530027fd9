#include "editor/EditorFolder.h"
#include "editor/EditorMap.h"
#include "editor/EditorText.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int32_t rows[MAP_ROWS][MAP_COLUMNS];

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads `text` and composes it again.
std::string RoundTrip(const std::string& text)
{
    StageMapHeader header;
    EXPECT_EQ(0, ReadEditorText(text.data(), text.size(), "stage.txt", stderr, &header, rows));
    std::string saved;
    EXPECT_TRUE(ComposeEditorText(header, rows, &saved));
    return saved;
}

std::string Rows(const std::string& cells, int count)
{
    std::string text;
    for (int r = 0; r < count; ++r)
        text += "row " + cells + "\n";
    return text;
}

TEST(EditorText, AuthorLinesStayBeforeWhatTheyPreceded)
{
    // An author's file: comments at the top, before a section line, between rows, before a tile line
    // and at the end, blank lines, an old ruler of another shape and no heading.
    std::string authored = "# My stage\n\n# made by hand\nsection1 2\n# the second section\nsection2 4\n"
                           "#   0    5\n" +
                           Rows("..1..?", 7) + "  \n# the middle\n" + Rows("..1..?", 8) +
                           "# a large code\ntile 0 5 99\n" +
                           "tile 1 5 99\ntile 2 5 99\ntile 3 5 99\ntile 4 5 99\n"
                           "tile 5 5 99\ntile 6 5 99\ntile 7 5 99\ntile 8 5 99\ntile 9 5 99\ntile 10 5 99\n"
                           "tile 11 5 99\ntile 12 5 99\ntile 13 5 99\ntile 14 5 99\n# the end\n";
    std::string saved = RoundTrip(authored);
    std::string expected = "# My stage\n\n# made by hand\n# stage map: 6 columns\nsection1 2\n# the second section\n"
                           "section2 4\n#   0\n" +
                           Rows("..1..?", 7) + "  \n# the middle\n" + Rows("..1..?", 8) + "# a large code\n";
    for (int r = 0; r < MAP_ROWS; ++r)
        expected += "tile " + std::to_string(r) + " 5 99\n";
    expected += "# the end\n";
    EXPECT_EQ(expected, saved);
    // The saved form reads back to itself.
    EXPECT_EQ(saved, RoundTrip(saved));
}

TEST(EditorText, CommentsOfLinesThatAreGoneStayInOrder)
{
    // A comment before a tile line whose code is painted over goes to the end, in order.
    std::string text = Rows("?", 15) + "# before the tiles\n";
    for (int r = 0; r < MAP_ROWS; ++r)
        text += "tile " + std::to_string(r) + " 0 70\n";
    text += "# last\n";
    StageMapHeader header;
    ASSERT_EQ(0, ReadEditorText(text.data(), text.size(), "stage.txt", stderr, &header, rows));
    for (int r = 0; r < MAP_ROWS; ++r)
        rows[r][0] = 1;
    std::string saved;
    ASSERT_TRUE(ComposeEditorText(header, rows, &saved));
    EXPECT_NE(std::string::npos, saved.find("row 1\n# before the tiles\n# last\n"));
    EXPECT_EQ(saved.size() - 7, saved.rfind("# last\n"));
}

TEST(EditorText, AMistakeIsSaidAndKeepsTheLinesKept)
{
    std::string good = "# kept\n" + Rows("..", 15);
    StageMapHeader header;
    ASSERT_EQ(0, ReadEditorText(good.data(), good.size(), "stage.txt", stderr, &header, rows));
    char* buffer = nullptr;
    size_t size = 0;
    FILE* errors = open_memstream(&buffer, &size);
    std::string bad = "# other\n" + Rows("..", 14);
    StageMapHeader ignored;
    EXPECT_EQ(-1, ReadEditorText(bad.data(), bad.size(), "bad.txt", errors, &ignored, rows));
    fclose(errors);
    EXPECT_NE(std::string::npos, std::string(buffer, size).find("bad.txt:"));
    free(buffer);
    std::string saved;
    ASSERT_TRUE(ComposeEditorText(header, rows, &saved));
    EXPECT_EQ(0u, saved.find("# kept\n"));
}

// Every shipped text form is in the saved form: opened and saved unchanged it keeps its bytes, and
// undoing every change before saving gives them back.
TEST(EditorText, ShippedStagesSaveByteForByte)
{
    ScratchDirectory scratch;
    for (const char* stage : {"stage00", "stage01", "stage02", "stage03", "stage_edit"}) {
        SCOPED_TRACE(stage);
        std::string original = Slurp(std::string(VELTORIX_STAGE_ASSETS) + "/" + stage + "/stage.txt");
        ASSERT_FALSE(original.empty());
        std::string folder = scratch.Path() + "/" + stage;
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "/stage.txt", std::ios::binary) << original;

        ASSERT_EQ(0, ReadEditorFolder(folder.c_str(), stderr));
        ASSERT_EQ(0, SaveEditorFolder(stderr));
        EXPECT_EQ(original, Slurp(folder + "/stage.txt"));

        ASSERT_EQ(0, ReadEditorFolder(folder.c_str(), stderr));
        SetEditedCell(3, 30, 12);
        FillEditedCells(0, 40, 5, 60, 5);
        InsertEditedColumn(10);
        DeleteEditedColumn(70);
        SetSectionColumn(1, 25);
        ASSERT_EQ(0, SaveEditorFolder(stderr));
        EXPECT_NE(original, Slurp(folder + "/stage.txt"));
        while (UndoEditStep()) {
        }
        EXPECT_TRUE(EditorMapChanged());  // differs from what was just written
        ASSERT_EQ(0, SaveEditorFolder(stderr));
        EXPECT_EQ(original, Slurp(folder + "/stage.txt"));
        EXPECT_FALSE(EditorMapChanged());
    }
}

}  // namespace
