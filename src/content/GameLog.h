#pragma once

#include "app/HJKDebugOut.h"

// The game's entries in the log "report.html", which copies each to standard error. `part` names the
// part of the game that writes it ("Replay", "Options"); the entry reads "part|: text".
void GameLog(int level, const char* part, const char* format, ...) __attribute__((format(printf, 3, 4)));
