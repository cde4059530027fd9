/*
 * Runs CheckStageFolder on small stage folders and compares its exit status and report. StageFiles
 * holds a complete stage in memory; each entry of the case table changes one aspect of a fresh
 * copy, which is then written to the folder "s" in a scratch directory and checked. Further tests
 * cover a binary map without its text and paths that are a device link, a pipe or a directory. The
 * settings are globals shared by all of this, so they are reset before a stage's rules are turned
 * into bytes.
 */
#include "StageTools.h"
#include "content/Settings.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A stage that passes every check: 60 columns, ground along the top and bottom rows, an enemy of
// each kind, the boss in section 2, full parameter lines, default rules and every function.
struct StageFiles {
    // Indexed as rows[row][column], with the same numbers the report uses for a marker's place.
    std::vector<std::string> rows;
    // The boss at column 45 fits a section2 of 40. The cases below move section2 to 43, which
    // gives a warning, and to 50, which is an error.
    int section1 = 25, section2 = 40;
    std::string edit, script;
    std::vector<unsigned char> config;

    StageFiles()
    {
        for (int r = 0; r < MAP_ROWS; ++r)
            rows.push_back(std::string(60, r == 0 || r == MAP_ROWS - 1 ? '5' : '.'));
        // The markers start at column 22 because one on the first screen never appears, which has
        // a case of its own (column 10). The cases rely on these places, so moving a marker means
        // changing their expected texts as well.
        rows[5][22] = '8';
        rows[6][27] = 'd';
        rows[6][28] = '9';
        rows[7][32] = 'a';
        rows[8][35] = 'b';
        rows[7][45] = 'c';
        edit = "label,life,speed,shotSpeed,shotInterval,itemWeight,a,b,c\n";
        for (int line = 0; line < 9; ++line)
            edit += "row," + std::string(line == 8 ? "150" : "100") + ",100,100,100,100,100,100,100\n";
        script = "";
        for (const char* name : {"Enemy0", "Enemy1", "Enemy2", "Enemy3", "Boss0", "Boss1", "Boss2"})
            script += std::string("function ") + name + "(id, age) SetSpeedX(id, -2) end\n";
        // Rules() writes whatever the globals hold, so they must be back at their defaults first,
        // or the values of an earlier test would end up in this stage.
        ResetSettings(true);
        config = Rules();
    }

    // The 114 bytes of the settings file with the entries' current values.
    static std::vector<unsigned char> Rules()
    {
        // The stream allocates the buffer and sets buffer and size when it is closed, so both are
        // read only after fclose. The bytes are copied out before the buffer is freed.
        char* buffer = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        for (PARAM_SET* entry : settingsTable)
            entry->Write(out);
        fclose(out);
        std::vector<unsigned char> bytes(buffer, buffer + size);
        free(buffer);
        return bytes;
    }

    std::string MapText() const
    {
        std::string text = "section1 " + std::to_string(section1) + "\nsection2 " + std::to_string(section2) + "\n";
        for (const std::string& row : rows)
            text += "row " + row + "\n";
        return text;
    }
};

// One broken stage and what the check must say about it. An empty expected list is a demand as
// well: the report must then be empty.
struct CheckCase {
    const char* name;
    std::function<void(StageFiles&)> change;
    // The loop looks up only stage.txt and edit.csv here; config.dat and enemy.lua are written in
    // every case.
    std::vector<std::string> missing;  // files not written
    int status;
    std::vector<std::string> expected;  // lines (or their starts) the report must hold
};

// Returns the report as text and the exit status through the pointer. As in Rules(), the stream is
// closed before its buffer is read.
std::string Check(const char* folder, int* status)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    *status = CheckStageFolder(folder, out);
    fclose(out);
    std::string report(buffer, size);
    free(buffer);
    return report;
}

bool Listed(const std::vector<std::string>& list, const std::string& name)
{
    for (const std::string& item : list)
        if (item == name)
            return true;
    return false;
}

