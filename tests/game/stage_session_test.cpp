#include "app/HJKDebugOut.h"
#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "content/StageText.h"
#include "fakes/LogFile.h"
#include "game/ErrorOverlay.h"
#include "game/ProgramOptions.h"
#include "game/ReplayCommand.h"
#include "game/ReplayRun.h"
#include "game/StageCheck.h"
#include "game/StageDryRun.h"
#include "game/StageSession.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 40-column map: ground along the bottom row, an enemy of kind 0 at row 7, column 25.
std::string MapText(char bottom)
{
    std::string text = "section1 26\nsection2 36\n";
    for (int r = 0; r < MAP_ROWS; ++r) {
        std::string row(40, r == MAP_ROWS - 1 ? bottom : '.');
        if (r == 7)
            row[25] = '8';
        text += "row " + row + "\n";
    }
    return text;
}

const char* const kScriptV1 = "function Enemy0(id, age)\n  SetParam(id, 1)\nend\n";
const char* const kScriptV2 = "function Enemy0(id, age)\n  SetParam(id, 2)\nend\n";

class StageSessionTest : public WorldTest {
protected:
    ScratchDirectory scratch;

    void SetUp() override
    {
        WorldTest::SetUp();
        ResetSettings(true);
        scratch.Write("play\\stage.txt", MapText('5'));
        scratch.Write("play\\enemy.lua", kScriptV1);
        StageSessionOptions options;
        options.folder = "play";
        SetStageSession(options);
    }
    void TearDown() override
    {
        EndStageSession();
        SetStageSession(StageSessionOptions());
        SetTestStageFolder(nullptr);
        SetTestStageStart(0);
        CloseScript();
    }

    // A session of the folder "play" with `options` otherwise.
    void StartSession(StageSessionOptions options)
    {
        options.folder = "play";
        SetStageSession(options);
        StartStageSession();
    }

    void PressF5()
    {
        input.keys[HJK_KEY_F5] = 1;
        StageSessionFrame();
        input.keys[HJK_KEY_F5] = 0;
    }
};

TEST_F(StageSessionTest, PlaysTheFoldersTextMapStraightAway)
{
    StartStageSession();
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);

    static int32_t compiled[MAP_ROWS][MAP_COLUMNS];
    StageMapHeader header;
    std::string text = MapText('5');
    FILE* in = fmemopen(&text[0], text.size(), "r");
    ASSERT_EQ(0, CompileStageText(in, "stage.txt", stderr, &header, compiled));
    fclose(in);
    EXPECT_EQ(header.length, stageLength);
    EXPECT_EQ(26, section1Column);
    EXPECT_EQ(36, section2Column);
    for (int r = 0; r < MAP_ROWS; ++r)
        for (int c = 0; c < header.length; ++c)
            ASSERT_EQ(compiled[r][c], tileMap[r][c]) << "row " << r << " column " << c;
    EXPECT_EQ(1, Enemy0Param());
}

TEST_F(StageSessionTest, AFolderOfAnyLengthIsPlayedFromItsWholePath)
{
    // Six names of 200 letters: longer than any fixed path buffer would hold.
    std::string folder;
    for (int i = 0; i < 6; ++i)
        folder += (i ? "\\" : "") + std::string(200, static_cast<char>('a' + i));
    scratch.Write((folder + "\\stage.txt").c_str(), MapText('5'));
    scratch.Write((folder + "\\enemy.lua").c_str(), kScriptV2);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    StageSessionOptions options;
    options.folder = folder.c_str();
    SetStageSession(options);
    StartStageSession();
    EXPECT_EQ(folder + "/enemy.lua", StageFilePath(-2, "enemy.lua"));
    EXPECT_EQ(26, section1Column);
    EXPECT_EQ(2, Enemy0Param()) << "the folder's own script";
}

TEST_F(StageSessionTest, ScriptClocksCountFromTheSessionsStart)
{
    scratch.Write("play\\enemy.lua", "function Enemy0(id, age) SetParam(id, os.time() - 1000000000) end\n");
    StartGame(GameStart{7, 1000000000, 0, false, false});  // an earlier game, 2001
    int64_t before = time(nullptr);
    StartStageSession();
    int64_t seen = Enemy0Param() + int64_t(1000000000);
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, int64_t(time(nullptr)));
}

TEST_F(StageSessionTest, StartUpLoadsOnlyTheSessionsStageAndImageSet)
{
    imageSetChoice = 0;
    StageSessionOptions options;
    options.folder = "play";
    options.imageSetChoice = 3;
    SetStageSession(options);
    currentImageSet = -10;
    draw.Forget();
    ASSERT_EQ(0, GameSetup());
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    EXPECT_EQ(1u, draw.CallsStartingWith("CreateTexture(0,\"data\\image\\img03.bmp\"").size());
    EXPECT_EQ(1u, draw.CallsStartingWith("CreateTexture(").size()) << "the configured image set is not loaded first";
    EXPECT_EQ(1, Enemy0Param());
}

