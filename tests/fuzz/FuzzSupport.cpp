/*
 * Gives a fuzzing process its own working folder and writes inputs to files.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

void FuzzEnterScratch()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/veltorix-fuzz-XXXXXX";
    // mkdtemp fills in the name in place, so pattern then holds the real folder.
    if (mkdtemp(&pattern[0]) && chdir(pattern.c_str()) == 0)
        return;
    perror("fuzz scratch folder");
    abort();
}

bool FuzzWriteFile(const char* path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path, "wb");
    if (!file)
        return false;
    bool written = fwrite(data, 1, size, file) == size;
    // Closing comes first, so a short write still releases the file.
    return fclose(file) == 0 && written;
}