TEST(StageCheckTest, BrokenStageFoldersGiveTheirMessagesAndExitStatus)
{
    const CheckCase cases[] = {
        {"sound stage", [](StageFiles&) {}, {}, 0, {}},
        {"short map",
         [](StageFiles& s) {
             for (std::string& row : s.rows)
                 row.resize(12);
             // Both sections are moved inside the 12 columns, so that the width is what the case
             // is about and not a section outside the map.
             s.section1 = 2;
             s.section2 = 5;
         },
         {},
         1,
         {"error: s/stage.txt: the map has 12 columns; a stage needs more than 20"}},
        {"section outside the map",
         [](StageFiles& s) { s.section2 = 999; },
         {},
         1,
         {"error: s/stage.txt: section2 999 lies outside the map (columns 0..59)"}},
        {"sections swapped",
         [](StageFiles& s) {
             // Both columns lie inside the map (0..59), so only their order is wrong.
             s.section1 = 42;
             s.section2 = 30;
         },
         {},
         1,
         {"error: s/stage.txt: section2 30 comes before section1 42"}},
        {"boss before section 2",
         [](StageFiles& s) { s.section2 = 50; },
         {},
         1,
         {"error: s/stage.txt: row 7 column 45: the boss is met in section 1, not in section 2"}},
        {"boss just after section 2",
         [](StageFiles& s) { s.section2 = 43; },
         {},
         0,
         {"warning: s/stage.txt: row 7 column 45: a game started at section 2 starts past the boss"}},
        {"no boss",
         [](StageFiles& s) { s.rows[7][45] = '.'; },
         {},
         0,
         {"warning: s/stage.txt: no boss marker: the stage ends when the scroll reaches the end of the map"}},
        {"marker inside ground",
         [](StageFiles& s) {
             // Ground on both sides of the marker at column 22 puts it inside ground.
             s.rows[5][21] = '4';
             s.rows[5][23] = '4';
         },
         {},
         1,
         {"error: s/stage.txt: row 5 column 22: enemy marker inside ground"}},
        {"marker on the first screen",
         [](StageFiles& s) { s.rows[3][10] = '9'; },
         {},
         0,
         {"warning: s/stage.txt: row 3 column 10: the marker is on screen at the start and never appears"}},
        {"closed passage",
         [](StageFiles& s) {
             // Column 30 is open only at row 9 and column 31 only at row 8. Each has a gap, but
             // the two do not meet side by side, so the way ends at column 31.
             for (int r = 1; r < 14; ++r)
                 s.rows[r][30] = r == 9 ? '.' : '4';
             s.rows[9][31] = '4';
             for (int r = 1; r < 14; ++r)
                 s.rows[r][31] = r == 8 ? '.' : '4';
         },
         {},
         1,
         {"error: s/stage.txt: column 31: no passage left for the ship"}},
        {"map text mistake",
         [](StageFiles& s) { s.rows[4][3] = '!'; },
         {},
         1,
         {"error: s/stage.txt:7: column 3: '!' is not a tile character"}},
        {"no map",
         [](StageFiles&) {},
         {"stage.txt"},
         1,
         {"error: s/stage.dat: missing (and no stage.txt): the game keeps the previous stage's map"}},
        {"parameter lines with wrong counts",
         [](StageFiles& s) { s.edit = "heading\nk0,1,2,3,4,5\nk1,1,2,3,4,5,6,7,8,9\n"; },
         {},
         1,
         {"error: s/edit.csv:2: enemy kind 0: 5 values, expected 8 (the missing ones stay 100 %)",
          "error: s/edit.csv:3: enemy kind 1: 9 values, expected 8 (the extra ones are ignored)",
          "error: s/edit.csv:10: section 2: 0 values, expected 8"}},
        {"parameter values that are not whole numbers in range",
         [](StageFiles& s) {
             // Text that is no whole number is read up to the first character that does not fit:
             // abc gives 0, 1e9 gives 1 and 50abc gives 50. The second line tests the limits
             // instead: shotInterval starts at 1, itemWeight at 0, and 99999999999 exceeds
             // 2147483647. Its last value ends in a carriage return, which must not show up in the
             // message.
             s.edit = "heading\nk0,abc,1e9,50abc,100,100,0,0,0\nk1, 80 ,100,100,0,-1,0,0,99999999999\r\n";
             // Eight acceptable values on each remaining line keep the errors to the first two
             // kinds.
             for (int line = 2; line < 9; ++line)
                 s.edit += "row,100,100,100,100,100,0,0,0\n";
         },
         {},
         1,
         {"error: s/edit.csv:2: enemy kind 0: life 'abc' is not a whole number (the game reads 0)",
          "error: s/edit.csv:2: enemy kind 0: speed '1e9' is not a whole number (the game reads 1)",
          "error: s/edit.csv:2: enemy kind 0: shotSpeed '50abc' is not a whole number (the game reads 50)",
          "error: s/edit.csv:3: enemy kind 1: shotInterval '0' is outside 1..2147483647",
          "error: s/edit.csv:3: enemy kind 1: itemWeight '-1' is outside 0..2147483647",
          "error: s/edit.csv:3: enemy kind 1: unused '99999999999' is outside -2147483648..2147483647"}},
        {"parameters without their heading",
         [](StageFiles& s) { s.edit = s.edit.substr(s.edit.find('\n') + 1); },
         {},
         1,
         {"error: s/edit.csv:1: the first line holds numbers, not the heading: the game skips it as the heading "
          "and reads every line one up"}},
        {"no parameters",
         [](StageFiles&) {},
         {"edit.csv"},
         0,
         {"warning: s/edit.csv: missing: every enemy takes 100 % of the base settings"}},
        {"rule out of range",
         [](StageFiles& s) {
             // The bytes come from the globals, so the bad values are set there, written out, and
             // reset again before the check runs.
             ResetSettings(true);
             scrollSpeed = 20.0;
             extraEnemies = -1;
             s.config = StageFiles::Rules();
             ResetSettings(true);
         },
         {},
         1,
         {"error: s/config.dat: scrollSpeed 20 is outside its range 0.1..15",
          "error: s/config.dat: extraEnemies -1 is outside its range 0..16"}},
        {"short rules",
         [](StageFiles& s) { s.config.resize(50); },
         {},
         1,
         {"error: s/config.dat: 50 bytes, expected 114"}},
        {"script syntax error",
         [](StageFiles& s) { s.script = "function Enemy0(id)\n  x = = 1\nend\n"; },
         {},
         1,
         {"error: s/enemy.lua:2: unexpected symbol near '='",
          "error: s/enemy.lua: fails to load: the game runs data/enemy.lua as well"}},
        {"script calls the game at its top level",
         [](StageFiles& s) { s.script += "local n = GetStage()\n"; },
         {},
         1,
         {"error: s/enemy.lua:8: attempt to call global 'GetStage' (a nil value)"}},
        {"function missing for a kind the map places",
         [](StageFiles& s) {
             // Enemy1, Boss0 and Boss1 are left out. The map places an enemy that needs Enemy1,
             // hence an error; no boss on it needs Boss0, so that gives just a warning.
             s.script = "function Enemy0(id) end function Enemy2(id) end function Enemy3(id) end "
                        "function Boss2(id) end";
         },
         {},
         1,
         {"error: s/enemy.lua: function Enemy1 is not defined (the map places such enemies",
          "warning: s/enemy.lua: function Boss0 is not defined"}},
        {"boss function missing",
         [](StageFiles& s) {
             // The boss on this map needs Boss2, so its absence is an error, unlike that of Boss0
             // in the case above.
             s.script = "function Enemy0() end function Enemy1() end "
                        "function Enemy2() end function Enemy3() end";
         },
         {},
         1,
         {"error: s/enemy.lua: function Boss2 is not defined (the map places the boss there"}},
    };

    // A new directory and a new StageFiles for each case keep one case's changes out of the next.
    // The change has to run before the files are written.
    for (const CheckCase& c : cases) {
        ScratchDirectory scratch;
        StageFiles files;
        c.change(files);
        if (!Listed(c.missing, "stage.txt"))
            scratch.Write("s\\stage.txt", files.MapText());
        if (!Listed(c.missing, "edit.csv"))
            scratch.Write("s\\edit.csv", files.edit);
        scratch.Write("s\\config.dat", std::string(files.config.begin(), files.config.end()));
        scratch.Write("s\\enemy.lua", files.script);

        int status = -1;
        std::string report = Check("s", &status);
        EXPECT_EQ(c.status, status) << c.name << "\n" << report;
        for (const std::string& line : c.expected) {
            // An expected text must start a line of the report, either at its very beginning or
            // after a line break. The rest of that line is free, so a case may give only the start
            // of a message.
            EXPECT_TRUE(report.find(line) == 0 || report.find("\n" + line) != std::string::npos)
                << c.name << ": expected \"" << line << "\" in\n"
                << report;
        }
        // This holds the unchanged stage to complete silence. Without it, a message that
        // StageFiles itself caused would go unnoticed in the other cases.
        if (c.expected.empty()) {
            EXPECT_EQ("", report) << c.name;
        }
        if (std::string(c.name) == "parameters without their heading") {
            EXPECT_EQ(std::string::npos, report.find("edit.csv:10")) << "no count finding a line off:\n" << report;
        }
    }
}

