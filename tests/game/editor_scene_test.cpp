#include "content/Game.h"
#include "content/Settings.h"
#include "content/Stage.h"
#include "content/StageFile.h"
#include "editor/Editor.h"
#include "game/EditorScene.h"
#include "game/ErrorOverlay.h"
#include "game/StageCheck.h"
#include "game/StageSession.h"
#include "world/Script.h"
#include "world/World.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// The stage editor as a scene of stage sessions, driven through the program's frame callback with
// the keyboard and the mouse of a scripted input.

int GameFrame();

namespace {

// A 120-column map: ground along the bottom row, an enemy of kind 0 at row 7, column 60, no boss.
std::string LongMapText()
{
    std::string text = "section1 50\nsection2 90\n";
    for (int r = 0; r < MAP_ROWS; ++r) {
        std::string row(120, r == MAP_ROWS - 1 ? '5' : '.');
        if (r == 7)
            row[60] = '8';
        text += "row " + row + "\n";
    }
    return text;
}

// The editor's picture at 1x: 32-pixel cells below a 16-pixel ruler.
enum { CELL = 32, MAP_Y = 16 };

std::string ReadFile(const char* path)
{
    std::string text;
    if (FILE* file = fopen(path, "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        fclose(file);
    }
    return text;
}

class EditorSceneTest : public WorldTest {
protected:
    ScratchDirectory scratch;
    std::string mapText = LongMapText();

    void SetUp() override
    {
        WorldTest::SetUp();
        ResetSettings(true);
        scratch.Write("play\\stage.txt", mapText);
        scratch.Write("play\\enemy.lua", "function Enemy0(id, age)\nend\n");
        quitGame = false;
    }
    void TearDown() override
    {
        EndEditorScene();
        EndStageSession();
        SetStageSession(StageSessionOptions());
        SetTestStageFolder(nullptr);
        SetTestStageStart(0);
        SetTestStageColumn(-1);
        CloseScript();
        quitGame = false;
    }

    void StartSession(bool edit, int32_t column)
    {
        StageSessionOptions options;
        options.folder = "play";
        options.edit = edit;
        options.startColumn = column;
        options.watch = false;
        SetStageSession(options);
        StartStageSession();
    }
    // One frame of the program with `key` pressed in it.
    void Press(int key)
    {
        input.keys[key] = 1;
        GameFrame();
        input.keys[key] = 0;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            GameFrame();
    }
    void PointAt(int x, int y)
    {
        input.mouseX = x;
        input.mouseY = y;
    }
    // A left click (pressed, then released) where the pointer is.
    void Click()
    {
        input.mouseButtons[0] = 1;
        GameFrame();
        input.mouseButtons[0] = -1;
        GameFrame();
        input.mouseButtons[0] = 0;
    }
    // Ground (tile 5, the palette's sixth entry) painted at the pointer.
    void PaintGround()
    {
        Press(HJK_KEY_1 + 5);
        Click();
    }
    std::string FileOnDisk() { return ReadFile("play/stage.txt"); }
    // The world's map is the editor's, every cell of every row.
    void ExpectWorldMapIsTheEditors()
    {
        const StageMapHeader& header = EditorMapHeader();
        ASSERT_EQ(header.length, stageLength);
        EXPECT_EQ(header.section1Column, section1Column);
        EXPECT_EQ(header.section2Column, section2Column);
        const int32_t(*rows)[MAP_COLUMNS] = EditorMapRows();
        for (int r = 0; r < MAP_ROWS; ++r)
            for (int c = 0; c < header.length; ++c)
                ASSERT_EQ(rows[r][c], tileMap[r][c]) << "row " << r << " column " << c;
    }
};

// F5 (or E) plays the map as edited, unsaved, from the column under the pointer; the files stay
// as they were. Escape or E in that game returns to the editor with the column where play stopped under
// the pointer, and F5 in the game restarts it from the same start on the same edited map.
TEST_F(EditorSceneTest, F5PlaysTheUnsavedMapAndEscapeOrEReturnsWherePlayStopped)
{
    StartSession(true, 30);
    ASSERT_TRUE(EditorSceneShown());
    PointAt(5 * CELL + 16, MAP_Y + 5 * CELL + 16);  // column 35 with the view at 30
    PaintGround();
    ASSERT_TRUE(EditorUnsaved());
    int32_t start = 35;
    const struct {
        int play, back;
    } keys[] = {{HJK_KEY_F5, HJK_KEY_ESCAPE}, {HJK_KEY_E, HJK_KEY_E}};
    for (const auto& key : keys) {
        int back = key.back;
        Press(key.play);
        ASSERT_TRUE(EditorTestPlaying()) << back;
        EXPECT_EQ(SCENE_IN_GAME, sceneCode);
        EXPECT_EQ(start, EditorPlayColumn()) << "the column under the pointer";
        EXPECT_EQ((start - 15) * CELL_SIZE, scrollX) << "the pointer's column where a start column shows";
        ExpectWorldMapIsTheEditors();
        EXPECT_EQ(mapText, FileOnDisk());

        Frames(90);
        EXPECT_GT(scrollX, (start - 15) * CELL_SIZE);
        Press(HJK_KEY_F5);
        EXPECT_EQ((start - 15) * CELL_SIZE, scrollX) << "the restart starts where the test play started";
        ASSERT_TRUE(EditorTestPlaying());
        ExpectWorldMapIsTheEditors();

        Frames(120);
        int32_t stopped = SessionColumnOnScreen();
        ASSERT_GT(stopped, start);
        Press(back);
        ASSERT_TRUE(EditorSceneShown()) << back;
        EXPECT_TRUE(EditorUnsaved()) << "the edits stay in the editor";
        // The next F5 starts from the column under the pointer: the one where play stopped.
        GameFrame();
        start = stopped;
    }
    EXPECT_EQ(mapText, FileOnDisk());
}

// E in a --stage session's play opens the editor on the stretch of the map that was on screen;
// leaving it without changes plays the folder again, from where play was.
TEST_F(EditorSceneTest, EInPlayOpensTheEditorAtTheColumnOnScreen)
{
    StartSession(false, 40);
    ASSERT_EQ(SCENE_IN_GAME, sceneCode);
    ASSERT_FALSE(EditorSceneShown());
    PointAt(5 * CELL + 16, MAP_Y + 16);
    Frames(60);
    int32_t left = static_cast<int32_t>(scrollX / CELL_SIZE);
    ASSERT_GT(left, 40 - 15);
    Press(HJK_KEY_E);
    ASSERT_TRUE(EditorSceneShown());
    GameFrame();
    Press(HJK_KEY_F5);
    EXPECT_EQ(left + 5, EditorPlayColumn()) << "the view starts at the screen's left";

    Press(HJK_KEY_ESCAPE);
    ASSERT_TRUE(EditorSceneShown());
    GameFrame();
    Press(HJK_KEY_ESCAPE);
    EXPECT_FALSE(EditorSceneShown()) << "nothing unsaved: the editor is left at once";
    EXPECT_FALSE(EditorOpen());
    EXPECT_FALSE(quitGame) << "a --stage session goes back to play";
    EXPECT_EQ(SCENE_IN_GAME, sceneCode);
    EXPECT_EQ(120, stageLength) << "the folder's own map again";
    EXPECT_EQ(left + 5, SessionColumnOnScreen()) << "from where the last test play stopped";
    EXPECT_FALSE(EditorTestPlaying());

    // A second round opens on the screen's left again, not shifted by the first round's pointer.
    Frames(30);
    int32_t later = static_cast<int32_t>(scrollX / CELL_SIZE);
    Press(HJK_KEY_E);
    ASSERT_TRUE(EditorSceneShown());
    GameFrame();
    Press(HJK_KEY_F5);
    EXPECT_EQ(later + 5, EditorPlayColumn());
}

// Ctrl+S writes the file and runs the stage check at once: its findings reach the overlay.
TEST_F(EditorSceneTest, SavingRunsTheCheckAndShowsItsFindings)
{
    StartSession(true, 0);
    SetErrorOverlayFindings("");
    PointAt(2 * CELL + 16, MAP_Y + 2 * CELL + 16);
    PaintGround();
    input.keys[HJK_KEY_LCONTROL] = 2;
    Press(HJK_KEY_S);
    input.keys[HJK_KEY_LCONTROL] = 0;
    EXPECT_NE(mapText, FileOnDisk());
    EXPECT_FALSE(EditorUnsaved());
    std::string boss;
    for (int i = 0; i < ErrorOverlayFindingCount(); ++i) {
        if (strstr(ErrorOverlayFinding(i), "no boss marker"))
            boss = ErrorOverlayFinding(i);
    }
    ASSERT_NE("", boss) << "the check's warning of the map without a boss";
    // As the check of the folder says it.
    char report[4096] = {};
    FILE* out = fmemopen(report, sizeof report - 1, "w");
    ASSERT_NE(nullptr, out);
    CheckStageFolder("play", out);
    fclose(out);
    EXPECT_NE(nullptr, strstr(report, boss.substr(boss.find("no boss")).c_str()));
}

// Closing the window with unsaved edits asks first, also from a game the editor started; the
// program ends when the author agrees. Without edits it ends at once.
TEST_F(EditorSceneTest, ClosingWithUnsavedEditsAsksFirst)
{
    StartSession(true, 0);
    EXPECT_TRUE(EditorAllowsClose()) << "nothing unsaved";
    PointAt(2 * CELL + 16, MAP_Y + 2 * CELL + 16);
    PaintGround();
    Press(HJK_KEY_F5);
    ASSERT_TRUE(EditorTestPlaying());
    EXPECT_FALSE(EditorAllowsClose());
    Frames(2);
    EXPECT_TRUE(EditorSceneShown()) << "the question is the editor's";
    EXPECT_FALSE(quitGame);
    Press(HJK_KEY_Y);
    GameFrame();
    EXPECT_TRUE(quitGame);
    EXPECT_EQ(mapText, FileOnDisk()) << "left without saving";
}

// --edit DIR: a missing folder is made from the template (a stage the check accepts), a file is
// refused with the status of a folder that cannot be played, and --edit goes without --stage.
TEST(EditOptionTest, MakesAMissingFolderAndRefusesAFile)
{
    ScratchDirectory scratch;
    scratch.Write("a file", "not a folder");
    StageSessionOptions options;
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, ReadStageOptions({nullptr, nullptr, nullptr, nullptr, nullptr, false, "new stage"}, &options));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(options.edit);
    EXPECT_NE(std::string::npos, std::string(options.folder).find("/new stage"));
    FILE* out = fopen("/dev/null", "w");
    EXPECT_EQ(0, CheckStageFolder("new stage", out)) << "the template passes the check";
    fclose(out);

    const struct {
        StageCommandLine given;
        int status;
        const char* said;
    } refused[] = {
        {{nullptr, nullptr, nullptr, nullptr, nullptr, false, "a file"}, -2, "--edit a file: not a folder"},
        {{"new stage", nullptr, nullptr, nullptr, nullptr, false, "new stage"}, -1, "exclude each other"},
        {{nullptr, nullptr, "9", nullptr, nullptr, false, "new stage"}, -1, "--music"},
    };
    for (const auto& c : refused) {
        StageSessionOptions ignored;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.status, ReadStageOptions(c.given, &ignored)) << c.said;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, said.find(c.said)) << said;
    }
}

}  // namespace
