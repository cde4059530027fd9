#include "game/EditorScene.h"

#include "content/Game.h"
#include "content/Language.h"
#include "content/Stage.h"
#include "content/StageErrors.h"
#include "editor/Editor.h"
#include "game/ErrorOverlay.h"
#include "game/StageSession.h"
#include "world/Display.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum EditorMode { MODE_CLOSED, MODE_SHOWN, MODE_TEST_PLAY };
EditorMode mode = MODE_CLOSED;
// The window's close waits for the editor's answer; the author's leaving then ends the program.
bool closeAsked = false;
// The column play was at when the editor took over (the column on screen): a --stage session
// plays on from there when the editor is left.
int32_t playedColumn = -1;

bool ShowEditor(int32_t column)
{
    if (!EditorOpen()) {
        char* report = nullptr;
        size_t size = 0;
        FILE* errors = open_memstream(&report, &size);
        int status = OpenEditor(drawModule, inputModule, StageSessionSettings().folder, errors ? errors : stderr);
        if (errors)
            fclose(errors);
        std::string text = report ? report : "";
        free(report);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (status != 0) {
            ReportStageError(text.empty() ? "the stage editor cannot open the folder" : text.c_str());
            return false;
        }
    }
    StopStageMusic();
    if (column >= 0)
        ReturnToEditor(column);
    mode = MODE_SHOWN;
    if (closeAsked)
        EditorRequestLeave();
    return true;
}

// F5: the map as edited, saved or not, from the column under the pointer.
void StartTestPlay()
{
    SetTestStageMap(&EditorMapHeader(), EditorMapRows());
    mode = MODE_TEST_PLAY;
    PlaySessionStage(EditorPlayColumn(), true);
}

// An --edit run, or a close the editor was asked about, ends with the editor; a --stage session
// plays its files again from where play was (an --edit run's test plays ended it there too).
void Leave()
{
    if (StageSessionSettings().edit || closeAsked) {
        quitGame = true;
        return;
    }
    CloseEditor();
    SetTestStageMap(nullptr, nullptr);
    mode = MODE_CLOSED;
    PlaySessionStage(playedColumn, false);
}

}  // namespace

bool OpenEditorScene(int32_t column)
{
    return ShowEditor(column);
}

bool EditorSceneShown()
{
    return mode == MODE_SHOWN;
}

bool EditorTestPlaying()
{
    return mode == MODE_TEST_PLAY;
}

bool EditorSceneFrame()
{
    if (mode == MODE_TEST_PLAY && closeAsked)
        ShowEditor(SessionColumnOnScreen());
    if (mode != MODE_SHOWN)
        return false;
    switch (EditorFrame()) {
    case EDITOR_SAVED:
        SetErrorOverlayFindings(CheckSessionFolder().c_str());
        break;
    case EDITOR_TEST_PLAY:
        StartTestPlay();
        break;
    case EDITOR_LEAVE:
        Leave();
        break;
    default:
        break;
    }
    // The editor's own saves are not the folder watch's reloads.
    ForgetSessionFileChanges();
    // Over the editor's status lines: shown while the map is the one the findings are about, so
    // that the next edit gives the lines back.
    if (mode == MODE_SHOWN && !EditorUnsaved())
        DrawErrorOverlay(Tr("保存したステージの検査"), false);
    return true;
}

bool SwitchToEditor()
{
    if (!StageSessionActive() || (sceneCode != SCENE_IN_GAME && sceneCode != SCENE_RESULT))
        return false;
    bool escape = mode == MODE_TEST_PLAY && inputModule->GetKey(HJK_KEY_ESCAPE) == 1;
    if (!escape && inputModule->GetKey(HJK_KEY_E) != 1)
        return false;
    // Back from its own test play the editor puts the column where play stopped where F5 took its
    // start from; from the session's play it shows the stretch of the map that was on screen.
    int32_t column = mode == MODE_TEST_PLAY ? SessionColumnOnScreen() : static_cast<int32_t>(scrollX / CELL_SIZE);
    if (!ShowEditor(column))
        return false;
    playedColumn = SessionColumnOnScreen();
    // The key that switched is not the editor's: its first frame is the next; this one shows play
    // as it stopped.
    drawModule->Clear();
    if (sceneCode == SCENE_IN_GAME)
        DrawInGame();
    return true;
}

bool EditorAllowsClose()
{
    if (mode == MODE_CLOSED || !EditorOpen() || !EditorUnsaved())
        return true;
    closeAsked = true;
    if (mode == MODE_SHOWN)
        EditorRequestLeave();
    return false;
}

void EndEditorScene()
{
    if (EditorOpen())
        CloseEditor();
    SetTestStageMap(nullptr, nullptr);
    mode = MODE_CLOSED;
    closeAsked = false;
    playedColumn = -1;
}