// F5 keeps the column on screen (the start column of a section shows where the section's does),
// and restarts in the section in play when the reloaded map no longer has the column.
TEST_F(StageSessionTest, SectionOptionStartsThereAndF5KeepsTheColumnOnScreen)
{
    StageSessionOptions options;
    options.startPoint = 3;
    StartSession(options);
    EXPECT_EQ((36 - 15) * CELL_SIZE, scrollX);

    scrollX = (26 - 20) * CELL_SIZE + 40;  // section 1, column 22 where a start column shows
    PressF5();
    EXPECT_EQ((22 - 15) * CELL_SIZE, scrollX);
    EXPECT_EQ(1, StageSection());

    std::string shorter = "section1 16\nsection2 20\n";
    for (int r = 0; r < MAP_ROWS; ++r)
        shorter += "row " + std::string(25, r == MAP_ROWS - 1 ? '5' : '.') + "\n";
    scratch.Write("play\\stage.txt", shorter);
    scrollX = (30 - 15) * CELL_SIZE;  // column 30 on screen, in section 1
    PressF5();
    ASSERT_EQ(25, stageLength);
    EXPECT_EQ((16 - 15) * CELL_SIZE, scrollX) << "the map lost column 30: section 1 of the new map";
}

TEST_F(StageSessionTest, ImageFolderOptionLoadsTheTestSetFromThere)
{
    scratch.Write("look\\img.csv", "");
    currentImageSet = -2;  // the working directory's test set is loaded
    StageSessionOptions options;
    options.folder = "play";
    options.imageFolder = "look";
    SetStageSession(options);
    StartStageSession();
    EXPECT_EQ(1u, draw.CallsStartingWith("CreateTexture(0,\"look/img.bmp\"").size());
    SetTestImageFolder(nullptr);
}

TEST_F(StageSessionTest, F5ReloadsTheChangedScript)
{
    StartStageSession();
    ASSERT_EQ(1, Enemy0Param());
    scratch.Write("play\\enemy.lua", kScriptV2);
    PressF5();
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    EXPECT_EQ(2, Enemy0Param());
}

TEST_F(StageSessionTest, ScriptErrorsAppearInTheOverlayWithTheirLine)
{
    StartStageSession();
    scratch.Write("play\\enemy.lua", "function Enemy0(id, age)\n  SetParam(id, 3)\n  x = = 1\nend\n");
    PressF5();
    draw.Forget();
    StageSessionFrame();
    bool found = false;
    for (const std::string& text : draw.Texts())
        found = found || text.find("error: enemy.lua:3:") == 0;
    EXPECT_TRUE(found) << "overlay lines: " << ErrorOverlayLineCount();

    // A failing call every frame shows once, with its count, and names the function.
    scratch.Write("play\\enemy.lua", "function Enemy0(id, age)\n  local t = nil\n  t.x = 1\nend\n");
    PressF5();
    EXPECT_EQ(0, ErrorOverlayLineCount());
    Enemy0Param();
    Enemy0Param();
    ASSERT_EQ(1, ErrorOverlayLineCount());
    EXPECT_EQ("Enemy0: enemy.lua:3: attempt to index local 't' (a nil value) (x2)", std::string(ErrorOverlayLine(0)));
}

// A spent budget names the line that was running: in the script, or calling the library function
// that spent it.
TEST_F(StageSessionTest, BudgetOverrunsNameTheFunctionAndTheLine)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"function Enemy0(id, age)\n  while true do end\nend\n", " enemy.lua:2: instruction budget spent"},
        {"function Enemy0(id, age)\n  local s\n  while true do s = string.rep('x', 64) end\nend\n",
         " enemy.lua:3: instruction budget spent"},
        {"local t = {}\nfunction Enemy0(id, age)\n  for i = 1, 1000 do t[i] = string.rep('x', 100000) .. i end\nend\n",
         "not enough memory"},
    };
    for (const auto& c : cases) {
        scratch.Write("play\\enemy.lua", c.script);
        StartStageSession();
        Enemy0Param();
        ASSERT_EQ(1, ErrorOverlayLineCount()) << c.message;
        std::string line = ErrorOverlayLine(0);
        EXPECT_EQ(0u, line.find("Enemy0: ")) << line;
        EXPECT_NE(std::string::npos, line.find(c.message)) << line;
        EndStageSession();
    }
}

TEST_F(StageSessionTest, MistakeInTheMapTextIsShownAndKeepsThePreviousMap)
{
    StartStageSession();
    int32_t length = stageLength;
    scratch.Write("play\\stage.txt", "section1 5\nrow ..\nrow ...\n");
    PressF5();
    EXPECT_EQ(length, stageLength);
    ASSERT_LE(1, ErrorOverlayFindingCount());
    EXPECT_EQ("error: stage.txt:3: every row must have as many columns as the first",
              std::string(ErrorOverlayFinding(0)));
}

TEST_F(StageSessionTest, SavingAFileOfTheWatchedFolderReloads)
{
    StartStageSession();
    ASSERT_EQ(1, Enemy0Param());
    scratch.Write("play\\notes.txt", "not a stage file");
    StageSessionFrame();
    EXPECT_EQ(1, Enemy0Param());
    scratch.Write("play\\enemy.lua", kScriptV2);
    StageSessionFrame();
    EXPECT_EQ(2, Enemy0Param());
}

