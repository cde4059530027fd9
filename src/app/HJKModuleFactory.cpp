#include "app/HJKModuleFactory.h"

#include <new>

// Modules still being written are left out of the table until their header exists.
#if __has_include("graphics/CHJKDxDraw.h")
#include "graphics/CHJKDxDraw.h"
#define HJK_HAVE_DRAW 1
#endif
#if __has_include("input/CHJKDxInput.h")
#include "input/CHJKDxInput.h"
#define HJK_HAVE_INPUT 1
#endif
#if __has_include("movie/CHJKDxMovie.h")
#include "movie/CHJKDxMovie.h"
#define HJK_HAVE_MOVIE 1
#endif
#if __has_include("sound/CHJKWinDirectSound7.h")
#include "sound/CHJKWinDirectSound7.h"
#define HJK_HAVE_SOUND 1
#endif

IHJKModule* CHJKModuleFactory::Create(unsigned kind)
{
    switch (kind) {
#ifdef HJK_HAVE_DRAW
    case HJK_MODULE_DRAW: return new (std::nothrow) CHJKDxDraw;
#endif
#ifdef HJK_HAVE_INPUT
    case HJK_MODULE_INPUT: return new (std::nothrow) CHJKDxInput;
#endif
#ifdef HJK_HAVE_MOVIE
    case HJK_MODULE_MOVIE: return new (std::nothrow) CHJKDxMovie;
#endif
#ifdef HJK_HAVE_SOUND
    case HJK_MODULE_SOUND: return new (std::nothrow) CHJKWinDirectSound7;
#endif
    default: return nullptr;
    }
}
