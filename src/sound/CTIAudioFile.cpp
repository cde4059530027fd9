// The audio readers' common part: format, sizes and positions.

#include "sound/CTIAudioFile.h"

#include <cstdlib>
#include <cstring>

// Holds the readers' heap copy of the file name, freed on replacement and destruction.
CTIAudioFile::~CTIAudioFile()
{
    FreeFileName();
}

const char* CTIAudioFile::GetFileName()
{
    return fileName;
}

bool CTIAudioFile::StoreFileName(const char* name)
{
    if (!name)
        return fileName != nullptr;
    // Copying before freeing lets a caller pass the stored name itself.
    char* copy = strdup(name);
    if (!copy)
        return false;
    FreeFileName();
    fileName = copy;
    return true;
}

void CTIAudioFile::FreeFileName()
{
    free(fileName);
    fileName = nullptr;
}
