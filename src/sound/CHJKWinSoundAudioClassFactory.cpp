// The registry of audio readers by file extension.

#include "sound/CHJKWinSoundAudioClassFactory.h"

#include "sound/CTIAudioFile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

// Maps file extensions to prototype readers in a fixed table. Register fills slots from the front
// and nothing empties one, so the used slots stay contiguous. Create relies on that, then asks the
// matching prototype for a fresh reader.
CHJKWinSoundAudioClassFactory::~CHJKWinSoundAudioClassFactory()
{
    for (Entry& entry : entries) {
        free(entry.extension);
        delete entry.prototype;
    }
}

CHJKWinSoundAudioClassFactory& CHJKWinSoundAudioClassFactory::Instance()
{
    static CHJKWinSoundAudioClassFactory registry;
    return registry;
}

bool CHJKWinSoundAudioClassFactory::Register(const char* extension, CTIAudioFile* prototype)
{
    // The copy is made before the table is touched, so a failed allocation leaves existing entries
    // as they were.
    char* copy = (extension && prototype) ? strdup(extension) : nullptr;
    if (!copy) {
        delete prototype;
        return false;
    }
    Entry* target = nullptr;
    for (Entry& entry : entries) {
        if (!entry.extension || strcasecmp(entry.extension, extension) == 0) {
            target = &entry;
            break;
        }
    }
    if (!target) {
        free(copy);
        delete prototype;
        return false;
    }
    free(target->extension);
    delete target->prototype;
    target->extension = copy;
    target->prototype = prototype;
    return true;
}

CTIAudioFile* CHJKWinSoundAudioClassFactory::Create(const char* extension)
{
    if (!extension)
        return nullptr;
    for (Entry& entry : entries) {
        // The first empty slot ends the used part, so no later slot can match.
        if (!entry.extension)
            break;
        if (strcasecmp(entry.extension, extension) == 0)
            return entry.prototype->Create();
    }
    return nullptr;
}
