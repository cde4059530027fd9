#pragma once

// The last few failures of a stage's files (script compile and run errors, failing calls, spent
// budgets, stage text mistakes), drawn over the game screen while a stage folder is played, so that
// the author sees them where they look. Each new failure is also logged.

#include <cstdint>

enum { OVERLAY_LINES = 4, OVERLAY_LINE_SIZE = 160 };

// Installs the overlay as the script module's error handler; `folder` (a host path, may be null) is
// cut from the start of file names to keep lines short.
void StartErrorOverlay(const char* folder);
void StopErrorOverlay();
// Forgets the failures shown (a reload starts afresh).
void ClearErrorOverlay();
// The clock (milliseconds) that new failures are counted on: at most a few a second get a line and a
// log entry, the rest one last line ("17 more stage errors") and, when the second is over, one
// entry. Null restores the monotonic clock.
void SetErrorOverlayClock(int64_t (*milliseconds)());
// Lines shown, oldest first; a failure repeated in a row (the whole message the same) shows once with
// its count ("(x12)").
int ErrorOverlayLineCount();
const char* ErrorOverlayLine(int index);
// The stage check's findings of the files as loaded (one "error: file:line: message" or "warning:
// ..." a line of `report`), shown above the failures until the next call, each logged; no rate
// limit applies, and past OVERLAY_FINDINGS one line says how many more the log has.
enum { OVERLAY_FINDINGS = 6 };
void SetErrorOverlayFindings(const char* report);
int ErrorOverlayFindingCount();
const char* ErrorOverlayFinding(int index);

// The heading, the findings and the lines as drawn, each cut into rows of at most OVERLAY_ROW_SIZE bytes (at a
// space where one is near), so that a long message and its repeat count stay on the screen; the
// oldest rows go when more than fit. ErrorOverlayRow reads the rows the last count made.
enum { OVERLAY_ROW_SIZE = 78 };  // what the small font (8 pixels an ASCII character) fits in 640
int ErrorOverlayRowCount(const char* heading);
const char* ErrorOverlayRow(int index);
// Draws the heading and the lines at the bottom of the screen: when there are lines, or `always`.
void DrawErrorOverlay(const char* heading, bool always);
