// The debugger channel: lines for a developer, written to standard error.

#include "sound/HJKDebugString.h"

#include "app/HJKDebugOut.h"

#include <cstdarg>
#include <cstdio>

void HJKDebugString(const char* format, ...)
{
    if (!HJKInfoEntriesEchoed())
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
