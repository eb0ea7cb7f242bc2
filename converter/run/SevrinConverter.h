#pragma once
// The conversion calls of libsevrin for DAT files, and of the same walks
// for the tracks of disc images and drives.
#include "run/RunInterfaces.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

namespace ravelin {

// Converts list entries with the given progress window (a platform window
// handle): DAT paths through libsevrin's exports, track entries of the
// catalog through its tracks.
class SevrinConverter : public Converter {
public:
    SevrinConverter(sevrin::sources::CSourceCatalog& catalog, void* progressWindow)
        : converter_(catalog, progressWindow), catalog_(catalog) {}
    int SysExtract(const std::string& source, const std::string& destination) override;
    int Demux(const std::string& source, const std::string& destinationBase,
              int streamSelector) override;
    // Stops the running call, DAT file or track; safe in a signal handler.
    void Cancel() override;
    // The library's code of the latest failed call (0 after a success), and
    // the file operation that failed, when the platform recorded it; for a
    // track, what the disc module said or that nothing could be read.
    ConversionFailure LastFailure() const override { return lastFailure_; }
    std::optional<TrackEntry> Track(const std::string& entry) override;
    std::vector<PassedOverRange> LastPassedOver() const override;

    void SetRetryPolicy(sevrin::disc::RetryPolicy retry) {
        converter_.SetRetryPolicy(std::move(retry));
    }

private:
    void Record(int result);

    sevrin::sources::CSourceConverter converter_;
    sevrin::sources::CSourceCatalog& catalog_;
    ConversionFailure lastFailure_;
};

} // namespace ravelin