TEST_F(StageSessionTest, NoWatchLeavesSavedFilesForF5)
{
    StageSessionOptions options;
    options.folder = "play";
    options.watch = false;
    SetStageSession(options);
    StartStageSession();
    scratch.Write("play\\enemy.lua", kScriptV2);
    StageSessionFrame();
    EXPECT_EQ(1, Enemy0Param());
    PressF5();
    EXPECT_EQ(2, Enemy0Param());
}

// The replays of a session's games, decoded; a fixed table like the game's own.
Replay sessionReplay;

// Every session game is recorded, naming the folder as its stage, and keeps no score; the replay
// plays on the same folder given again (as --stage DIR does with --verify-replay), from the recorded
// section, and is refused by name without it or when the folder's files changed.
TEST_F(StageSessionTest, GamesAreRecordedNamingTheFolderAndPlayBackOnIt)
{
    // A folder of its own: a stage's check is logged once a run, outside sessions too.
    scratch.Write("long-way\\stage.txt", MapText('5'));
    scratch.Write("long-way\\enemy.lua", kScriptV1);
    scratch.Write("long-way\\info.txt", "title = Long Way\nauthor = Kai\n");
    StageSessionOptions options;
    options.folder = "long-way";
    options.startPoint = 3;
    SetStageSession(options);
    StartStageSession();
    int32_t frames = 0;
    while (frames < 20000 && AdvanceGame())
        ++frames;
    ASSERT_NE(SCENE_IN_GAME, sceneCode);
    std::string error;
    ASSERT_EQ(0, ReadReplayFile("replays/last.rpl", &sessionReplay, &error)) << error;
    const ReplayHeader& h = sessionReplay.header;
    EXPECT_EQ(-2, h.stage);
    EXPECT_STREQ("long-way", h.stageId);
    EXPECT_STREQ("Long Way", h.stageTitle);
    EXPECT_STREQ("Kai", h.stageAuthor);
    EXPECT_EQ(StageContentHash(-2), h.contentHash);
    EXPECT_EQ(frames + 1, h.frames);
    EXPECT_NE(0, access("stagescores.txt", F_OK)) << "a session keeps no score";

    EndStageSession();
    SetStageSession(StageSessionOptions());
    SetTestStageFolder(nullptr);
    SetTestStageStart(0);
    ResetSettings(true);
    EXPECT_EQ(-1, LoadPlayback("replays/last.rpl", false, &error));
    EXPECT_EQ("the stage \"Long Way\" by Kai (long-way) is not installed here (--stage DIR plays it on a folder)",
              error);

    SetReplayStageFolder("long-way");
    ASSERT_EQ(0, LoadPlayback("replays/last.rpl", false, &error)) << error;
    StartPlayback();
    for (int guard = 0; guard < 100000 && AdvancePlayback(); guard++) {
    }
    EXPECT_EQ(-1, PlaybackDesyncFrame());
    EXPECT_TRUE(PlaybackVerified()) << "played from another section than the recorded one?";

    // The command line's way: --stage DIR with a replay option names the folder and starts no session.
    char program[] = "veltorix", info[] = "--replay-info", file[] = "replays/last.rpl", stageOption[] = "--stage",
         folder[] = "long-way";
    char* argv[] = {program, info, file, stageOption, folder};
    ASSERT_EQ(-1, ParseProgramOptions(5, argv));
    StageSessionOptions given;
    ASSERT_EQ(0, ReadStageOptions({OptionArgument("stage"), nullptr, nullptr, nullptr, nullptr, false}, &given));
    SetStageSession(given);
    int status = -1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplayCommand(nullptr, &status));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, printed.find("(the same files here)")) << printed;
    EXPECT_NE(std::string::npos, printed.find("stage name  long-way \"Long Way\" by Kai")) << printed;
    EXPECT_FALSE(StageSessionActive());
    ASSERT_NE(nullptr, ReplayStageFolder());
    EXPECT_EQ(std::string(given.folder), ReplayStageFolder());

    scratch.Write("long-way\\enemy.lua", kScriptV2);
    error.clear();
    EXPECT_EQ(-1, LoadPlayback("replays/last.rpl", false, &error));
    EXPECT_EQ(0u, error.find("the stage's files differ")) << error;
    SetReplayStageFolder(nullptr);
}

// A map with the boss's marker at column 34 of 40.
std::string BossMapText()
{
    std::string text = MapText('5');
    size_t row7 = text.find("row ", 0);
    for (int r = 0; r < 7; ++r)
        row7 = text.find("row ", row7 + 1);
    text[row7 + 4 + 34] = 'c';
    return text;
}

