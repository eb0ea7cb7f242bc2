#pragma once
// The codec libraries of CHD images (zlib, liblzma, libFLAC, libzstd),
// loaded the first time a CHD file is opened, so that every program starts
// without them and reads the other images without them.
#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

namespace sevrin::disc::images {

// Each function the CHD reader uses, by the library that holds it.
#define SEVRIN_CHD_FUNCTIONS(X)                                                                    \
    X(zlib, crc32)                                                                                 \
    X(zlib, inflate)                                                                               \
    X(zlib, inflateEnd)                                                                            \
    X(zlib, inflateInit2_)                                                                         \
    X(zlib, inflateReset)                                                                          \
    X(lzma, lzma_code)                                                                             \
    X(lzma, lzma_end)                                                                              \
    X(lzma, lzma_raw_decoder)                                                                      \
    X(flac, FLAC__stream_decoder_delete)                                                           \
    X(flac, FLAC__stream_decoder_finish)                                                           \
    X(flac, FLAC__stream_decoder_get_decode_position)                                              \
    X(flac, FLAC__stream_decoder_get_state)                                                        \
    X(flac, FLAC__stream_decoder_init_stream)                                                      \
    X(flac, FLAC__stream_decoder_new)                                                              \
    X(flac, FLAC__stream_decoder_process_single)                                                   \
    X(zstd, ZSTD_createDCtx)                                                                       \
    X(zstd, ZSTD_decompressDCtx)                                                                   \
    X(zstd, ZSTD_freeDCtx)                                                                         \
    X(zstd, ZSTD_isError)

struct ChdLibraries {
#define SEVRIN_CHD_POINTER(library, name) decltype(&::name) name = nullptr;
    SEVRIN_CHD_FUNCTIONS(SEVRIN_CHD_POINTER)
#undef SEVRIN_CHD_POINTER
};

// Loaded once for the process; null when one of them cannot be.
const ChdLibraries* ChdCodecLibraries();

} // namespace sevrin::disc::images
