// The four functions that libsevrin.so exports. Both conversion calls open
// their DAT file here and hand it to the conversion over a sector source.
#include <string>

#include "LibraryState.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

// Paths are copied whole: no length limit.
std::string CopyPath(const char* path) {
    return path ? std::string(path) : std::string();
}

// Opens the DAT file and runs a conversion over it; the file is closed
// after the conversion has released its reader. A named pipe is refused
// without waiting for a writer.
template <typename Conversion> int ConvertFile(const std::string& source, Conversion convert) {
    // Only this call's outputs are deleted when it is cancelled.
    platform::ForgetPublishedOutputs();
    platform::File file = platform::File::OpenForReading(source);
    if (!file.IsOpen()) {
        SetError(MPEGERR_OPEN);
        ClearCancel();
        return 0;
    }
    CDatFileSource dat(file);
    return convert(dat);
}

} // namespace

} // namespace sevrin

extern "C" {

SEVRIN_API int MCDDLL_MPEG1VCDSysExtractFromFile(const char* source, const char* destination,
                                                 void* progressWindow) {
    sevrin::SetError(0);
    platform::ClearFileFailure();
    const std::string sourcePath = sevrin::CopyPath(source);
    const std::string destinationPath = sevrin::CopyPath(destination);
    return sevrin::ConvertFile(sourcePath, [&](sevrin::CSectorSource& dat) {
        return sevrin::ConvertSystemStream(dat, destinationPath, progressWindow);
    });
}

SEVRIN_API int MCDDLL_MPEG1VCDDemuxFromFile(const char* source, const char* destinationBase,
                                            void* progressWindow, int streamSelector) {
    sevrin::SetError(0);
    platform::ClearFileFailure();
    const std::string sourcePath = sevrin::CopyPath(source);
    const std::string basePath = sevrin::CopyPath(destinationBase);
    return sevrin::ConvertFile(sourcePath, [&](sevrin::CSectorSource& dat) {
        return sevrin::ConvertElementaryStreams(dat, basePath, progressWindow, streamSelector);
    });
}

SEVRIN_API unsigned short MCDDLL_GetMPEGErrorCode(void) {
    return sevrin::TakeError();
}

SEVRIN_API void DatMpgConvert_Cancel(void) {
    sevrin::RequestCancel();
}

} // extern "C"
