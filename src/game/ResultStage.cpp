// The stage's title and author on the result screen, one line above everything else it shows.
#include "game/ResultStage.h"

#include "app/HJKText.h"
#include "content/Game.h"
#include "game/ReplayRun.h"
#include "game/Scenes.h"

#include <cstdio>
#include <string>

namespace {

// Shift-JIS, as the fonts draw; made at the result's first frame.
char line[256];

}  // namespace

void DrawResultStageName()
{
    if (resultTimer <= 1) {
        const ReplayHeader& h = PlaybackSession() ? playbackReplay.header : recordedReplay.header;
        line[0] = '\0';
        if (h.stageTitle[0]) {
            std::string title = HJKUtf8ToShiftJis(h.stageTitle);
            std::string author = HJKUtf8ToShiftJis(h.stageAuthor);
            if (author.empty())
                snprintf(line, sizeof line, "%s", title.c_str());
            else
                snprintf(line, sizeof line, "%s  by.%s", title.c_str(), author.c_str());
        }
    }
    if (!line[0])
        return;
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    fonts->Print(FONT_SMALL, 20, 20, "%s", line);
    fonts->EndText(FONT_SMALL);
}
