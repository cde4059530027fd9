#include "game/ErrorOverlay.h"

#include "content/Game.h"
#include "content/GameLog.h"
#include "content/StageErrors.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

// A failing Enemy or Boss call fails again every frame: the overlay keeps one line per failure in a
// row with a count, and the log gets the first of each, so neither scrolls away what matters. A
// script whose every call fails with a message of its own would still add a line and an entry a
// call: new failures are shown and logged a few a second, the rest counted in one line.

namespace {

enum { ENTRIES_PER_SECOND = 4 };

struct OverlayLine {
    char text[OVERLAY_LINE_SIZE];  // the message as it was shown first, perhaps cut
    uint64_t hash;                 // of the whole message: repeats are judged on all of it
    size_t length;
    int repeats;
};

OverlayLine lines[OVERLAY_LINES];
int lineCount = 0;
char shown[OVERLAY_LINE_SIZE + 16];
char folderPrefix[1024];

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The second new failures are counted in: how many were shown and how many only counted.
int64_t (*overlayClock)() = SteadyMilliseconds;
int64_t windowStart = 0;
int windowEntries = 0;
int suppressed = 0;
char suppressedLine[OVERLAY_LINE_SIZE];

uint64_t HashText(const char* text, size_t length)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return hash;
}

// Logs how many failures the last second only counted, and starts counting afresh.
void FlushSuppressed()
{
    if (suppressed > 0)
        GameLog(HJK_LOG_ERROR, "Stage", "%d more stage errors", suppressed);
    suppressed = 0;
    windowEntries = 0;
}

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
    size_t length = strlen(message);
    uint64_t hash = HashText(message, length);
    if (lineCount > 0 && lines[lineCount - 1].hash == hash && lines[lineCount - 1].length == length) {
        lines[lineCount - 1].repeats += 1;
        return;
    }
    int64_t now = overlayClock();
    if (now - windowStart >= 1000) {
        FlushSuppressed();
        windowStart = now;
    }
    if (windowEntries == ENTRIES_PER_SECOND) {
        suppressed += 1;
        snprintf(suppressedLine, sizeof suppressedLine, "%d more stage errors", suppressed);
        return;
    }
    windowEntries += 1;
    if (lineCount == OVERLAY_LINES) {
        memmove(lines, lines + 1, sizeof lines[0] * (OVERLAY_LINES - 1));
        lineCount -= 1;
    }
    Shorten(message, lines[lineCount].text, sizeof lines[lineCount].text);
    lines[lineCount].hash = hash;
    lines[lineCount].length = length;
    lines[lineCount].repeats = 1;
    lineCount += 1;
    GameLog(HJK_LOG_ERROR, "Stage", "%s", message);
}

// The check's findings, shortened as the lines are, and how many more the log has.
char findings[OVERLAY_FINDINGS + 1][OVERLAY_LINE_SIZE];
int findingCount = 0;

}  // namespace

void SetErrorOverlayFindings(const char* report)
{
    findingCount = 0;
    int more = 0;
    for (const char* start = report; start && *start;) {
        const char* end = strchr(start, '\n');
        std::string line(start, end ? end - start : strlen(start));
        start = end ? end + 1 : start + line.size();
        if (line.empty())
            continue;
        GameLog(line.compare(0, 6, "error:") == 0 ? HJK_LOG_ERROR : HJK_LOG_INFO, "Stage", "%s", line.c_str());
        if (findingCount < OVERLAY_FINDINGS)
            Shorten(line.c_str(), findings[findingCount++], sizeof findings[0]);
        else
            more += 1;
    }
    if (more > 0)
        snprintf(findings[findingCount++], sizeof findings[0], "%d more findings in the log", more);
}

int ErrorOverlayFindingCount()
{
    return findingCount;
}

const char* ErrorOverlayFinding(int index)
{
    return index >= 0 && index < findingCount ? findings[index] : "";
}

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
    findingCount = 0;
}

void SetErrorOverlayClock(int64_t (*milliseconds)())
{
    overlayClock = milliseconds ? milliseconds : SteadyMilliseconds;
}

void ClearErrorOverlay()
{
    FlushSuppressed();
    windowStart = overlayClock();
    lineCount = 0;
}

int ErrorOverlayLineCount()
{
    return lineCount + (suppressed > 0 ? 1 : 0);
}

const char* ErrorOverlayLine(int index)
{
    if (index == lineCount && suppressed > 0)
        return suppressedLine;
    if (index < 0 || index >= lineCount)
        return "";
    const OverlayLine& line = lines[index];
    if (line.repeats == 1)
        return line.text;
    snprintf(shown, sizeof shown, "%.*s (x%d)", OVERLAY_LINE_SIZE - 1, line.text, line.repeats);
    return shown;
}

namespace {

// Rows as drawn: the small font is 7 pixels a character, 88 of them fit the screen's width.
enum { ROW_CAPACITY = 24 };
char rows[ROW_CAPACITY][OVERLAY_ROW_SIZE + 1];
int rowCount = 0;

// Appends `text` cut into rows of at most OVERLAY_ROW_SIZE bytes, at the last space of a row when
// there is one in its second half, never inside a UTF-8 sequence; the oldest rows go when full.
void AddRows(const char* text)
{
    size_t length = strlen(text);
    size_t start = 0;
    do {
        size_t cut = length - start;
        if (cut > OVERLAY_ROW_SIZE) {
            cut = OVERLAY_ROW_SIZE;
            while (cut > 0 && (static_cast<unsigned char>(text[start + cut]) & 0xC0) == 0x80)
                cut -= 1;
            for (size_t space = cut; space > OVERLAY_ROW_SIZE / 2; --space) {
                if (text[start + space] == ' ') {
                    cut = space;
                    break;
                }
            }
        }
        if (rowCount == ROW_CAPACITY) {
            memmove(rows, rows + 1, sizeof rows[0] * (ROW_CAPACITY - 1));
            rowCount -= 1;
        }
        snprintf(rows[rowCount++], sizeof rows[0], "%.*s", static_cast<int>(cut), text + start);
        start += cut;
        while (start < length && text[start] == ' ')
            start += 1;
    } while (start < length);
}

}  // namespace

int ErrorOverlayRowCount(const char* heading)
{
    rowCount = 0;
    if (heading)
        AddRows(heading);
    for (int i = 0; i < findingCount; ++i)
        AddRows(findings[i]);
    for (int i = 0; i < ErrorOverlayLineCount(); ++i)
        AddRows(ErrorOverlayLine(i));
    return rowCount;
}

const char* ErrorOverlayRow(int index)
{
    return index >= 0 && index < rowCount ? rows[index] : "";
}

void DrawErrorOverlay(const char* heading, bool always)
{
    if (ErrorOverlayLineCount() == 0 && findingCount == 0 && !always)
        return;
    int shownRows = ErrorOverlayRowCount(heading);
    if (shownRows == 0)
        return;
    int top = 480 - shownRows * LINE_HEIGHT - 8;
    drawModule->Renderer2d->FillRect(0, top, 640, 480 - top, BOX_COLOR);
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    for (int i = 0; i < shownRows; ++i)
        fonts->DrawText(FONT_SMALL, 6, top + 4 + i * LINE_HEIGHT, rows[i], TEXT_COLOR);
    fonts->EndText(FONT_SMALL);
}
