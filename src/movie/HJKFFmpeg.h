#pragma once

// FFmpeg's functions as the movie module uses them, resolved at run time: the libraries are opened
// when the first movie loads, so a game that plays no movie never maps them (they and what they
// pull in are most of the program's start-up relocations).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "app/HJKLibraryTable.h"

#include <string>

// X(library, function): library indexes kHJKFFmpegLibraries.
// Laid out by hand: the formatter would lay this list out differently on every pass.
// clang-format off
#define HJK_FFMPEG_FUNCTIONS(X)                                                                  \
    X(0, av_malloc) X(0, av_free) X(0, av_freep) X(0, av_rescale) X(0, av_rescale_q)             \
    X(0, av_frame_alloc) X(0, av_frame_free) X(0, av_frame_ref) X(0, av_frame_unref)             \
    X(0, av_channel_layout_check) X(0, av_channel_layout_default) X(0, av_channel_layout_copy)   \
    X(0, av_channel_layout_uninit)                                                               \
    X(1, avcodec_find_decoder) X(1, avcodec_alloc_context3) X(1, avcodec_parameters_to_context)  \
    X(1, avcodec_open2) X(1, avcodec_free_context) X(1, avcodec_send_packet)                     \
    X(1, avcodec_receive_frame) X(1, avcodec_flush_buffers) X(1, av_packet_alloc)                \
    X(1, av_packet_free) X(1, av_packet_clone) X(1, av_packet_unref)                             \
    X(2, avio_alloc_context) X(2, avio_context_free) X(2, avformat_alloc_context)                \
    X(2, avformat_open_input) X(2, avformat_find_stream_info) X(2, avformat_close_input)         \
    X(2, av_find_best_stream) X(2, av_guess_frame_rate) X(2, av_read_frame) X(2, av_seek_frame)  \
    X(3, sws_getCachedContext) X(3, sws_scale) X(3, sws_freeContext)                             \
    X(4, swr_alloc_set_opts2) X(4, swr_init) X(4, swr_free) X(4, swr_get_out_samples)            \
    X(4, swr_convert)
// clang-format on

struct HJKFFmpeg {
    HJK_LIBRARY_TABLE(HJK_FFMPEG_FUNCTIONS, 5)
};

// The build's own FFmpeg libraries (their SONAMEs): libavutil, libavcodec, libavformat, libswscale and
// libswresample, in that order.
extern const char* const kHJKFFmpegLibraries[HJKFFmpeg::kLibraryCount];

// The build's libraries, opened by the first call and kept (HJKLibraryTableOnce).
const HJKFFmpeg* HJKFFmpegOnce(std::string* error);
