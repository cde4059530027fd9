// FFmpeg's libraries by their SONAMEs, opened for the movie module when the first movie loads.

#include "movie/HJKFFmpeg.h"

const char* const kHJKFFmpegLibraries[HJKFFmpeg::kLibraryCount] = {HJK_FFMPEG_LIBAVUTIL, HJK_FFMPEG_LIBAVCODEC,
                                                                   HJK_FFMPEG_LIBAVFORMAT, HJK_FFMPEG_LIBSWSCALE,
                                                                   HJK_FFMPEG_LIBSWRESAMPLE};

const HJKFFmpeg* HJKFFmpegOnce(std::string* error)
{
    return HJKLibraryTableOnce<HJKFFmpeg>(kHJKFFmpegLibraries, error);
}
