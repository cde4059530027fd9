#include "world/WorldTestSupport.h"

#include "app/HJKDebugOut.h"

#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "content/StageText.h"
#include "fakes/LogFile.h"
#include "game/ErrorOverlay.h"
#include "world/Script.h"
#include "game/ProgramOptions.h"
#include "game/ReplayCommand.h"
#include "game/ReplayRun.h"
#include "game/StageSession.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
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

TEST_F(StageSessionTest, SectionOptionStartsThereAndF5RestartsInTheSectionInPlay)
{
    StageSessionOptions options;
    options.folder = "play";
    options.startPoint = 3;
    SetStageSession(options);
    StartStageSession();
    EXPECT_EQ((36 - 15) * CELL_SIZE, scrollX);

    scrollX = (26 - 20) * CELL_SIZE + 1;  // section 1
    PressF5();
    EXPECT_EQ((26 - 15) * CELL_SIZE, scrollX);
    EXPECT_EQ(1, StageSection());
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
        found = found || text.find("enemy.lua:3:") == 0;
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

TEST_F(StageSessionTest, BudgetOverrunsNameTheFunction)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"function Enemy0(id, age)\n  while true do end\nend\n", "instruction budget spent"},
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
    ASSERT_EQ(1, ErrorOverlayLineCount());
    EXPECT_EQ("stage.txt:3: every row must have as many columns as the first", std::string(ErrorOverlayLine(0)));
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
    scratch.Write("play\\info.txt", "title = Long Way\nauthor = Kai\n");
    StageSessionOptions options;
    options.folder = "play";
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
    EXPECT_STREQ("play", h.stageId);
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
    EXPECT_EQ("the stage \"Long Way\" by Kai (play) is not installed here (--stage DIR plays it on a folder)", error);

    SetReplayStageFolder("play");
    ASSERT_EQ(0, LoadPlayback("replays/last.rpl", false, &error)) << error;
    StartPlayback();
    for (int guard = 0; guard < 100000 && AdvancePlayback(); guard++) {
    }
    EXPECT_EQ(-1, PlaybackDesyncFrame());
    EXPECT_TRUE(PlaybackVerified()) << "played from another section than the recorded one?";

    // The command line's way: --stage DIR with a replay option names the folder and starts no session.
    char program[] = "veltorix", info[] = "--replay-info", file[] = "replays/last.rpl", stageOption[] = "--stage",
         folder[] = "play";
    char* argv[] = {program, info, file, stageOption, folder};
    ASSERT_EQ(-1, ParseProgramOptions(5, argv));
    StageSessionOptions given;
    ASSERT_EQ(0, ReadStageOptions({OptionArgument("stage"), nullptr, nullptr, nullptr, false}, &given));
    SetStageSession(given);
    int status = -1;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplayCommand(nullptr, &status));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, printed.find("(the same files here)")) << printed;
    EXPECT_NE(std::string::npos, printed.find("stage name  play \"Long Way\" by Kai")) << printed;
    EXPECT_FALSE(StageSessionActive());
    ASSERT_NE(nullptr, ReplayStageFolder());
    EXPECT_EQ(std::string(given.folder), ReplayStageFolder());

    scratch.Write("play\\enemy.lua", kScriptV2);
    error.clear();
    EXPECT_EQ(-1, LoadPlayback("replays/last.rpl", false, &error));
    EXPECT_EQ(0u, error.find("the stage's files differ")) << error;
    SetReplayStageFolder(nullptr);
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
        {"a234567890123456789012345678901234", "a2345678901234567890123456789012", "a234567890123456789012345678901234"},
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

struct OptionCase {
    StageCommandLine given;
    int status;
    const char* folder;  // relative to the working directory
    int32_t image, music, startPoint;
    bool watch;
    const char* imageFolder;
};

TEST(StageOptionsTest, ReadsTheSessionsOptions)
{
    char cwd[1024];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    const std::string here = std::string(cwd) + "/";
    const OptionCase cases[] = {
        {{nullptr, nullptr, nullptr, nullptr, false}, 0, nullptr, -1, -1, 0, true, nullptr},
        {{"my stage", nullptr, nullptr, nullptr, false}, 0, "my stage", -1, -1, 0, true, nullptr},
        {{"s", "3", "2", "2", true}, 0, "s", 3, 2, 3, false, nullptr},
        {{"s", nullptr, nullptr, "1", false}, 0, "s", -1, -1, 2, true, nullptr},
        {{"s", "my images", nullptr, nullptr, false}, 0, "s", -1, -1, 0, true, "my images"},
        {{"s", nullptr, nullptr, "3", false}, -1, "s", -1, -1, 0, true, nullptr},
        {{"s", "10", nullptr, nullptr, false}, -1, "s", -1, -1, 0, true, nullptr},
        {{"s", nullptr, "x", nullptr, false}, -1, "s", -1, -1, 0, true, nullptr},
        {{nullptr, "1", nullptr, nullptr, false}, -1, nullptr, -1, -1, 0, true, nullptr},
        {{nullptr, nullptr, nullptr, nullptr, true}, -1, nullptr, -1, -1, 0, true, nullptr},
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
        EXPECT_EQ(c.watch, options.watch) << name;
        EXPECT_EQ(c.imageFolder ? here + c.imageFolder : "", options.imageFolder ? options.imageFolder : "") << name;
    }
    const char* absolute = "/abs/stage";
    StageSessionOptions options;
    ASSERT_EQ(0, ReadStageOptions({absolute, nullptr, nullptr, nullptr, false}, &options));
    EXPECT_STREQ(absolute, options.folder);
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

}  // namespace
