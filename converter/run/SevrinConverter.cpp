#include "run/SevrinConverter.h"

#include "sevrin/Sevrin.h"

namespace ravelin {

void SevrinConverter::Record(int result) {
    if (result == 1)
        lastFailure_ = {};
    else
        lastFailure_ = {MCDDLL_GetMPEGErrorCode(), platform::LastFileFailure()};
}

int SevrinConverter::SysExtract(const std::string& source, const std::string& destination) {
    platform::ClearFileFailure();
    int result = MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), destination.c_str(), window_);
    Record(result);
    return result;
}

int SevrinConverter::Demux(const std::string& source, const std::string& destinationBase,
                           int streamSelector) {
    platform::ClearFileFailure();
    int result = MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), destinationBase.c_str(), window_,
                                              streamSelector);
    Record(result);
    return result;
}

void SevrinConverter::Cancel() {
    DatMpgConvert_Cancel();
}

} // namespace ravelin
