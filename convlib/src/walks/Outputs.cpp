#include "Outputs.h"

#include "LibraryState.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {
std::optional<platform::FileId> gCallSource;
} // namespace

void SetCallSource(std::optional<platform::FileId> source) {
    gCallSource = source;
}

bool CreateOutput(platform::OutputFile& output, const std::string& path) {
    output = platform::OutputFile::Create(path, gCallSource);
    if (!output.IsOpen()) {
        SetError(MPEGERR_CREATE);
        return false;
    }
    return true;
}

void PublishOutput(platform::OutputFile& output) {
    using Replace = platform::OutputFile::Replace;
    // What a failed or cancelled call wrote never replaces a file that
    // another writer has put under the name since this call created its own.
    const bool finished = LastError() == 0 && !CancelRequested();
    if (output.IsOpen() &&
        !output.Publish(platform::OutputFile::Remember::kYes,
                        finished ? Replace::kAnything : Replace::kOnlyWhatWasThere))
        SetError(MPEGERR_CREATE);
    output.Close();
}

} // namespace sevrin
