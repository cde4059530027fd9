// Stage packages dropped onto the game window, and the line that says what became of them.
#include "game/StageDrop.h"

#include "app/HJKText.h"
#include "content/Game.h"
#include "content/GameLog.h"
#include "content/Language.h"
#include "game/StageChoice.h"
#include "game/StageCommands.h"

#include <cstdio>
#include <string>

namespace {

// What the line says (Shift-JIS, as the fonts draw), and for how many more frames.
std::string dropLabel;
std::string dropText;
int dropFramesLeft = 0;

void Say(const char* label, const std::string& utf8Text)
{
    dropLabel = Tr(label);
    dropText = HJKUtf8ToShiftJis(utf8Text.c_str());
    dropFramesLeft = DROP_MESSAGE_FRAMES;
}

}  // namespace

void InstallDroppedStage(const char* path)
{
    StageInstallResult result;
    std::string message;
    if (InstallStageSource(path, false, &result, &message) != 0) {
        // The reason names the file by its path; the line has room for its name only.
        std::string file = path;
        std::string name = file.substr(file.find_last_of('/') + 1);
        if (message.compare(0, file.size(), file) == 0)
            message = name + message.substr(file.size());
        GameLog(HJK_LOG_ERROR, "Stages", "a dropped file is not installed: %s", message.c_str());
        Say(N_("ステージを入れられません:"), message);
        return;
    }
    GameLog(HJK_LOG_INFO, "Stages", "%s %s installed from a dropped file", result.id.c_str(), result.title.c_str());
    RefreshInstalledStages();
    Say(result.unchanged ? N_("もう入っているステージです:") : N_("ステージを入れました:"),
        result.title + " (" + result.id + ")");
}

void DrawDropMessage()
{
    if (dropFramesLeft <= 0)
        return;
    --dropFramesLeft;
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    fonts->Print(FONT_SMALL, 8, 460, "%.40s %.200s", dropLabel.c_str(), dropText.c_str());
    fonts->EndText(FONT_SMALL);
}
