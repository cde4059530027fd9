#include "game/ErrorOverlay.h"

#include "content/Game.h"
#include "content/GameLog.h"
#include "content/StageErrors.h"

#include <cstdio>
#include <cstring>

// A failing Enemy or Boss call fails again every frame: the overlay keeps one line per failure in a
// row with a count, and the log gets the first of each, so neither scrolls away what matters.

namespace {

struct OverlayLine {
    char text[OVERLAY_LINE_SIZE];  // the message as it was shown first
    int repeats;
};

OverlayLine lines[OVERLAY_LINES];
int lineCount = 0;
char shown[OVERLAY_LINE_SIZE + 16];
char folderPrefix[1024];

const int LINE_HEIGHT = 16;
const uint32_t BOX_COLOR = 0xFF301010;
const uint32_t TEXT_COLOR = 0xFFFFE0A0;

// The message without the played folder's path in front of file names.
void Shorten(const char* message, char* out, size_t size)
{
    size_t prefix = strlen(folderPrefix);
    char* end = out;
    for (const char* p = message; *p && static_cast<size_t>(end - out) + 1 < size;) {
        if (prefix > 0 && strncmp(p, folderPrefix, prefix) == 0) {
            p += prefix;
            continue;
        }
        *end++ = *p++;
    }
    *end = '\0';
}

void OnStageError(const char* message)
{
    char text[OVERLAY_LINE_SIZE];
    Shorten(message, text, sizeof text);
    if (lineCount > 0 && strcmp(lines[lineCount - 1].text, text) == 0) {
        lines[lineCount - 1].repeats += 1;
        return;
    }
    if (lineCount == OVERLAY_LINES) {
        memmove(lines, lines + 1, sizeof lines[0] * (OVERLAY_LINES - 1));
        lineCount -= 1;
    }
    snprintf(lines[lineCount].text, sizeof lines[lineCount].text, "%s", text);
    lines[lineCount].repeats = 1;
    lineCount += 1;
    GameLog(HJK_LOG_ERROR, "Stage", "%s", message);
}

}  // namespace

void StartErrorOverlay(const char* folder)
{
    snprintf(folderPrefix, sizeof folderPrefix, "%s%s", folder ? folder : "",
             folder && folder[0] && folder[strlen(folder) - 1] != '/' ? "/" : "");
    ClearErrorOverlay();
    SetStageErrorHandler(OnStageError);
}

void StopErrorOverlay()
{
    SetStageErrorHandler(nullptr);
    ClearErrorOverlay();
}

void ClearErrorOverlay()
{
    lineCount = 0;
}

int ErrorOverlayLineCount()
{
    return lineCount;
}

const char* ErrorOverlayLine(int index)
{
    if (index < 0 || index >= lineCount)
        return "";
    const OverlayLine& line = lines[index];
    if (line.repeats == 1)
        return line.text;
    snprintf(shown, sizeof shown, "%.*s (x%d)", OVERLAY_LINE_SIZE - 1, line.text, line.repeats);
    return shown;
}

void DrawErrorOverlay()
{
    if (lineCount == 0)
        return;
    int top = 480 - (lineCount + 1) * LINE_HEIGHT - 8;
    drawModule->Renderer2d->FillRect(0, top, 640, 480 - top, BOX_COLOR);
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    fonts->DrawText(FONT_SMALL, 6, top + 4, "stage errors (F5 reloads the folder)", TEXT_COLOR);
    for (int i = 0; i < lineCount; ++i)
        fonts->DrawText(FONT_SMALL, 6, top + 4 + (i + 1) * LINE_HEIGHT, ErrorOverlayLine(i), TEXT_COLOR);
    fonts->EndText(FONT_SMALL);
}
