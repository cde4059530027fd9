#include "content/GameLog.h"

#include <cstdarg>
#include <cstdio>

// One log object for all of the game's code, which has no object of the engine's to log through.

void GameLog(int level, const char* part, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    static CHJKDebugOut log;
    log.Log(level, "%s|: %s", part, text);
}
