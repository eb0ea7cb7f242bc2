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
    if (output.IsOpen() && !output.Publish())
        SetError(MPEGERR_CREATE);
    output.Close();
}

} // namespace sevrin