TEST(StageCheckTest, ReadsABinaryMapWhenThereIsNoText)
{
    ScratchDirectory scratch;
    // No stage.txt is written, so the check has to turn to this file.
    std::string bytes(12, '\0');
    bytes[0] = 10;  // 10 columns, but the file holds none of them
    scratch.Write("s\\stage.dat", bytes);
    // Starts at 0, so the expected 1 has to come from the check.
    int status = 0;
    std::string report = Check("s", &status);
    EXPECT_EQ(1, status);
    EXPECT_NE(std::string::npos, report.find("error: s/stage.dat: not a stage map")) << report;
}

}  // namespace

namespace {

// Files that are not files end the check at once instead of reading forever or blocking; each is
// named in the report.
TEST(StageCheckTest, FilesThatAreNotFilesAreNamedAndNotRead)
{
    // The link to /dev/zero never reaches an end, opening a pipe waits for a writer, and a
    // directory has no contents to read as a file. A check that simply opened and read them would
    // hang on the first two.
    enum Kind { ZERO_LINK, FIFO, FOLDER };
    for (Kind kind : {ZERO_LINK, FIFO, FOLDER}) {
        for (const char* name : {"stage.txt", "edit.csv", "config.dat", "rules.txt", "enemy.lua"}) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(kind));
            ScratchDirectory scratch;
            StageFiles files;
            // rules.txt is read where there is no config.dat.
            const bool rulesText = strcmp(name, "rules.txt") == 0;
            scratch.Write("s\\stage.txt", files.MapText());
            scratch.Write("s\\edit.csv", files.edit);
            if (!rulesText)
                scratch.Write("s\\config.dat", std::string(files.config.begin(), files.config.end()));
            scratch.Write("s\\enemy.lua", files.script);
            std::string path = std::string("s/") + name;
            // The link, pipe or directory can only be made where the name is free, so the ordinary
            // file goes first. rules.txt was never written and needs no removal.
            if (!rulesText) {
                ASSERT_EQ(0, remove(path.c_str()));
            }
            int made = kind == ZERO_LINK ? symlink("/dev/zero", path.c_str())
                       : kind == FIFO    ? mkfifo(path.c_str(), 0644)
                                         : mkdir(path.c_str(), 0755);
            ASSERT_EQ(0, made);
            int status = -1;
            // Captured and thrown away, so that anything printed there during the check stays out
            // of the test's output.
            testing::internal::CaptureStderr();
            std::string report = Check("s", &status);
            testing::internal::GetCapturedStderr();
            EXPECT_NE(std::string::npos, report.find(path)) << report;
            // Only the map is held to status 1. For the other files the test asks just that the
            // report names them.
            if (strcmp(name, "stage.txt") == 0) {
                EXPECT_EQ(1, status) << report;
            }
        }
    }
}

}  // namespace
