/*
 * Covers what a stage takes from disk: CSV records, the binary map, the parameter and rule files,
 * the image set layout and the music. StageTest points drawModule and soundModule at recording
 * fakes and gives the map globals recognisable values; a test writes files into the scratch
 * directory, calls a loader, and reads the result from the globals and the fakes. LoadStage takes
 * a stage number, or a negative one for the stage_edit folder. LoadImageSet and the music
 * selectors compare the choice with what is current, so tests set the current one to -10 to force
 * a load.
 */
#include "app/HJKFile.h"
#include "content/Csv.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageFile.h"
#include "fakes/FakeSound.h"
#include "fakes/RecordingDraw.h"
#include "fakes/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- CSV records ----------------------------------------------------------------------------

struct CsvCase {
    // Also becomes the name of the generated test, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* text;
    // Index of the value at which the line ended, counted from 0: "label,1,2" gives 1 and four
    // values give 3. A line that goes on past the fourth value gives 4.
    int expectedResult;
    std::vector<int32_t> expected;  // after reading into four values preset to 7
    const char* nextLine;           // what the next record starts with
};

class CsvRecordTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvRecordTest, ReadsValuesAsTheFileFormatSays)
{
    const CsvCase& c = GetParam();
    // fmemopen takes a pointer to non-const characters, so the text is copied into a string first.
    std::string text = c.text;
    FILE* file = fmemopen(&text[0], text.size(), "r");
    ASSERT_NE(nullptr, file);
    // The preset 7 tells a value that was left alone from one read as 0: "x,,,," must give four
    // zeros, while "label,1,2" keeps 7 in the last two.
    int32_t values[4] = {7, 7, 7, 7};
    EXPECT_EQ(c.expectedResult, ReadCsvRecord(file, 4, values));
    EXPECT_EQ(c.expected, std::vector<int32_t>(values, values + 4));
    char next[32] = "";
    // fgets returns null at the end of the file, which matches the cases that expect an empty next
    // line. What it reads otherwise shows that the record took its own line feed and nothing more.
    if (!fgets(next, sizeof next, file))
        next[0] = '\0';
    EXPECT_STREQ(c.nextLine, next);
    fclose(file);
}

// The cases hold just the c_str() pointers of the two texts below, so the strings stay at
// namespace scope for the whole run.
const std::string overlongField(130, '9');
// The first 128 of the 130 nines use up the first field without giving a value, so it keeps 7. The
// two nines left over are read as the second value, 99, and 5 and 6 follow.
const std::string overlongText = "label," + overlongField + ",5,6\nnext\n";
// The label ends after 256 characters, and the remaining 44 letters are taken as the first value,
// which reads as 0. Then come 1, 2 and 3, and the 4 is skipped as an extra value, so the result is
// 4.
const std::string longLabelText = std::string(300, 'L') + ",1,2,3,4\nnext\n";