// Every session game is recorded; one played with aids says which in a version 3 header (one
// without them keeps version 2). Slow motion leaves the world as the inputs make it, so its replay
// plays; invincibility and a start at a column do not, so playback refuses theirs by name.
TEST_F(StageSessionTest, GamesWithAidsAreRecordedNamingTheAids)
{
    // A folder of its own: a stage's check is logged once a run, outside sessions too.
    scratch.Write("aided\\enemy.lua", kScriptV1);
    const struct {
        int32_t startColumn;  // --column; -1 none
        int pressAtFrame;     // the key at this frame; -1 none
        int key;
        uint32_t version;
        uint32_t aids;
        int32_t recordedColumn;
        const char* refusal;  // of playback; null: it plays to its end
    } cases[] = {
        {-1, -1, 0, 2, 0, -1, nullptr},
        {20, -1, 0, 3, REPLAY_AID_COLUMN, 20, "a start at column 20"},
        {-1, 30, HJK_KEY_F6, 3, REPLAY_AID_INVINCIBLE, -1, "invincibility"},
        {-1, 30, HJK_KEY_F7, 3, REPLAY_AID_BOSS_JUMP, 26, "the boss jump (to column 26)"},
        {20, 30, HJK_KEY_F6, 3, REPLAY_AID_COLUMN | REPLAY_AID_INVINCIBLE, 20, "invincibility, a start at column 20"},
        {-1, 30, HJK_KEY_F8, 3, REPLAY_AID_SLOW, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.startColumn << ", key " << c.key);
        remove("replays/last.rpl");
        scratch.Write("aided\\stage.txt", c.key == HJK_KEY_F7 ? BossMapText() : MapText('5'));
        StageSessionOptions options;
        options.folder = "aided";
        options.startColumn = c.startColumn;
        SetStageSession(options);
        StartStageSession();
        for (int frame = 0; frame < 20000 && sceneCode == SCENE_IN_GAME; ++frame) {
            if (frame == c.pressAtFrame) {
                input.keys[c.key] = 1;
                StageSessionFrame();
                input.keys[c.key] = 0;
            }
            // The boss of the boss map stays: the ship is lost instead, so that the game ends.
            if (c.key == HJK_KEY_F7 && frame > c.pressAtFrame && lives > 0)
                HitShip();
            AdvanceGame();
        }
        EXPECT_EQ(nullptr, HiScoreSlot()) << "no game of a session is scored";
        EndStageSession();
        std::string error;
        ASSERT_EQ(0, ReadReplayFile("replays/last.rpl", &sessionReplay, &error)) << error;
        const ReplayHeader& h = sessionReplay.header;
        EXPECT_EQ(c.version, h.version);
        EXPECT_EQ(c.aids, h.aids);
        EXPECT_EQ(c.recordedColumn, h.startColumn);

        SetStageSession(StageSessionOptions());
        SetTestStageFolder(nullptr);
        SetTestStageStart(0);
        ResetSettings(true);
        SetReplayStageFolder("aided");
        if (c.refusal) {
            EXPECT_EQ(-1, LoadPlayback("replays/last.rpl", true, &error));
            EXPECT_EQ(std::string("the game was played with aids (") + c.refusal +
                          "), which a replay does not play back",
                      error);
        } else {
            ASSERT_EQ(0, LoadPlayback("replays/last.rpl", false, &error)) << error;
            StartPlayback();
            for (int guard = 0; guard < 100000 && AdvancePlayback(); guard++) {
            }
            EXPECT_TRUE(PlaybackVerified());
        }
        SetReplayStageFolder(nullptr);
    }
}

TEST_F(StageSessionTest, TheFoldersNameIsMadeAnId)
{
    const struct {
        const char* folder;
        const char* id;
        const char* title;
    } cases[] = {
        {"play", "play", "play"},
        {"My Stage.v2", "my-stage-v2", "My Stage.v2"},
        {"deep/er/", "er", "er"},
        {"a234567890123456789012345678901234", "a2345678901234567890123456789012",
         "a234567890123456789012345678901234"},
    };
    for (const auto& c : cases) {
        scratch.Write((std::string(c.folder) + "/enemy.lua").c_str(), kScriptV1);
        StageSessionOptions options;
        options.folder = c.folder;
        SetStageSession(options);
        StageEntry stage;
        ASSERT_TRUE(SessionStage(&stage)) << c.folder;
        EXPECT_EQ(c.id, stage.id) << c.folder;
        EXPECT_EQ(c.title, stage.info.title) << c.folder;
    }
    SetStageSession(StageSessionOptions());
    StageEntry stage;
    EXPECT_FALSE(SessionStage(&stage));
}

// print reaches the overlay and the log in a session, a line per call, charged and at the overlay's
// rate; in the log it is one entry per line shown.
TEST_F(StageSessionTest, PrintWritesToTheOverlayAtItsRate)
{
    CHJKDebugOut log;
    ASSERT_EQ(0, log.CreateLog());
    scratch.Write("play\\enemy.lua", "function Enemy0(id, age)\n  print('life', 3, nil, {} ~= nil)\nend\n");
    StartStageSession();
    Enemy0Param();
    Enemy0Param();
    ASSERT_EQ(1, ErrorOverlayLineCount());
    EXPECT_EQ("enemy.lua:2: print: life 3 nil true (x2)", std::string(ErrorOverlayLine(0)));
    EXPECT_NE(std::string::npos, ReadWholeFile("report.html").find("enemy.lua:2: print: life 3 nil true"));

    scratch.Write("play\\enemy.lua", "function Enemy0(id, age)\n  for i = 1, 10 do print(i) end\nend\n");
    PressF5();
    Enemy0Param();
    ASSERT_EQ(OVERLAY_LINES + 1, ErrorOverlayLineCount());
    EXPECT_EQ("6 more stage errors", std::string(ErrorOverlayLine(OVERLAY_LINES)));

    scratch.Write(
        "play\\enemy.lua",
        "function Enemy0(id, age)\n  SetParam(id, 1)\n  while true do print(string.rep('x', 5000)) end\nend\n");
    PressF5();
    ClearErrorOverlay();
    EXPECT_EQ(1, Enemy0Param());
    ASSERT_GE(ErrorOverlayLineCount(), 2);
    std::string last = ErrorOverlayLine(ErrorOverlayLineCount() - 1);
    EXPECT_NE(std::string::npos, last.find("budget spent")) << last;
    EXPECT_LE(std::string(ErrorOverlayLine(0)).size(), 240u) << "a print line is cut";
}

