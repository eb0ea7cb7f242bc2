// The four functions that libsevrin.so exports, over the core library: its
// conversions of a DAT file, and the one state of the process they share
// (the error code of the latest call, the cancel flag, the last percentage
// sent), which no other part of the library keeps.
#include <string>

#include "Walks.h"
#include "platform/Messages.h"
#include "sevrin/CallContext.h"
#include "sevrin/Sevrin.h"

namespace {

// What MCDDLL_GetMPEGErrorCode gives before any conversion.
constexpr std::uint16_t kErrorAtLoad = 1;

std::uint16_t gLastError = kErrorAtLoad;

// Set from a signal handler or a window procedure, polled by the walk.
sevrin::CCancelToken gCancel;

const platform::MessageId gProgressMessage = platform::RegisterWindowMessage(IDM_CONVERT_PERCENT);

// Sends each new percentage to the call's window: one sink for the
// process, so that a percentage is sent only when it differs from the last
// one sent, by this call or an earlier one.
class CWindowProgress final : public sevrin::CProgressSink {
public:
    void SetWindow(void* window) { window_ = window; }

private:
    void Report(std::uint8_t percent) override {
        platform::SendMessage(window_, gProgressMessage, percent, 0);
    }
    void* window_ = nullptr;
};

CWindowProgress gProgress;

// Paths are copied whole: no length limit.
std::string CopyPath(const char* path) {
    return path ? std::string(path) : std::string();
}

template <typename Convert> int ExportCall(void* progressWindow, Convert convert) {
    gProgress.SetWindow(progressWindow);
    sevrin::CallContext call{&gProgress, &gCancel};
    const int result = convert(call);
    gLastError = call.error;
    return result;
}

} // namespace

extern "C" {

SEVRIN_API int MCDDLL_MPEG1VCDSysExtractFromFile(const char* source, const char* destination,
                                                 void* progressWindow) {
    return ExportCall(progressWindow, [&](sevrin::CallContext& call) {
        return sevrin::ConvertDatSystemStream(CopyPath(source), CopyPath(destination), call);
    });
}

SEVRIN_API int MCDDLL_MPEG1VCDDemuxFromFile(const char* source, const char* destinationBase,
                                            void* progressWindow, int streamSelector) {
    return ExportCall(progressWindow, [&](sevrin::CallContext& call) {
        return sevrin::ConvertDatElementaryStreams(CopyPath(source), CopyPath(destinationBase),
                                                   call, streamSelector);
    });
}

SEVRIN_API unsigned short MCDDLL_GetMPEGErrorCode(void) {
    const std::uint16_t code = gLastError;
    gLastError = 0;
    return code;
}

SEVRIN_API void DatMpgConvert_Cancel(void) {
    gCancel.Request();
}

} // extern "C"
