// The module factory: the one concrete module of each kind.

#include "app/HJKModuleFactory.h"

#include "graphics/CHJKDxDraw.h"
#include "input/CHJKDxInput.h"
#include "movie/CHJKDxMovie.h"
#include "sound/CHJKWinDirectSound7.h"

#include <new>

// Maps a module kind to a newly allocated object, handed over as a plain pointer. Null means
// either an unknown kind or, because of the nothrow new, that memory ran out.
IHJKModule* CHJKModuleFactory::Create(unsigned kind)
{
    switch (kind) {
    case HJK_MODULE_DRAW:
        return new (std::nothrow) CHJKDxDraw;
    case HJK_MODULE_INPUT:
        return new (std::nothrow) CHJKDxInput;
    case HJK_MODULE_MOVIE:
        return new (std::nothrow) CHJKDxMovie;
    case HJK_MODULE_SOUND:
        return new (std::nothrow) CHJKWinDirectSound7;
    default:
        return nullptr;
    }
}