// A stage the check finds nothing in: 60 columns, ground along the bottom, an enemy of kind 0 at
// row 7 column 25, the boss at row 7 column 45 in section 2, full edit.csv, default rules, every
// function.
struct CleanStage {
    std::vector<std::string> rows;
    std::string edit = "row,life,speed,shotSpeed,shotInterval,itemWeight,a,b,c\n";
    std::string script;
    std::string config;
    CleanStage()
    {
        for (int r = 0; r < MAP_ROWS; ++r)
            rows.push_back(std::string(60, r == MAP_ROWS - 1 ? '5' : '.'));
        rows[7][25] = '8';
        rows[7][45] = 'c';
        for (int line = 0; line < 9; ++line)
            edit += "row,100,100,100,100,100,0,0,0\n";
        for (const char* name : {"Enemy0", "Enemy1", "Enemy2", "Enemy3", "Boss0", "Boss1", "Boss2"})
            script += std::string("function ") + name + "(id, age) SetParam(id, 1) end\n";
        uint8_t bytes[SETTINGS_FILE_SIZE];
        ResetSettings(true);
        WriteSettingsBytes(bytes);
        config.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    std::string Map() const
    {
        std::string text = "section1 25\nsection2 35\n";
        for (const std::string& row : rows)
            text += "row " + row + "\n";
        return text;
    }
    void Write(const ScratchDirectory& scratch) const
    {
        scratch.Write("play\\stage.txt", Map());
        scratch.Write("play\\edit.csv", edit);
        scratch.Write("play\\enemy.lua", script);
        scratch.Write("play\\config.dat", config);
    }
};

// The mistakes of a stage folder, each as the file change and the finding: the overlay shows it at
// load and at every reload, and the stage check says the same of the folder.
TEST_F(StageSessionTest, MistakesInTheFilesAreShownAtEveryReloadAsTheCheckSaysThem)
{
    const struct {
        const char* name;
        std::function<void(CleanStage&)> change;
        const char* removed;  // a file deleted, or null
        const char* finding;  // without the folder: "<kind>: <file>..."
    } cases[] = {
        {"boss before section 2", [](CleanStage& s) { std::swap(s.rows[7][45], s.rows[7][30]); }, nullptr,
         "error: stage.txt: row 7 column 30: the boss is met in section 1, not in section 2"},
        {"marker inside ground", [](CleanStage& s) { s.rows[7][24] = s.rows[7][26] = '4'; }, nullptr,
         "error: stage.txt: row 7 column 25: enemy marker inside ground"},
        {"column closed by ground",
         [](CleanStage& s) {
             for (int r = 0; r < MAP_ROWS; ++r)
                 s.rows[r][40] = '4';
         },
         nullptr, "error: stage.txt: column 40: no passage left for the ship"},
        {"edit.csv line with too few values",
         [](CleanStage& s) { s.edit.replace(s.edit.find("\nrow,100,100,100,100,100,0,0,0\n"), 31, "\nrow,100,100\n"); },
         nullptr, "error: edit.csv:2: enemy kind 0: 2 values, expected 8 (the missing ones stay 100 %)"},
        {"edit.csv value that is a word",
         [](CleanStage& s) { s.edit.replace(s.edit.find("\nrow,100"), 8, "\nrow,abc"); }, nullptr,
         "error: edit.csv:2: enemy kind 0: life 'abc' is not a whole number (the game reads 0)"},
        {"edit.csv value 1e9", [](CleanStage& s) { s.edit.replace(s.edit.find("\nrow,100,100"), 12, "\nrow,100,1e9"); },
         nullptr, "error: edit.csv:2: enemy kind 0: speed '1e9' is not a whole number (the game reads 1)"},
        {"edit.csv value 50abc",
         [](CleanStage& s) { s.edit.replace(s.edit.find("\nrow,100,100,100"), 16, "\nrow,100,100,50abc"); }, nullptr,
         "error: edit.csv:2: enemy kind 0: shotSpeed '50abc' is not a whole number (the game reads 50)"},
        {"edit.csv without its heading", [](CleanStage& s) { s.edit.erase(0, s.edit.find('\n') + 1); }, nullptr,
         "error: edit.csv:1: the first line holds numbers, not the heading: the game skips it as the heading and "
         "reads every line one up"},
        {"cut config.dat", [](CleanStage& s) { s.config.resize(50); }, nullptr,
         "error: config.dat: 50 bytes, expected 114"},
        {"deleted enemy.lua", [](CleanStage&) {}, "enemy.lua",
         "warning: enemy.lua: missing: the shared data/enemy.lua steers the enemies"},
        {"enemy.lua that fails", [](CleanStage& s) { s.script += "error('no')\n"; }, nullptr,
         "error: enemy.lua: fails to load: the game runs data/enemy.lua as well"},
        {"deleted stage.txt", [](CleanStage&) {}, "stage.txt",
         "error: stage.dat: missing (and no stage.txt): the game keeps the previous stage's map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanStage clean;
        clean.Write(scratch);
        StartStageSession();
        EXPECT_EQ(0, ErrorOverlayFindingCount()) << ErrorOverlayFinding(0);
        CleanStage changed;
        c.change(changed);
        changed.Write(scratch);
        if (c.removed)
            unlink((std::string("play/") + c.removed).c_str());
        for (int reload = 0; reload < 2; ++reload) {
            PressF5();
            bool shown = false;
            for (int i = 0; i < ErrorOverlayFindingCount(); ++i)
                shown = shown || std::string(ErrorOverlayFinding(i)).find(c.finding) == 0;
            EXPECT_TRUE(shown) << ErrorOverlayFinding(0);
        }
        char* report = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&report, &size);
        CheckStageFolder("play", out);
        fclose(out);
        std::string finding = c.finding;
        finding.insert(finding.find(": ") + 2, "play/");
        EXPECT_NE(std::string::npos, std::string(report).find(finding)) << report;
        free(report);
        EndStageSession();
    }
}

// Outside a session a stage whose check fails is logged once a run with the reasons, plays with
// the fallbacks, and keeps the settings the game plays by.
TEST_F(StageSessionTest, OutsideASessionAFailingCheckIsLoggedOnce)
{
    CHJKDebugOut log;
    ASSERT_EQ(0, log.CreateLog());
    SetStageSession(StageSessionOptions());
    CleanStage stage;
    stage.config.resize(50);
    stage.Write(scratch);
    SetTestStageFolder("play");
    scrollSpeed = 7.5;
    customSettings = 1;
    StartGame(GameStart{1, 1000000000, -2, false, false});
    StartGame(GameStart{2, 1000000000, -2, false, false});
    EXPECT_EQ(7.5, scrollSpeed) << "the check puts the rules back";
    EXPECT_EQ(1, Enemy0Param()) << "the stage plays";
    std::string text = ReadWholeFile("report.html");
    size_t first = text.find("play: the stage check fails; the game plays it with its fallbacks:</span>");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, text.find("the stage check fails", first + 10)) << "once a run";
    EXPECT_NE(std::string::npos, text.find("error: play/config.dat: 50 bytes, expected 114"));
    customSettings = 0;
}

