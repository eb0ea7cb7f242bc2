/*
 * Builds a table of FFmpeg function pointers from one list of library and function pairs. The list
 * macro applies whatever macro it is given to each pair: here that declares the table's members,
 * and in the loader it looks up their addresses, so a new pair gets both. Code that uses FFmpeg
 * asks Ffmpeg() for the table, checks it for null and calls through its members; a direct call to
 * a library function would bring back the need to link against it.
 */
#pragma once
// The FFmpeg libraries, loaded the first time a film or a picture is made,
// so that every other conversion starts without them and the more than a
// hundred libraries they bring.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace sevrin::film {

// Each function the films use, by the library that holds it.
#define SEVRIN_FFMPEG_FUNCTIONS(X)                                                                 \
    X(avutil, av_channel_layout_default)                                                           \
    X(avutil, av_dict_free)                                                                        \
    X(avutil, av_dict_set)                                                                         \
    X(avutil, av_dynarray_add_nofree)                                                              \
    X(avutil, av_frame_alloc)                                                                      \
    X(avutil, av_frame_free)                                                                       \
    X(avutil, av_frame_get_buffer)                                                                 \
    X(avutil, av_free)                                                                             \
    X(avutil, av_freep)                                                                            \
    X(avutil, av_malloc)                                                                           \
    X(avutil, av_mallocz)                                                                          \
    X(avutil, av_rescale_q)                                                                        \
    X(avcodec, av_new_packet)                                                                      \
    X(avcodec, av_packet_alloc)                                                                    \
    X(avcodec, av_packet_free)                                                                     \
    X(avcodec, avcodec_alloc_context3)                                                             \
    X(avcodec, avcodec_find_decoder)                                                               \
    X(avcodec, avcodec_find_encoder)                                                               \
    X(avcodec, avcodec_free_context)                                                               \
    X(avcodec, avcodec_open2)                                                                      \
    X(avcodec, avcodec_receive_frame)                                                              \
    X(avcodec, avcodec_receive_packet)                                                             \
    X(avcodec, avcodec_send_frame)                                                                 \
    X(avcodec, avcodec_send_packet)                                                                \
    X(avformat, av_write_frame)                                                                    \
    X(avformat, av_write_trailer)                                                                  \
    X(avformat, avformat_alloc_output_context2)                                                    \
    X(avformat, avformat_free_context)                                                             \
    X(avformat, avformat_new_stream)                                                               \
    X(avformat, avformat_write_header)                                                             \
    X(avformat, avio_alloc_context)                                                                \
    X(avformat, avio_context_free)                                                                 \
    X(avformat, avio_flush)                                                                        \
    X(swscale, sws_freeContext)                                                                    \
    X(swscale, sws_getContext)                                                                     \
    X(swscale, sws_scale)

// Members bear the functions' own names, so a call through the table reads like a direct one. They
// start null, and Ffmpeg() hands out a table only once each is set. The library named in a pair
// must be the one that exports the function, whatever its prefix: av_new_packet is looked up in
// avcodec, not avutil.
struct FfmpegLibraries {
// The pair avutil, av_free becomes a member av_free of type pointer to ::av_free. The leading
// colons reach the global function rather than the member of the same name, and decltype only
// reads its type, so no reference is left for the linker. The library argument matters only to the
// loader.
#define SEVRIN_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    // Taking a pair out of the list removes its member, so code still calling through it stops
    // compiling.
    SEVRIN_FFMPEG_FUNCTIONS(SEVRIN_FFMPEG_POINTER)
#undef SEVRIN_FFMPEG_POINTER
};

// The libraries, loaded once, by the major versions built against; null
// when one of them, or one of its functions, cannot be found.
const FfmpegLibraries* Ffmpeg();

} // namespace sevrin::film