// A field gives the number it begins with: "12abc" reads as 12, while "ab" and an empty field read
// as 0. Numbers too large for int32_t stop at its limits.
INSTANTIATE_TEST_SUITE_P(
    Records, CsvRecordTest,
    testing::Values(
        CsvCase{"fullLineEndsAtTheLastValue", "label,1,2,3,4\nnext\n", 3, {1, 2, 3, 4}, "next\n"},
        CsvCase{"extraValuesSkipped", "label,1,2,3,4,5,6\nnext\n", 4, {1, 2, 3, 4}, "next\n"},
        CsvCase{"shortLineKeepsTheRest", "label,1,2\nnext\n", 1, {1, 2, 7, 7}, "next\n"},
        CsvCase{"signsSpacesAndJunk", "x, -5,+6,12abc,  ab\nnext\n", 3, {-5, 6, 12, 0}, "next\n"},
        CsvCase{"emptyFieldsAreZero", "x,,,,\nnext\n", 3, {0, 0, 0, 0}, "next\n"},
        CsvCase{"crlfLine", "x,1,2,3,4\r\nnext\n", 3, {1, 2, 3, 4}, "next\n"},
        CsvCase{"crlfShortLine", "x,1,2\r\nnext\n", 1, {1, 2, 7, 7}, "next\n"},
        CsvCase{"lastLineWithoutLineFeed", "x,1,2", 1, {1, 2, 7, 7}, ""},
        CsvCase{"overlongFieldLeftUntouched", overlongText.c_str(), 3, {7, 99, 5, 6}, "next\n"},
        CsvCase{"labelOfAtMost256Characters", longLabelText.c_str(), 4, {static_cast<int32_t>(0), 1, 2, 3}, "next\n"},
        CsvCase{"hugeNumberSaturates", "x,99999999999,-99999999999,1,2\n", 3, {INT32_MAX, INT32_MIN, 1, 2}, ""}),
    [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(CsvTest, ColorAndIntReadIntoZeroedValues)
{
    std::string text = "c,255,128\nc,0x10,300,-1\nflag\nx,5\n";
    FILE* file = fmemopen(&text[0], text.size(), "r");
    ASSERT_NE(nullptr, file);
    // The top byte is FF, 255 gives FF, 128 gives 80, and the blue that the line leaves out stays
    // 00.
    EXPECT_EQ(0xFFFF8000u, ReadCsvColor(file)) << "blue not supplied";
    // 300 is 0x12C, of which the low byte 2C is kept, and -1 gives FF.
    EXPECT_EQ(0xFF002CFFu, ReadCsvColor(file)) << "0x10 reads as 0, 300 & 0xFF, -1 & 0xFF";
    EXPECT_EQ(5, ReadCsvInt(file)) << "a line without a comma is taken into the next line's label";
    EXPECT_EQ(0, ReadCsvInt(file)) << "at the end of the file";
    fclose(file);
}

TEST(CsvTest, SkipLineStopsAfterTheLineFeedOrAtTheEnd)
{
    std::string text = "heading,a,b\nx,5\n";
    FILE* file = fmemopen(&text[0], text.size(), "r");
    SkipLine(file);
    EXPECT_EQ(5, ReadCsvInt(file));
    // The record before ended at the last line feed, so there is nothing left to skip and the call
    // must return at the end of the file.
    SkipLine(file);
    EXPECT_EQ(EOF, fgetc(file));
    fclose(file);
}

// ---- Stage files ------------------------------------------------------------------------------

std::string Int32Bytes(const std::vector<int32_t>& values)
{
    std::string bytes;
    for (int32_t v : values) {
        // The bytes are taken from the unsigned value, lowest first, so a negative number has a
        // defined pattern: 500 becomes F4 01 00 00 and -1 becomes four FF bytes.
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A map of `length` columns whose tile at (row, column) is row * 100 + column + 1.
std::string MapFile(int32_t length, int32_t section1, int32_t section2)
{
    // Three header values come first, 12 bytes, then the tiles row by row. With 15 rows of 4-byte
    // tiles each column adds 60 bytes.
    std::vector<int32_t> values = {length, section1, section2};
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < length; ++c)
            values.push_back(r * 100 + c + 1);
    }
    return Int32Bytes(values);
}

// Fills the whole table, including columns past stageLength, so that a load which writes too far
// can be noticed. SetUp uses -7, a code MapFile does not produce.
void FillMap(int32_t code)
{
    for (auto& row : tileMap) {
        for (int32_t& tile : row)
            tile = code;
    }
}

class StageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The loaders reach drawing and sound through these globals, so they must point at the
        // fakes before a loader is called.
        drawModule = &draw;
        soundModule = &sound;
        // With this at 1 LoadStage leaves the rules alone. Tests of a stage's own rules set it to
        // 0 themselves.
        customSettings = 1;
        // These three numbers differ from the map headers that the tests write, so finding them
        // after a load means that the header was not taken over.
        stageLength = 500;
        section1Column = 105;
        section2Column = 305;
        FillMap(-7);
    }
    void TearDown() override
    {
        // The fakes are members and go away with the fixture, so the globals must not go on
        // pointing at them.
        drawModule = nullptr;
        soundModule = nullptr;
    }

    ScratchDirectory scratch;
    RecordingDraw draw;
    FakeSound sound;
};

TEST_F(StageTest, LoadsTheMapHeaderAndRows)
{
    scratch.Write("data\\stage\\stage01\\stage.dat", MapFile(3, 40, 90));
    LoadStage(1);
    EXPECT_EQ(3, stageLength);
    EXPECT_EQ(40, section1Column);
    EXPECT_EQ(90, section2Column);
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r * 100 + c + 1, tileMap[r][c]) << r << "," << c;
        EXPECT_EQ(-7, tileMap[r][3]) << "columns beyond the length keep their codes";
    }
}

TEST_F(StageTest, OneColumnStageIsValid)
{
    scratch.Write("data\\stage\\stage00\\stage.dat", MapFile(1, 2, 3));
    LoadStage(0);
    EXPECT_EQ(1, stageLength);
    EXPECT_EQ(1, tileMap[0][0]);
    // Row 14, column 0 holds 14 * 100 + 0 + 1 = 1401. Column 1 is past the length and keeps the -7
    // from SetUp.
    EXPECT_EQ(1401, tileMap[14][0]);
    EXPECT_EQ(-7, tileMap[14][1]);
}

TEST_F(StageTest, NegativeStageReadsTheTestFolder)
{
    scratch.Write("stage_edit\\stage.dat", MapFile(2, 5, 6));
    LoadStage(-2);
    EXPECT_EQ(2, stageLength);
    EXPECT_EQ(5, section1Column);
}