// The dry run plays the functions the map uses against the world: an Enemy2 that fails once it has
// flown a while, a Boss2 that loops once the fight starts; a clean stage gives nothing.
TEST_F(StageSessionTest, DryRunFindsRuntimeErrorsOfTheFunctionsTheMapUses)
{
    CleanStage stage;
    stage.Write(scratch);
    char* report = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&report, &size);
    EXPECT_EQ(0, DryRunStageFolder("play", out));
    fclose(out);
    EXPECT_STREQ("", report);
    free(report);

    stage.rows[5][30] = 'a';
    stage.script += "function Enemy2(id, age)\n  if age > 100 then\n    local t = nil\n    t.x = age\n  end\nend\n"
                    "function Enemy3(id, age)\n  local t = nil\n  t.y = 1\nend\n"
                    "function Boss2(id, age)\n  if age > 200 then while true do end end\nend\n";
    stage.Write(scratch);
    out = open_memstream(&report, &size);
    EXPECT_EQ(2, DryRunStageFolder("play", out));
    fclose(out);
    std::string text = report;
    free(report);
    EXPECT_NE(
        std::string::npos,
        text.find(
            "error: play/enemy.lua:11: Enemy2: attempt to index local 't' (a nil value) (dry run from column 20, x"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("error: play/enemy.lua:19: Boss2: instruction budget spent (dry run from column 37, x"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("Enemy3")) << "the map places no such enemy";
    EXPECT_EQ(nullptr, TestStageFolder());
    EXPECT_FALSE(shipInvincible);
}

// The aids, driven by the session's keys: invincibility, the start column, the boss jump, slow
// motion and the frame step, the retry from the result screen.
TEST_F(StageSessionTest, AidsForTestPlay)
{
    scratch.Write("play\\stage.txt", BossMapText());
    StageSessionOptions options;
    options.startColumn = 22;
    StartSession(options);
    EXPECT_EQ((22 - 15) * CELL_SIZE, scrollX);

    auto press = [this](int key) {
        input.keys[key] = 1;
        StageSessionFrame();
        input.keys[key] = 0;
    };
    // Invincibility: a hit costs nothing while it is on.
    press(HJK_KEY_F6);
    EXPECT_TRUE(shipInvincible);
    int32_t before = lives;
    HitShip();
    EXPECT_EQ(before, lives);
    EXPECT_NE(std::string::npos, std::string(StageSessionHelp()).find("invincible (on)"));
    press(HJK_KEY_F6);
    HitShip();
    EXPECT_EQ(before - 1, lives);

    // The boss jump: the boss's column enters a few columns after the start.
    press(HJK_KEY_F7);
    EXPECT_EQ((34 - 8 - 15) * CELL_SIZE, scrollX);
    for (int frame = 0; frame < 300 && bossTimer == 0; ++frame)
        AdvanceGame();
    EXPECT_NE(0, bossTimer) << "the boss appears";

    // Slow motion: the world steps every second, then every fourth frame; F9 stops it, each press
    // steps a frame; F8 goes on at full speed.
    const struct {
        int key;
        const char* steps;  // of eight frames, with F9 pressed on the frames marked 'p'
    } speeds[] = {{HJK_KEY_F8, "-x-x-x-x"},
                  {HJK_KEY_F8, "---x---x"},
                  {HJK_KEY_F8, "xxxxxxxx"},
                  {HJK_KEY_F9, "--p--p--"},
                  {HJK_KEY_F8, "xxxxxxxx"}};
    for (const auto& speed : speeds) {
        press(speed.key);
        std::string seen;
        for (const char* step = speed.steps; *step; ++step) {
            input.keys[HJK_KEY_F9] = *step == 'p' ? 1 : 0;
            seen += StageSessionStepsWorld() ? (*step == 'p' ? 'p' : 'x') : '-';
            input.keys[HJK_KEY_F9] = 0;
        }
        EXPECT_EQ(speed.steps, seen) << speed.key;
    }

    // The retry starts the last game's start again: the boss jump.
    sceneCode = SCENE_RESULT;
    EXPECT_FALSE(StageSessionRetries());
    input.keys[HJK_KEY_Z] = 1;
    EXPECT_TRUE(StageSessionRetries());
    input.keys[HJK_KEY_Z] = 0;
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    EXPECT_EQ((34 - 8 - 15) * CELL_SIZE, scrollX);
    EXPECT_EQ(nullptr, HiScoreSlot()) << "no game of a session is scored";

    EndStageSession();
    EXPECT_FALSE(shipInvincible);
    EXPECT_TRUE(StageSessionStepsWorld()) << "outside a session the world steps every frame";
}

// Random is drawn once a session: the reloads keep the set.
TEST_F(StageSessionTest, RandomImageSetStaysTheSameAcrossReloads)
{
    imageSetChoice = -1;
    StartStageSession();
    int32_t chosen = currentImageSet;
    EXPECT_GE(chosen, 0);
    for (int i = 0; i < 20; ++i) {
        PressF5();
        ASSERT_EQ(chosen, currentImageSet);
    }
}

struct OptionCase {
    StageCommandLine given;
    int status;
    const char* folder;  // relative to the working directory
    int32_t image, music, startPoint, startColumn;
    bool watch;
    const char* imageFolder;
};

TEST(StageOptionsTest, ReadsTheSessionsOptions)
{
    ScratchDirectory scratch;
    scratch.Write("my stage\\stage.txt", "section1 5\n");
    scratch.Write("s\\stage.dat", "");
    char cwd[1024];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    const std::string here = std::string(cwd) + "/";
    const OptionCase cases[] = {
        {{nullptr, nullptr, nullptr, nullptr, nullptr, false}, 0, nullptr, -1, -1, 0, -1, true, nullptr},
        {{"my stage", nullptr, nullptr, nullptr, nullptr, false}, 0, "my stage", -1, -1, 0, -1, true, nullptr},
        {{"s", "3", "2", "2", nullptr, true}, 0, "s", 3, 2, 3, -1, false, nullptr},
        {{"s", nullptr, nullptr, "1", "120", false}, 0, "s", -1, -1, 2, 120, true, nullptr},
        {{"s", "my images", nullptr, nullptr, nullptr, false}, 0, "s", -1, -1, 0, -1, true, "my images"},
        {{"s", nullptr, nullptr, "3", nullptr, false}, -1, "s", -1, -1, 0, -1, true, nullptr},
        {{"s", "10", nullptr, nullptr, nullptr, false}, -1, "s", -1, -1, 0, -1, true, nullptr},
        {{"s", nullptr, "x", nullptr, nullptr, false}, -1, "s", -1, -1, 0, -1, true, nullptr},
        {{"s", nullptr, nullptr, nullptr, "2000", false}, -1, "s", -1, -1, 0, -1, true, nullptr},
        {{"s", nullptr, nullptr, nullptr, "12x", false}, -1, "s", -1, -1, 0, -1, true, nullptr},
        {{nullptr, "1", nullptr, nullptr, nullptr, false}, -1, nullptr, -1, -1, 0, -1, true, nullptr},
        {{nullptr, nullptr, nullptr, nullptr, "5", false}, -1, nullptr, -1, -1, 0, -1, true, nullptr},
        {{nullptr, nullptr, nullptr, nullptr, nullptr, true}, -1, nullptr, -1, -1, 0, -1, true, nullptr},
        // A folder that cannot be played: missing, a file, empty or without a map.
        {{"missing", nullptr, nullptr, nullptr, nullptr, false}, -2, "missing", -1, -1, 0, -1, true, nullptr},
        {{"s/stage.dat", nullptr, nullptr, nullptr, nullptr, false}, -2, "s/stage.dat", -1, -1, 0, -1, true, nullptr},
        {{".", nullptr, nullptr, nullptr, nullptr, false}, -2, ".", -1, -1, 0, -1, true, nullptr},
    };
    for (const OptionCase& c : cases) {
        StageSessionOptions options;
        int status = ReadStageOptions(c.given, &options);
        std::string name = c.given.stage ? c.given.stage : "(no stage)";
        EXPECT_EQ(c.status, status) << name;
        if (status != 0 || c.status != 0)
            continue;
        EXPECT_EQ(c.folder ? here + c.folder : "", options.folder ? options.folder : "") << name;
        EXPECT_EQ(c.image, options.imageSetChoice) << name;
        EXPECT_EQ(c.music, options.musicChoice) << name;
        EXPECT_EQ(c.startPoint, options.startPoint) << name;
        EXPECT_EQ(c.startColumn, options.startColumn) << name;
        EXPECT_EQ(c.watch, options.watch) << name;
        EXPECT_EQ(c.imageFolder ? here + c.imageFolder : "", options.imageFolder ? options.imageFolder : "") << name;
    }
    const std::string absolute = here + "s";
    StageSessionOptions options;
    ASSERT_EQ(0, ReadStageOptions({absolute.c_str(), nullptr, nullptr, nullptr, nullptr, false}, &options));
    EXPECT_EQ(absolute, options.folder);
}

}  // namespace

