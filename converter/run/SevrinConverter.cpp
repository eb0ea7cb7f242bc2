#include "run/SevrinConverter.h"

#include "sevrin/Sevrin.h"

namespace ravelin {

int SevrinConverter::SysExtract(const std::string& source, const std::string& destination) {
    int result = MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), destination.c_str(), window_);
    lastError_ = result == 1 ? 0 : MCDDLL_GetMPEGErrorCode();
    return result;
}

int SevrinConverter::Demux(const std::string& source, const std::string& destinationBase,
                           int streamSelector) {
    int result = MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), destinationBase.c_str(), window_,
                                              streamSelector);
    lastError_ = result == 1 ? 0 : MCDDLL_GetMPEGErrorCode();
    return result;
}

void SevrinConverter::Cancel() {
    DatMpgConvert_Cancel();
}

} // namespace ravelin