// The map given in memory replaces the test folder's files, a copy taken when given; numbered
// stages still read their own, and null goes back to the files.
TEST_F(StageTest, TestStageMapInMemoryReplacesTheFolderFiles)
{
    scratch.Write("stage_edit\\stage.dat", MapFile(2, 5, 6));
    scratch.Write("data\\stage\\stage01\\stage.dat", MapFile(3, 40, 90));
    // Static storage keeps the large table off the stack and starts it zeroed.
    static int32_t rows[MAP_ROWS][MAP_COLUMNS];
    for (int r = 0; r < MAP_ROWS; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = r == 14 ? 5 : 0;
    rows[7][3] = TILE_BOSS;
    StageMapHeader header{4, 1, 2};
    SetTestStageMap(&header, rows);
    rows[7][3] = 0;
    LoadStage(-2);
    EXPECT_EQ(4, stageLength);
    EXPECT_EQ(1, section1Column);
    EXPECT_EQ(2, section2Column);
    EXPECT_EQ(TILE_BOSS, tileMap[7][3]) << "the copy taken when the map was given";
    EXPECT_EQ(5, tileMap[14][0]);
    LoadStage(1);
    EXPECT_EQ(3, stageLength) << "a numbered stage reads its own file";
    // The map in memory stays in force until it is withdrawn, so this call also keeps it from
    // reaching later tests.
    SetTestStageMap(nullptr, nullptr);
    LoadStage(-2);
    EXPECT_EQ(2, stageLength);
    EXPECT_EQ(5, section1Column);
}

TEST_F(StageTest, MissingMapKeepsThePreviousMap)
{
    scratch.Write("data\\stage\\stage00\\stage.dat", MapFile(4, 11, 22));
    LoadStage(0);
    // Stage 3 has no files here. The length, both section columns and the tiles of stage 0 must
    // stay, among them row 14, column 3 with 14 * 100 + 3 + 1 = 1404.
    LoadStage(3);
    EXPECT_EQ(4, stageLength);
    EXPECT_EQ(11, section1Column);
    EXPECT_EQ(22, section2Column);
    EXPECT_EQ(1404, tileMap[14][3]);
}

// An installed game reads its stages from the installed data, the player's own stage folders
// first: a file found in the player's folder wins, the others still come from the installation.
TEST_F(StageTest, ThePlayersStageFolderOverridesTheInstalledOneFileByFile)
{
    scratch.Write("installed\\data\\stage\\stage01\\stage.dat", MapFile(3, 40, 90));
    scratch.Write("installed\\data\\stage\\stage01\\edit.csv", "h\nk0,50\n");
    scratch.Write("installed\\stage_edit\\stage.dat", MapFile(3, 40, 90));
    scratch.Write("own\\data\\stage\\stage01\\stage.dat", MapFile(2, 7, 8));
    scratch.Write("own\\stage_edit\\stage.dat", MapFile(1, 5, 6));
    HJKFolders folders;
    // The order of the list is the order of the search, and it is applied to each file by itself:
    // stage.dat is found in the first folder, edit.csv only in the second.
    folders.data = {scratch.Path() + "/own", scratch.Path() + "/installed"};
    HJKSetFolders(folders);

    LoadStage(1);
    EXPECT_EQ(2, stageLength);
    EXPECT_EQ(7, section1Column);
    EXPECT_EQ(50, kindParams[0].life);  // edit.csv is only in the installation
    LoadStage(-2);
    EXPECT_EQ(1, stageLength);
    // Back to the default folders, because the setting outlives this test and its scratch
    // directory.
    HJKSetFolders(HJKFolders());
}

// Stage files that are not files (a link to /dev/zero, a FIFO, a folder) are passed over at once:
// loading neither reads forever nor blocks, and they count as missing.
TEST_F(StageTest, StageFilesThatAreNotFilesCountAsMissing)
{
    scratch.Write("stage_edit\\stage.dat", MapFile(4, 11, 22));
    scratch.Write("stage_edit\\edit.csv", "h\nk0,50\n");
    // Loads regular files first. A life of 50 shows that edit.csv was read, so the 100 expected
    // later cannot be a leftover.
    LoadStage(-2);
    ASSERT_EQ(50, kindParams[0].life);
    const char* const names[] = {"stage_edit/stage.dat", "stage_edit/edit.csv"};
    for (int kind = 0; kind < 3; ++kind) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(kind));
            // Takes away the regular file in the first round and the link or FIFO of the round
            // before in the later ones. For a link, remove deletes the link itself and not its
            // target.
            ASSERT_EQ(0, remove(name));
            // Reading /dev/zero never reaches an end, and opening a FIFO for reading normally
            // waits for a writer. Either would hang the test if the loader treated it as a file.
            ASSERT_EQ(0, kind == 0 ? symlink("/dev/zero", name) : kind == 1 ? mkfifo(name, 0644) : mkdir(name, 0755));
        }
        testing::internal::CaptureStderr();
        LoadStage(-2);
        std::string said = testing::internal::GetCapturedStderr();
        // The two files differ in what happens when they count as missing: the map keeps its old
        // contents, whereas the parameters go back to 100.
        EXPECT_EQ(4, stageLength) << "the previous map stays";
        EXPECT_EQ(100, kindParams[0].life) << "no parameter file: every enemy at 100";
        EXPECT_NE(std::string::npos, said.find("stage_edit/edit.csv is not a regular file")) << said;
    }
}

