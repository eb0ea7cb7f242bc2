// The four functions that libsevrin.so exports, over the core library: its
// conversions of a DAT file, its error code and its cancel flag, the one
// state of the process.
#include <string>

#include "LibraryState.h"
#include "Walks.h"
#include "sevrin/Sevrin.h"

namespace {

// Paths are copied whole: no length limit.
std::string CopyPath(const char* path) {
    return path ? std::string(path) : std::string();
}

} // namespace

extern "C" {

SEVRIN_API int MCDDLL_MPEG1VCDSysExtractFromFile(const char* source, const char* destination,
                                                 void* progressWindow) {
    return sevrin::ConvertDatSystemStream(CopyPath(source), CopyPath(destination), progressWindow);
}

SEVRIN_API int MCDDLL_MPEG1VCDDemuxFromFile(const char* source, const char* destinationBase,
                                            void* progressWindow, int streamSelector) {
    return sevrin::ConvertDatElementaryStreams(CopyPath(source), CopyPath(destinationBase),
                                               progressWindow, streamSelector);
}

SEVRIN_API unsigned short MCDDLL_GetMPEGErrorCode(void) {
    return sevrin::TakeError();
}

SEVRIN_API void DatMpgConvert_Cancel(void) {
    sevrin::RequestCancel();
}

} // extern "C"
