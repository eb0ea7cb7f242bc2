#include "Outputs.h"

#include "sevrin/Sevrin.h"

namespace sevrin {

bool CreateOutput(platform::OutputFile& output, const std::string& path, CallContext& call) {
    output = platform::OutputFile::Create(path, call.source);
    if (!output.IsOpen()) {
        call.Fail(MPEGERR_CREATE);
        return false;
    }
    return true;
}

void PublishOutput(platform::OutputFile& output, CallContext& call) {
    using Replace = platform::OutputFile::Replace;
    // Only a whole conversion replaces what the name holds; the part that a
    // failed or cancelled call wrote goes only where the name was free.
    const bool finished = !call.Failed() && !call.CancelRequested();
    if (output.IsOpen() && !output.Publish(platform::OutputFile::Remember::kYes,
                                           finished ? Replace::kAnything : Replace::kNothing))
        call.Fail(MPEGERR_CREATE);
    output.Close();
}

} // namespace sevrin