struct BadMap {
    const char* name;
    std::string bytes;
};

// Takes the fixture from StageTest and adds just the parameter part. TestWithParam would bring in
// testing::Test a second time.
class BadMapTest : public StageTest, public testing::WithParamInterface<BadMap> {};

TEST_P(BadMapTest, IsRefusedAndThePreviousMapStays)
{
    scratch.Write("data\\stage\\stage02\\stage.dat", GetParam().bytes);
    LoadStage(2);
    // All values expected here are those of SetUp, so a map must be found good before any part of
    // it is stored. One case has a valid header and lacks just the last byte of its tiles.
    EXPECT_EQ(500, stageLength);
    EXPECT_EQ(105, section1Column);
    EXPECT_EQ(305, section2Column);
    for (auto& row : tileMap) {
        for (int32_t tile : row)
            ASSERT_EQ(-7, tile);
    }
}

// "shorterThanItsHeader" keeps 12 + 60 * 10 - 1 = 611 of the 612 bytes its length calls for, and
// "headerCutShort" has two of the three header values.
INSTANTIATE_TEST_SUITE_P(Maps, BadMapTest,
                         testing::Values(BadMap{"longerThanTheTable", MapFile(2001, 1, 2)},
                                         BadMap{"negativeLength", Int32Bytes({-1, 1, 2})},
                                         BadMap{"hugeLength", Int32Bytes({INT32_MAX, 1, 2, 3, 4})},
                                         BadMap{"shorterThanItsHeader", MapFile(10, 1, 2).substr(0, 12 + 60 * 10 - 1)},
                                         BadMap{"headerCutShort", Int32Bytes({3, 1})}, BadMap{"empty", ""}),
                         [](const testing::TestParamInfo<BadMap>& info) { return std::string(info.param.name); });

TEST_F(StageTest, FullWidthMapFillsEveryColumn)
{
    scratch.Write("data\\stage\\stage00\\stage.dat", MapFile(MAP_COLUMNS, 1, 2));
    LoadStage(0);
    EXPECT_EQ(MAP_COLUMNS, stageLength);
    // The last tile of the widest map is 14 * 100 + (MAP_COLUMNS - 1) + 1, which is 1400 +
    // MAP_COLUMNS.
    EXPECT_EQ(1400 + MAP_COLUMNS, tileMap[14][MAP_COLUMNS - 1]);
}

// The tens digit tells the line and the units digit the column, so a value that lands in the wrong
// place can be traced. There are lines for four kinds, three bosses and sections 1 and 2, but none
// for section 0.
const char* const fullEditCsv = "name,life,speed,shotSpeed,shotInterval,itemWeight,a,b,c\n"
                                "kind0,11,12,13,14,15,16,17,18\n"
                                "kind1,21,22,23,24,25,26,27,28\n"
                                "kind2,31,32,33,34,35,36,37,38\n"
                                "kind3,41,42,43,44,45,46,47,48\n"
                                "boss0,51,52,53,54,55,56,57,58\n"
                                "boss1,61,62,63,64,65,66,67,68\n"
                                "boss2,71,72,73,74,75,76,77,78\n"
                                "section1,81,82,83,84,85,86,87,88\n"
                                "section2,91,92,93,94,95,96,97,98\n";

// Puts the members in the column order of edit.csv, so that a table row can be compared with
// RowFrom: RowFrom(11) is 11 to 18, the values of kind 0 in fullEditCsv.
std::vector<int32_t> Row(const StageParams& p)
{
    return {p.life, p.speed, p.shotSpeed, p.shotInterval, p.itemWeight, p.unused[0], p.unused[1], p.unused[2]};
}

std::vector<int32_t> RowFrom(int first)
{
    std::vector<int32_t> row;
    for (int i = 0; i < 8; ++i)
        row.push_back(first + i);
    return row;
}

// With parentheses this is eight values of 100. Braces would make a list of the two values 8 and
// 100.
const std::vector<int32_t> allHundred(8, 100);

