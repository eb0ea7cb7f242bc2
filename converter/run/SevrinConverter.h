#pragma once
// The conversion calls of libsevrin.
#include "run/RunInterfaces.h"

namespace ravelin {

// Calls libsevrin with the given progress window (a platform window handle).
class SevrinConverter : public Converter {
public:
    explicit SevrinConverter(void* progressWindow) : window_(progressWindow) {}
    int SysExtract(const std::string& source, const std::string& destination) override;
    int Demux(const std::string& source, const std::string& destinationBase,
              int streamSelector) override;
    void Cancel() override;
    // The library's code of the latest failed call (0 after a success), and
    // the file operation that failed, when the platform recorded it.
    ConversionFailure LastFailure() const override { return lastFailure_; }

private:
    void Record(int result);

    void* window_;
    ConversionFailure lastFailure_;
};

} // namespace ravelin
