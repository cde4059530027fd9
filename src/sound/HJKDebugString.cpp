// The debugger channel: lines for a developer, written to standard error.

#include "sound/HJKDebugString.h"

#include <cstdarg>
#include <cstdio>

void HJKDebugString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
