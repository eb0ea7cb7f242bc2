/*
 * Opens the four libraries and fills one table of function pointers from them, all or nothing: a
 * single missing library or function gives no table. Ffmpeg() keeps the outcome for later callers.
 */
#include "FfmpegLibraries.h"

#include <dlfcn.h>

#include <optional>

#include <libavutil/macros.h>

namespace sevrin::film {

namespace {

// The libraries' files, by the names the headers were built against.
constexpr const char* kAvutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kSwscale = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);

struct Handles {
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    void* swscale = nullptr;
};

// Kept for the process: the films' objects may outlive any one call.
std::optional<FfmpegLibraries> Load() {
    Handles handles{
        ::dlopen(kAvutil, RTLD_NOW | RTLD_LOCAL), ::dlopen(kAvcodec, RTLD_NOW | RTLD_LOCAL),
        ::dlopen(kAvformat, RTLD_NOW | RTLD_LOCAL), ::dlopen(kSwscale, RTLD_NOW | RTLD_LOCAL)};
    if (!handles.avutil || !handles.avcodec || !handles.avformat || !handles.swscale)
        return std::nullopt;
    FfmpegLibraries libraries;
    bool found = true;
// The symbol looked up is the listed name itself, and the cast takes its type from the FFmpeg
// header. One failed lookup leaves found false through the remaining ones.
#define SEVRIN_FFMPEG_RESOLVE(library, name)                                                       \
    libraries.name = reinterpret_cast<decltype(&::name)>(::dlsym(handles.library, #name));         \
    found = found && libraries.name != nullptr;
    SEVRIN_FFMPEG_FUNCTIONS(SEVRIN_FFMPEG_RESOLVE)
#undef SEVRIN_FFMPEG_RESOLVE
    if (!found)
        return std::nullopt;
    return libraries;
}

} // namespace

const FfmpegLibraries* Ffmpeg() {
    // A static local is initialised once, even when threads arrive together. A failed load is kept
    // too, so later calls give null without trying again.
    static const std::optional<FfmpegLibraries> libraries = Load();
    return libraries ? &*libraries : nullptr;
}

} // namespace sevrin::film