TEST_F(StageTest, ReadsTheParameterTables)
{
    // The file has no line for section 0, so the 100 expected below must come from the load
    // replacing this 5.
    sectionParams[0].life = 5;
    scratch.Write("data\\stage\\stage00\\edit.csv", fullEditCsv);
    LoadStage(0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(RowFrom(11 + 10 * k), Row(kindParams[k])) << "kind " << k;
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(RowFrom(51 + 10 * s), Row(bossParams[s])) << "boss " << s;
    EXPECT_EQ(allHundred, Row(sectionParams[0]));
    EXPECT_EQ(RowFrom(81), Row(sectionParams[1]));
    EXPECT_EQ(RowFrom(91), Row(sectionParams[2]));
}

TEST_F(StageTest, ShortParameterLinesChangeOnlyTheColumnsTheySupply)
{
    // The first load puts known numbers in the tables, which show through where the second file
    // supplies nothing: "kind0,1,2" changes two columns of row 0 and leaves 13 to 18.
    scratch.Write("data\\stage\\stage00\\edit.csv", fullEditCsv);
    LoadStage(0);
    scratch.Write("data\\stage\\stage01\\edit.csv", "heading\n"
                                                    "kind0,1,2\n"
                                                    "kind1\n"
                                                    "kind2,3,4,5,6,7,8,9,10\n"
                                                    "kind3,,\n");
    LoadStage(1);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 13, 14, 15, 16, 17, 18}), Row(kindParams[0]));
    // "kind1" has no comma: its label runs on into the next line, whose values then fill row 1.
    EXPECT_EQ((std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}), Row(kindParams[1]));
    // The record before took two lines, so "kind3,," lands in row 2. Its two empty fields read as
    // 0, and the other six columns keep 33 to 38.
    EXPECT_EQ((std::vector<int32_t>{0, 0, 33, 34, 35, 36, 37, 38}), Row(kindParams[2]));
    EXPECT_EQ(RowFrom(41), Row(kindParams[3])) << "the file ended";
    EXPECT_EQ(allHundred, Row(sectionParams[0]));
}

TEST_F(StageTest, MissingParameterFileGivesAllHundred)
{
    scratch.Write("data\\stage\\stage00\\edit.csv", fullEditCsv);
    LoadStage(0);
    // Stage 1 has no edit.csv. A short file keeps earlier values, but a missing one sets all rows
    // of the three tables to 100.
    LoadStage(1);
    for (const StageParams& row : kindParams)
        EXPECT_EQ(allHundred, Row(row));
    for (const StageParams& row : bossParams)
        EXPECT_EQ(allHundred, Row(row));
    for (const StageParams& row : sectionParams)
        EXPECT_EQ(allHundred, Row(row));
}

// A rule file of the settings layout: every entry gets a value inside its range that differs from
// its default.
std::string RuleFile()
{
    // The order and widths below must follow the settings table exactly. There is no padding, so
    // one entry too many or of the wrong type would shift all those after it.
    std::string bytes = Int32Bytes({3, 9, 3, 1});  // stage, image set, music, boss music
    bytes += '\1';                                 // fullScreen
    bytes += '\0';                                 // customSettings
    auto addInt = [&](int32_t v) { bytes += Int32Bytes({v}); };
    auto addDouble = [&](double v) {
        char raw[8];
        memcpy(raw, &v, 8);
        bytes.append(raw, 8);
    };
    addInt(2);        // startPoint
    addDouble(3.0);   // scrollSpeed
    addInt(7);        // enemiesPerItem
    addDouble(5.5);   // shipSpeed
    addDouble(20.0);  // shotSpeed
    addInt(9);        // shotInterval
    addDouble(0.5);   // homingStrength
    addInt(12);       // optionSpacing
    addInt(4);        // spareLives
    addInt(8);        // startPower
    addInt(3);        // startBombs
    addInt(2);        // startOptions
    addInt(30);       // enemyLifeBase
    addInt(40);       // bossLifeBase
    addDouble(3.5);   // enemySpeedBase
    addDouble(4.5);   // enemyShotSpeedBase
    addInt(60);       // enemyShotIntervalBase
    addInt(5);        // extraEnemies
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(static_cast<size_t>(SETTINGS_FILE_SIZE), bytes.size());
    return bytes;
}

TEST_F(StageTest, StageRulesReplaceOnlyTheNumericRulesWhenCustomSettingsIsOff)
{
    ResetSettings(true);
    customSettings = 0;
    // The file has 3 and 9 for these two entries, so taking over either of them would show.
    stageChoice = 1;
    imageSetChoice = 4;
    scratch.Write("data\\stage\\stage01\\config.dat", RuleFile());
    LoadStage(1);
    EXPECT_EQ(1, stageChoice) << "entries 0..5 are not the stage's";
    EXPECT_EQ(4, imageSetChoice);
    EXPECT_EQ(0, customSettings);
    EXPECT_EQ(2, startPoint);
    EXPECT_DOUBLE_EQ(3.0, scrollSpeed);
    EXPECT_EQ(30, enemyLifeBase);
    EXPECT_DOUBLE_EQ(4.5, enemyShotSpeedBase);
    EXPECT_EQ(5, extraEnemies);
}

TEST_F(StageTest, StageRulesAreIgnoredWithCustomSettings)
{
    ResetSettings(true);
    customSettings = 1;
    // The file sets 30, so a 17 after the load means that it was not applied.
    enemyLifeBase = 17;
    scratch.Write("data\\stage\\stage01\\config.dat", RuleFile());
    LoadStage(1);
    EXPECT_EQ(17, enemyLifeBase);
    EXPECT_EQ(1, customSettings);
}

