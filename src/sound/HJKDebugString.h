#pragma once

// The debugger channel: lines for a developer watching the program, not for the log (standard error here).
void HJKDebugString(const char* format, ...) __attribute__((format(printf, 1, 2)));
