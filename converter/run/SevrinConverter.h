#pragma once
// The conversion calls of libsevrin for DAT files, and of the same walks
// for the tracks of disc images and drives.
#include "run/RunInterfaces.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

namespace ravelin {

// Converts the catalog's entries, DAT files and tracks of discs, each call
// reporting its progress to the given sink.
class SevrinConverter : public Converter {
public:
    SevrinConverter(sevrin::sources::CSourceCatalog& catalog, sevrin::CProgressSink& progress)
        : converter_(catalog, &progress) {}
    int Convert(const RunEntry& entry, sevrin::sources::OutputKind output,
                const std::string& destination) override;
    // Stops the running call, DAT file or track; safe in a signal handler.
    void Cancel() override { converter_.Cancel(); }
    // What Cancel requests, for what else the run converts (a track's parts).
    sevrin::CCancelToken& CancelToken() { return converter_.CancelToken(); }
    // The library's code of the latest failed call (0 after a success), and
    // the file operation that failed, when one did; for a track, what the
    // disc module said or that nothing could be read.
    ConversionFailure LastFailure() const override { return converter_.LastFailure(); }
    std::vector<PassedRange> LastPassedOver() const override;
    bool LastFoundMpeg() const override { return converter_.LastFoundMpeg(); }
    // Each holds the whole track: a gap of the track is a gap of each.
    std::vector<WrittenFile> LastWritten() const override;

    void SetRetryPolicy(sevrin::disc::RetryPolicy retry) {
        converter_.SetRetryPolicy(std::move(retry));
    }

private:
    sevrin::sources::CSourceConverter converter_;
    std::vector<std::string> written_;
};

} // namespace ravelin