TEST_F(StageTest, StageWithoutRulesReturnsTheRulesToTheirDefaults)
{
    ResetSettings(true);
    // The default is read after the reset, not written as a number, so the test holds whatever the
    // default is. Adding 3 below makes sure that the load has something to undo.
    int32_t defaultLife = enemyLifeBase;
    customSettings = 0;
    enemyLifeBase = defaultLife + 3;
    LoadStage(1);
    EXPECT_EQ(defaultLife, enemyLifeBase);
}

TEST_F(StageTest, TestStageRulesComeFromTheTestFolderNeverFromThePlayersFile)
{
    ResetSettings(true);
    customSettings = 0;
    std::string playersFile = RuleFile();
    // Byte 82 is the low byte of enemyLifeBase: 16 bytes of choices, 2 of flags and 64 of earlier
    // rules come before it. The other three bytes are 0, so the value changes from 30 to 99.
    playersFile[82] = 99;  // enemyLifeBase 99 in the player's own file
    scratch.Write("config.dat", playersFile);
    scratch.Write("stage_edit\\config.dat", RuleFile());
    // For LoadSettings -1 means the player's own file, but for LoadStage it is a test stage like
    // any other negative number. LoadStage must not pass it on unchanged, or 99 would turn up
    // here.
    LoadStage(-1);
    EXPECT_EQ(30, enemyLifeBase);
    LoadStage(-5);
    EXPECT_EQ(30, enemyLifeBase);
}

