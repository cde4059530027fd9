// Opens FFmpeg's libraries by their SONAMEs and resolves the movie module's functions from them.

#include "movie/HJKFFmpeg.h"

#include <dlfcn.h>

HJKFFmpegLibraries kHJKFFmpegLibraries = {HJK_FFMPEG_LIBAVUTIL, HJK_FFMPEG_LIBAVCODEC, HJK_FFMPEG_LIBAVFORMAT,
                                          HJK_FFMPEG_LIBSWSCALE, HJK_FFMPEG_LIBSWRESAMPLE};

bool HJKLoadFFmpeg(HJKFFmpegLibraries names, HJKFFmpeg* table, std::string* error)
{
    const int count = sizeof(HJKFFmpegLibraries) / sizeof(const char*);
    void* handles[count] = {};
    HJKFFmpeg loaded;
    bool complete = true;
    for (int i = 0; i < count && complete; ++i) {
        handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = dlerror();
            *error = reason ? reason : names[i];
            complete = false;
        }
    }
#define HJK_FFMPEG_RESOLVE(library, name)                                                  \
    if (complete) {                                                                        \
        loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handles[library], #name)); \
        if (!loaded.name) {                                                                \
            *error = std::string(names[library]) + " has no " #name;                       \
            complete = false;                                                              \
        }                                                                                  \
    }
    HJK_FFMPEG_FUNCTIONS(HJK_FFMPEG_RESOLVE)
#undef HJK_FFMPEG_RESOLVE
    if (!complete) {
        for (void* handle : handles)
            if (handle)
                dlclose(handle);
        *table = HJKFFmpeg();
        return false;
    }
    *table = loaded;
    return true;
}

const HJKFFmpeg* HJKFFmpegOnce(std::string* error)
{
    struct Outcome {
        HJKFFmpeg table;
        std::string error;
        bool loaded;
        Outcome() { loaded = HJKLoadFFmpeg(kHJKFFmpegLibraries, &table, &error); }
    };
    static const Outcome outcome;
    if (!outcome.loaded)
        *error = outcome.error;
    return outcome.loaded ? &outcome.table : nullptr;
}
