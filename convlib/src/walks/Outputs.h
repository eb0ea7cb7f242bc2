#pragma once
// The outputs of a conversion call: created at the walk's first need of
// them, never over the call's source, and published under their names when
// the walk ends, however it ends, so that the caller finds what the walk
// wrote. A call that never ends (a killed process) leaves nothing.
#include <optional>
#include <string>

#include "platform/Files.h"

namespace sevrin {

// The file the current call reads, which no output may be.
void SetCallSource(std::optional<platform::FileId> source);

// Creates the output of that name; error 260 when it cannot be.
bool CreateOutput(platform::OutputFile& output, const std::string& path);

// Puts a created output under its name; error 260 when it cannot be. What a
// failed or cancelled call wrote goes only over what the name held when the
// output was created. An output that was never created is left alone.
void PublishOutput(platform::OutputFile& output);

} // namespace sevrin
