// Video files through the movie player: opened, and a few frames decoded and shown.
#include "FuzzSupport.h"
#include "movie/CHJKMoviePlayer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnterScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWriteFile("fuzz.movie", data, size);
    CHJKMoviePlayer player(HJKMonotonicClock());
    if (player.Open("fuzz.movie", 44100) == 0) {
        for (int i = 0; i < 4; ++i)
            player.UpdateShownFrame();
    }
    return 0;
}
