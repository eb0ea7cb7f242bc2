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
    // Only a whole conversion replaces what the name holds; the part that a
    // failed or cancelled call wrote goes only where the name was free.
    const bool finished = LastError() == 0 && !CancelRequested();
    if (output.IsOpen() && !output.Publish(platform::OutputFile::Remember::kYes,
                                           finished ? Replace::kAnything : Replace::kNothing))
        SetError(MPEGERR_CREATE);
    output.Close();
}

} // namespace sevrin