TEST_F(StageTest, ChooseStageDrawsARandomStageAndLoadsItsFiles)
{
    for (int s = 0; s < 4; ++s) {
        char path[64];
        snprintf(path, sizeof path, "data\\stage\\stage%02d\\stage.dat", s);
        // Stage s gets a map of s + 1 columns, so stageLength tells which stage was really loaded.
        scratch.Write(path, MapFile(s + 1, s, s));
    }
    stageChoice = -1;
    bool seen[4] = {};
    // If the four stages are equally likely, a given one is missed in all 200 draws with a chance
    // of 0.75 to the power of 200, about 1e-25. The check that all were seen therefore does not
    // fail by bad luck.
    for (int n = 0; n < 200; ++n) {
        ChooseStage();
        ASSERT_GE(currentStage, 0);
        ASSERT_LT(currentStage, 4);
        EXPECT_EQ(currentStage + 1, stageLength);
        seen[currentStage] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    stageChoice = 2;
    ChooseStage();
    EXPECT_EQ(2, currentStage);
    EXPECT_EQ(3, stageLength);
}

// ---- Image sets -------------------------------------------------------------------------------

const char* const layoutFile = "flags\n"
                               "hudIcons,1\n"
                               "bossBarImage,0\n"
                               "rotateEnemyShots,5\n"
                               "colours\n"
                               "text,255,255,255\n"
                               "bomb,1,2,3\n"
                               "back,16,32\n"
                               "sprites\n"
                               "ship,1,2,3,4,5\n"
                               "enemy,6,7,8,9,10\n"
                               "shot,11,12,13,14,15\n"
                               "enemyShot,16,17,18,19,20\n"
                               "effect,21,22,23,24,25\n"
                               "boss,26,27,28,29,30\n"
                               "item,31,32\n"
                               "tiles,10,20,30,40,50\n"
                               "icons,11,21\n"
                               "bossBar,12,22,32,42\n"
                               "digits,13\n";

// A failure is reported at the line inside this helper whichever sprite is wrong, so the name goes
// into the message. The members are listed in the column order of the layout file.
void ExpectSprite(const SpriteDef& s, std::vector<int32_t> expected, const char* name)
{
    EXPECT_EQ(expected, (std::vector<int32_t>{s.originX, s.originY, s.cellSize, s.frameCount, s.frameTime})) << name;
}

TEST_F(StageTest, ReadsTheTwentyLineLayout)
{
    scratch.Write("data\\image\\img03.csv", layoutFile);
    // No image set has the number -10, so LoadImageSet cannot take the chosen set for the one
    // already loaded.
    currentImageSet = -10;
    imageSetChoice = 3;
    LoadImageSet();
    EXPECT_EQ(std::vector<std::string>{"CreateTexture(0,\"data\\image\\img03.bmp\",00ffffff)"},
              draw.CallsStartingWith("CreateTexture"));

    // Any number but 0 turns a flag on, as the 5 in the rotateEnemyShots line shows.
    EXPECT_TRUE(hudIcons);
    EXPECT_FALSE(bossBarImage);
    EXPECT_TRUE(rotateEnemyShots);
    EXPECT_EQ(0xFFFFFFFFu, textColor);
    EXPECT_EQ(0xFF010203u, bombShotColor);
    // The "back" line has no blue: 16 is 10 in hexadecimal, 32 is 20, and the missing part is 00.
    EXPECT_EQ(0xFF102000u, backColor);
    ExpectSprite(shipSprite, {1, 2, 3, 4, 5}, "ship");
    ExpectSprite(enemySprite, {6, 7, 8, 9, 10}, "enemy");
    ExpectSprite(shotSprite, {11, 12, 13, 14, 15}, "shot");
    ExpectSprite(enemyShotSprite, {16, 17, 18, 19, 20}, "enemy shot");
    ExpectSprite(effectSprite, {21, 22, 23, 24, 25}, "effect");
    ExpectSprite(bossSprite, {26, 27, 28, 29, 30}, "boss");
    ExpectSprite(itemSprite, {31, 32, 0, 0, 0}, "item: missing values are 0");
    EXPECT_EQ(10, tileSheetX);
    EXPECT_EQ(20, tileSheetY);
    // The sheet records share one array: what a line leaves out repeats the line before.
    EXPECT_EQ(11, iconSheetX);
    EXPECT_EQ(21, iconSheetY);
    // "icons,11,21" gives no size, so the third value of the tiles line, 30, is still there.
    EXPECT_EQ(30, iconSize);
    EXPECT_EQ(12, bossBarX);
    EXPECT_EQ(22, bossBarY);
    EXPECT_EQ(32, bossBarWidth);
    EXPECT_EQ(42, bossBarHeight);
    EXPECT_EQ(13, digitSheetX);
    // "digits,13" supplies one value. The other three, 22, 32 and 42, are those of the bossBar
    // line before it.
    EXPECT_EQ(22, digitSheetY);
    EXPECT_EQ(32, digitWidth);
    EXPECT_EQ(42, digitHeight);

    // Loading a set also passes textColor on to the three fonts of the draw module.
    for (int font = 0; font < 3; ++font)
        EXPECT_EQ(0xFFFFFFFFu, draw.fontColors[font]) << font;
}

TEST_F(StageTest, MissingLayoutGivesTheBuiltInOne)
{
    // Set 3 is loaded first to fill the globals with the numbers of layoutFile. Set 4 has no
    // layout file, so what changes afterwards comes from the built-in layout, and bossBarX and
    // bossBarY, which it does not set, keep 12 and 22.
    scratch.Write("data\\image\\img03.csv", layoutFile);
    currentImageSet = -10;
    imageSetChoice = 3;
    LoadImageSet();
    imageSetChoice = 4;
    LoadImageSet();
    // Only the layout is replaced by the built-in one. The texture is still asked for under the
    // number of the chosen set.
    EXPECT_EQ("CreateTexture(0,\"data\\image\\img04.bmp\",00ffffff)", draw.CallsStartingWith("CreateTexture").back());
    EXPECT_FALSE(hudIcons);
    EXPECT_FALSE(bossBarImage);
    EXPECT_FALSE(rotateEnemyShots);
    EXPECT_EQ(0xFF000000u, textColor);
    EXPECT_EQ(0xFFFF0000u, bombShotColor);
    EXPECT_EQ(0xFF80FF80u, backColor);
    ExpectSprite(shipSprite, {0, 0, 32, 3, 8}, "ship");
    ExpectSprite(enemySprite, {128, 0, 32, 3, 8}, "enemy");
    ExpectSprite(shotSprite, {96, 0, 32, 1, 1}, "shot");
    ExpectSprite(enemyShotSprite, {96, 32, 32, 1, 1}, "enemy shot");
    ExpectSprite(effectSprite, {0, 96, 32, 3, 8}, "effect");
    ExpectSprite(bossSprite, {128, 128, 96, 1, 8}, "boss");
    ExpectSprite(itemSprite, {96, 64, 32, 1, 8}, "item");
    EXPECT_EQ(0, tileSheetX);
    EXPECT_EQ(224, tileSheetY);
    EXPECT_EQ(96, iconSheetX);
    EXPECT_EQ(160, iconSheetY);
    EXPECT_EQ(32, iconSize);
    EXPECT_EQ(12, bossBarX) << "kept";
    EXPECT_EQ(22, bossBarY) << "kept";
    EXPECT_EQ(160, bossBarWidth);
    EXPECT_EQ(8, bossBarHeight);
    EXPECT_EQ(0, digitSheetX);
    EXPECT_EQ(160, digitSheetY);
    EXPECT_EQ(16, digitWidth);
    EXPECT_EQ(32, digitHeight);
    for (int font = 0; font < 3; ++font)
        EXPECT_EQ(0xFF000000u, draw.fontColors[font]) << font;
}

TEST_F(StageTest, SameImageSetIsNotReloaded)
{
    currentImageSet = -10;
    imageSetChoice = 2;
    LoadImageSet();
    EXPECT_EQ(3u, draw.CallsStartingWith("SetColor").size());
    // The choice equals the current set now, so neither the texture nor the colours of the three
    // fonts may be sent again.
    LoadImageSet();
    EXPECT_EQ(1u, draw.CallsStartingWith("CreateTexture").size());
    EXPECT_EQ(3u, draw.CallsStartingWith("SetColor").size());
}

TEST_F(StageTest, TestImageSetUsesTheFilesBesideTheProgram)
{
    scratch.Write("img.csv", layoutFile);
    currentImageSet = -10;
    // The choice -2 stands for img.csv and img.bmp in the working directory, outside data\image.
    imageSetChoice = -2;
    LoadImageSet();
    EXPECT_EQ("CreateTexture(0,\"img.bmp\",00ffffff)", draw.CallsStartingWith("CreateTexture").back());
    EXPECT_TRUE(hudIcons);
}

TEST_F(StageTest, RandomImageSetIsDrawnAndReloadedEveryTime)
{
    currentImageSet = -10;
    imageSetChoice = -1;
    for (int n = 0; n < 50; ++n) {
        LoadImageSet();
        ASSERT_GE(currentImageSet, 0);
        ASSERT_LT(currentImageSet, 10);
    }
    // A draw can give the number that is already loaded. The count of 50 requires a texture load
    // in that case too.
    EXPECT_EQ(50u, draw.CallsStartingWith("CreateTexture").size());
}

// ---- Music ------------------------------------------------------------------------------------

TEST_F(StageTest, StageMusicLoadsOnlyWhenTheChoiceChanges)
{
    currentMusic = -10;
    musicChoice = 1;
    SelectStageMusic();
    // The second call finds music 1 already current and must not load it again.
    SelectStageMusic();
    ASSERT_EQ(1u, sound.loads.size());
    EXPECT_EQ(3, sound.loads[0].slot);
    EXPECT_EQ("data\\bgm\\bgm01.ogg", sound.loads[0].file);
    EXPECT_TRUE(sound.loads[0].stream);
    EXPECT_EQ(100, sound.volumes[3]);
    musicChoice = -2;
    SelectStageMusic();
    EXPECT_EQ("bgm.ogg", sound.loads.back().file);
    // A choice of -2 is stored as it is, whereas for the random choice -1 the number drawn is
    // stored.
    EXPECT_EQ(-2, currentMusic);
}

TEST_F(StageTest, RandomMusicIsDrawnAtEverySelection)
{
    currentMusic = -10;
    currentBossMusic = -10;
    musicChoice = -1;
    bossMusicChoice = -1;
    for (int n = 0; n < 20; ++n) {
        SelectStageMusic();
        SelectBossMusic();
        ASSERT_GE(currentMusic, 0);
        ASSERT_LT(currentMusic, 4);
        ASSERT_GE(currentBossMusic, 0);
        ASSERT_LT(currentBossMusic, 2);
    }
    // Twenty rounds with two selections each make 40 loads, so music is loaded even when the draw
    // repeats the current number.
    EXPECT_EQ(40u, sound.loads.size());
}

TEST_F(StageTest, BossMusicGoesToSlotSixteen)
{
    currentBossMusic = -10;
    bossMusicChoice = 1;
    SelectBossMusic();
    ASSERT_EQ(1u, sound.loads.size());
    // Boss music has a slot apart from slot 3, where the stage music goes.
    EXPECT_EQ(16, sound.loads[0].slot);
    EXPECT_EQ("data\\bossbgm\\bossbgm01.ogg", sound.loads[0].file);
    EXPECT_EQ(100, sound.volumes[16]);
    bossMusicChoice = -2;
    SelectBossMusic();
    EXPECT_EQ("bossbgm.ogg", sound.loads.back().file);
}

// ---- Map file round trip ------------------------------------------------------------------------

TEST(StageFileTest, WrittenMapReadsBack)
{
    static int32_t rows[MAP_ROWS][MAP_COLUMNS];
    static int32_t back[MAP_ROWS][MAP_COLUMNS];
    for (int r = 0; r < MAP_ROWS; ++r) {
        // Rows 0 to 6 get negative codes and rows 8 to 14 large positive ones, from -7000021 up to
        // 7000027, so the sign and more than the two low bytes of a tile have to survive the trip.
        for (int c = 0; c < 7; ++c)
            rows[r][c] = (r - 7) * 1000003 + c;
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    ASSERT_EQ(0, WriteStageMap(out, StageMapHeader{7, -3, 12345}, rows));
    // Closing the stream brings buffer and size up to date; they are used from here on.
    fclose(out);
    // 12 header bytes and 7 columns of 60 bytes make 432.
    EXPECT_EQ(12u + 60u * 7u, size);
    FILE* in = fmemopen(buffer, size, "rb");
    StageMapHeader header = {};
    ASSERT_EQ(0, ReadStageMap(in, &header, back));
    fclose(in);
    free(buffer);
    EXPECT_EQ(7, header.length);
    // A negative section column passes through writing and reading unchanged; it is not held to
    // the range of the map.
    EXPECT_EQ(-3, header.section1Column);
    EXPECT_EQ(12345, header.section2Column);
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < 7; ++c)
            ASSERT_EQ(rows[r][c], back[r][c]);
    }
    // A length one above MAP_COLUMNS asks for a column that rows does not have, so the writer must
    // answer -1.
    EXPECT_EQ(-1, WriteStageMap(stdout, StageMapHeader{MAP_COLUMNS + 1, 0, 0}, rows));
}

}  // namespace
