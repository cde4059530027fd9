// Stage folders made to hurt the editor's own reading: each opens (with what could be read) or is
// refused with its reason, at once, without blocking and without allocating what the file asks for.
#include "content/StageFile.h"
#include "editor/Editor.h"
#include "editor/EditorFolder.h"
#include "editor/EditorMap.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"
#include "fakes/ScriptedInput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every map that is expected to open has this many columns; above 20, so that the section columns
// 10 and 20 lie inside it.
const int kLength = 30;

// 15 rows of `columns` characters, ground in the last; `end` ends every line.
std::string MapText(int columns, const std::string& end = "\n")
{
    std::string text = "# mine" + end + "section1 10" + end + "section2 20" + end;
    // The 4s of the last row are read back through EditedCell(MAP_ROWS - 1, 0), which tells a
    // parsed map from one of nothing but sky.
    for (int r = 0; r < MAP_ROWS; ++r)
        text += "row " + std::string(columns, r == MAP_ROWS - 1 ? '4' : '.') + end;
    return text;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // next step resizes or opens the file. A std::string is written by its size, so a NUL inside
    // it goes out too.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path)
{
    // Binary, so that a carriage return would reach the caller as it stands; a file that cannot be
    // opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A "stage.dat" header (length, section columns) and `columns` columns of sky.
std::string BinaryMap(int32_t length, int columns)
{
    // The length is stored as given and never checked against `columns`, so a header can claim -5
    // or INT32_MAX columns over the cells of 30.
    int32_t header[3] = {length, 10, 20};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + std::string(sizeof(int32_t) * MAP_ROWS * columns, '\0');
}

// One folder to build and the result both CheckEditorFolder and OpenEditor must give for it.
// `make` returns nothing because ASSERT_EQ needs a void function; a failed one leaves only the
// lambda, and the case still runs.
struct HostileCase {
    const char* name;
    std::function<void(const std::string& folder)> make;
    bool opens;
    const char* said;  // part of what goes to the errors stream; "" for nothing
};

class EditorFolderTest : public testing::Test {
public:
    ScratchDirectory scratch;
    ScriptedInput input;
    RecordingDraw draw;

    // The editor is reached through free functions and holds no place in the fixture, so it is
    // closed here even when an ASSERT ends a test early, while `draw` and `input` still exist.
    void TearDown() override { CloseEditor(); }
};

TEST_F(EditorFolderTest, HostileFilesOpenWithWhatCanBeReadOrAreRefusedWithTheReason)
{
    const HostileCase cases[] = {
        {"fifo",
         [](const std::string& f) {
             // A well-formed "stage.dat" lies beside the FIFO, so the refusal also shows that a
             // bad "stage.txt" is not passed over for it.
             WriteBytes(f + "/stage.dat", BinaryMap(kLength, kLength));
             // Nothing ever writes to this FIFO: a plain blocking open for reading would hang the
             // test here.
             ASSERT_EQ(0, mkfifo((f + "/stage.txt").c_str(), 0644));
         },
         false, "stage.txt: not a regular file"},
        {"link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f + "/stage.txt"); }, false,
         "stage.txt: not a regular file"},
        {"directory", [](const std::string& f) { fs::create_directory(f + "/stage.txt"); }, false,
         "stage.txt: not a regular file"},
        {"100 MB",
         [](const std::string& f) {
             WriteBytes(f + "/stage.txt", MapText(kLength));
             // Growing the file fills it with zero bytes after a valid map, to 104857600 bytes, so
             // only its size stands against it.
             fs::resize_file(f + "/stage.txt", 100u << 20);
         },
         false, "stage.txt: larger than the 16777216 bytes"},
        {"2001 columns", [](const std::string& f) { WriteBytes(f + "/stage.txt", MapText(MAP_COLUMNS + 1)); }, false,
         "more than 2000 columns"},
        {"NUL in a row",
         [](const std::string& f) {
             std::string text = MapText(kLength);
             // `find` gives the 'r' of the first row; 4 further is its first tile and 7 its
             // fourth, which is column 3 counted from 0.
             text[text.find("row ") + 7] = '\0';
             WriteBytes(f + "/stage.txt", text);
         },
         false, "column 3: byte 0x00 is not a tile character"},
        {"CR LF", [](const std::string& f) { WriteBytes(f + "/stage.txt", MapText(kLength, "\r\n")); }, true, ""},
        {"20001 comment lines",
         [](const std::string& f) {
             std::string comments;
             // `<=` makes 20001 lines, one over the limit even before the comment in MapText is
             // counted.
             for (int i = 0; i <= 20000; ++i)
                 comments += "#\n";
             WriteBytes(f + "/stage.txt", comments + MapText(kLength));
         },
         false, "more than 20000 comment and blank lines"},
        {"negative length", [](const std::string& f) { WriteBytes(f + "/stage.dat", BinaryMap(-5, kLength)); }, false,
         "stage.dat: not a stage map"},
        {"huge length", [](const std::string& f) { WriteBytes(f + "/stage.dat", BinaryMap(INT32_MAX, kLength)); },
         false, "stage.dat: not a stage map"},
        {"no map", [](const std::string&) {}, false, "stage.dat: missing (and no stage.txt)"},
        {"edit.csv of one 10 MB line",
         [](const std::string& f) {
             WriteBytes(f + "/stage.txt", MapText(kLength));
             WriteBytes(f + "/edit.csv", std::string(10u << 20, '7'));
         },
         true, ""},
        {"edit.csv a FIFO",
         [](const std::string& f) {
             WriteBytes(f + "/stage.txt", MapText(kLength));
             // The same blocking danger as for "stage.txt", but here the map must open without the
             // values.
             ASSERT_EQ(0, mkfifo((f + "/edit.csv").c_str(), 0644));
         },
         true, ""},
    };
    int number = 0;
    for (const HostileCase& c : cases) {
        // Each case gets a new folder (case1, case2, ...), so no file of an earlier case is found.
        std::string folder = scratch.Path() + "/case" + std::to_string(++number);
        fs::create_directory(folder);
        c.make(folder);
        // Checked first, then opened: the check must give the same status and leave no editor
        // open, which EditorOpen() confirms after each pass.
        for (bool open : {false, true}) {
            char* said = nullptr;
            size_t size = 0;
            FILE* errors = open_memstream(&said, &size);
            ASSERT_NE(nullptr, errors);
            int status =
                open ? OpenEditor(&draw, &input, folder.c_str(), errors) : CheckEditorFolder(folder.c_str(), errors);
            // open_memstream sets `said` and `size` only on a flush or close, so the stream is
            // closed before the text is read. The buffer is then the caller's to free, hence the
            // copy into `text`.
            fclose(errors);
            std::string text = said ? said : "";
            free(said);
            EXPECT_EQ(c.opens ? 0 : -1, status) << c.name << (open ? " (opened)" : " (checked)") << ": " << text;
            EXPECT_NE(std::string::npos, text.find(c.said)) << c.name << ": " << text;
            EXPECT_EQ(open && c.opens, EditorOpen()) << c.name;
        }
        if (!c.opens)
            continue;
        EXPECT_EQ(kLength, EditedHeader().length) << c.name;
        EXPECT_EQ(4, EditedCell(MAP_ROWS - 1, 0)) << c.name;
        EXPECT_EQ(100, EditorKindParams(0).life) << c.name << ": an unread edit.csv leaves every value 100";
        // Closed before the next case, whose check pass expects EditorOpen() to be false.
        CloseEditor();
    }
}

// The CR LF file is saved in the compiler's form, with line feeds only and its comment kept.
TEST_F(EditorFolderTest, ACrLfFileIsSavedWithLineFeeds)
{
    std::string folder = scratch.Path() + "/crlf";
    fs::create_directory(folder);
    WriteBytes(folder + "/stage.txt", MapText(kLength, "\r\n"));
    ASSERT_EQ(0, OpenEditor(&draw, &input, folder.c_str(), stderr));
    ASSERT_EQ(0, SaveEditorFolder(stderr));
    std::string saved = ReadBytes(folder + "/stage.txt");
    EXPECT_EQ(std::string::npos, saved.find('\r'));
    // Found at offset 0, so the comment still leads the file and its line ends in a bare line
    // feed.
    EXPECT_EQ(0u, saved.find("# mine\n"));
}

// A folder the editor may not read is refused with the system's reason (root reads any folder).
TEST_F(EditorFolderTest, AnUnreadableFolderIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads an unreadable folder";
    std::string folder = scratch.Path() + "/locked";
    fs::create_directory(folder);
    WriteBytes(folder + "/stage.txt", MapText(kLength));
    // Mode 0 takes away search as well as reading, so the file has to be written before this.
    chmod(folder.c_str(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, CheckEditorFolder(folder.c_str(), stderr));
    std::string said = testing::internal::GetCapturedStderr();
    // Given back at once, so that the folder's contents can be reached and removed again.
    chmod(folder.c_str(), 0755);
    EXPECT_NE(std::string::npos, said.find("Permission denied")) << said;
}

// A "stage.txt" that is a link to another folder's file is read through the link, and saving
// replaces the link with a file of the folder's own: nothing is written into the other folder.
TEST_F(EditorFolderTest, SavingOverALinkReplacesTheLinkNotTheFileItNames)
{
    std::string other = scratch.Path() + "/other", folder = scratch.Path() + "/mine";
    fs::create_directory(other);
    fs::create_directory(folder);
    std::string original = MapText(kLength);
    WriteBytes(other + "/stage.txt", original);
    fs::create_symlink(other + "/stage.txt", folder + "/stage.txt");
    ASSERT_EQ(0, OpenEditor(&draw, &input, folder.c_str(), stderr));
    // Changes a sky cell, so the saved text must differ from `original` and the comparisons below
    // can tell which file was written.
    ASSERT_EQ(0, SetEditedCell(3, 3, 5));
    ASSERT_EQ(0, SaveEditorFolder(stderr));
    // is_regular_file follows links and would hold for the old link too, so the link itself is
    // tested first.
    EXPECT_FALSE(fs::is_symlink(folder + "/stage.txt"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/stage.txt"));
    EXPECT_EQ(original, ReadBytes(other + "/stage.txt"));
    EXPECT_NE(original, ReadBytes(folder + "/stage.txt"));
    // Still a single entry: saving left no additional file beside the link's target either.
    EXPECT_EQ(1u, std::distance(fs::directory_iterator(other), fs::directory_iterator()));
}

}  // namespace