namespace {

int64_t overlayNow = 0;

int64_t OverlayNow()
{
    return overlayNow;
}

// A script whose every call fails with a message of its own: a few a second get a line and a log
// entry, the rest one counted line and, once the second is over, one entry; messages that differ
// only past what a line shows are not taken for repeats.
TEST(ErrorOverlayTest, NewFailuresAreShownAFewASecond)
{
    ScratchDirectory scratch;
    CHJKDebugOut log;
    ASSERT_EQ(0, log.CreateLog());
    SetErrorOverlayClock(OverlayNow);
    overlayNow = 5000;
    StartErrorOverlay(nullptr);
    for (int i = 0; i < 100; ++i)
        ReportStageError(("Enemy0: enemy.lua:2: failure " + std::to_string(i)).c_str());
    EXPECT_EQ(OVERLAY_LINES + 1, ErrorOverlayLineCount());
    EXPECT_EQ("96 more stage errors", std::string(ErrorOverlayLine(OVERLAY_LINES)));
    overlayNow += 1000;
    ReportStageError("Enemy0: enemy.lua:2: failure 100");
    std::string text = ReadWholeFile("report.html");
    EXPECT_NE(std::string::npos, text.find("failure 3</span>"));
    EXPECT_EQ(std::string::npos, text.find("failure 4</span>"));
    EXPECT_NE(std::string::npos, text.find("96 more stage errors"));
    EXPECT_NE(std::string::npos, text.find("failure 100</span>"));
    EXPECT_EQ(OVERLAY_LINES, ErrorOverlayLineCount()) << "the count line goes with its second";

    ClearErrorOverlay();
    std::string head(200, 'x');
    ReportStageError((head + "1").c_str());
    ReportStageError((head + "2").c_str());
    ReportStageError((head + "2").c_str());
    ASSERT_EQ(2, ErrorOverlayLineCount());
    EXPECT_EQ(std::string(ErrorOverlayLine(0)) + " (x2)", std::string(ErrorOverlayLine(1)));
    StopErrorOverlay();
    SetErrorOverlayClock(nullptr);
}

// Long lines are drawn in rows that fit the screen, cut at spaces, the repeat count on the last.
TEST(ErrorOverlayTest, LongLinesWrapAndKeepTheirCount)
{
    StartErrorOverlay("/stages/mine");
    std::string message = "Enemy2: /stages/mine/enemy.lua:7: bad argument #1 to 'SetShot'";
    for (int i = 0; message.size() < 150; ++i)
        message += " word" + std::to_string(i);
    for (int i = 0; i < 3; ++i)
        ReportStageError(message.c_str());
    ReportStageError(std::string(120, 'y').c_str());
    int rows = ErrorOverlayRowCount("help");
    ASSERT_EQ(1 + 2 + 2, rows);
    EXPECT_STREQ("help", ErrorOverlayRow(0));
    std::string joined;
    for (int i = 1; i < 3; ++i) {
        std::string row = ErrorOverlayRow(i);
        EXPECT_LE(row.size(), size_t(OVERLAY_ROW_SIZE));
        joined += (i > 1 ? " " : "") + row;
    }
    EXPECT_EQ(std::string(ErrorOverlayLine(0)), joined);
    EXPECT_EQ(0u, joined.find("Enemy2: enemy.lua:7: ")) << "the folder is cut from the name";
    EXPECT_NE(std::string::npos, std::string(ErrorOverlayRow(2)).find(" (x3)"));
    EXPECT_EQ(std::string(OVERLAY_ROW_SIZE, 'y'), ErrorOverlayRow(3)) << "a word longer than a row is cut";
    EXPECT_EQ(std::string(120 - OVERLAY_ROW_SIZE, 'y'), ErrorOverlayRow(4));
    StopErrorOverlay();
}

}  // namespace
