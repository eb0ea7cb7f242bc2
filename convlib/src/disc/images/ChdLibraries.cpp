/*
 * Opens the four codec libraries at run time and looks up each function that SEVRIN_CHD_FUNCTIONS
 * lists, all or nothing. ChdCodecLibraries runs Load on its first call and hands out a pointer to
 * the kept result. A failure is kept as well, so later calls return null without another try.
 */
#include "images/ChdLibraries.h"

#include <dlfcn.h>

#include <optional>

namespace sevrin::disc::images {

namespace {

#define SEVRIN_CHD_TEXT(x) #x
// The extra step lets x expand first; # applied directly would put the text ZLIB_VER_MAJOR in the
// file name, not its number.
#define SEVRIN_CHD_VERSION(x) SEVRIN_CHD_TEXT(x)
// The libraries' files, by the versions the headers were built against.
constexpr const char* kZlib = "libz.so." SEVRIN_CHD_VERSION(ZLIB_VER_MAJOR);
constexpr const char* kLzma = "liblzma.so." SEVRIN_CHD_VERSION(LZMA_VERSION_MAJOR);
constexpr const char* kFlac = "libFLAC.so." SEVRIN_CHD_VERSION(FLAC_API_VERSION_CURRENT);
constexpr const char* kZstd = "libzstd.so." SEVRIN_CHD_VERSION(ZSTD_VERSION_MAJOR);
#undef SEVRIN_CHD_VERSION
#undef SEVRIN_CHD_TEXT

struct Handles {
    void* zlib = nullptr;
    void* lzma = nullptr;
    void* flac = nullptr;
    void* zstd = nullptr;
};

// Kept for the process, as the open images may be.
std::optional<ChdLibraries> Load() {
    const Handles handles{
        ::dlopen(kZlib, RTLD_NOW | RTLD_LOCAL), ::dlopen(kLzma, RTLD_NOW | RTLD_LOCAL),
        ::dlopen(kFlac, RTLD_NOW | RTLD_LOCAL), ::dlopen(kZstd, RTLD_NOW | RTLD_LOCAL)};
    if (!handles.zlib || !handles.lzma || !handles.flac || !handles.zstd)
        return std::nullopt;
    ChdLibraries libraries;
    bool found = true;
#define SEVRIN_CHD_RESOLVE(library, name)                                                          \
    libraries.name = reinterpret_cast<decltype(&::name)>(::dlsym(handles.library, #name));         \
    found = found && libraries.name != nullptr;
    SEVRIN_CHD_FUNCTIONS(SEVRIN_CHD_RESOLVE)
#undef SEVRIN_CHD_RESOLVE
    if (!found)
        return std::nullopt;
    return libraries;
}

} // namespace

const ChdLibraries* ChdCodecLibraries() {
    // The language runs this initialiser once, even when several threads arrive here together.
    static const std::optional<ChdLibraries> libraries = Load();
    return libraries ? &*libraries : nullptr;
}

} // namespace sevrin::disc::images
