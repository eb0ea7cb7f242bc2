#pragma once
// The outputs of a conversion call: created at the walk's first need of
// them, never over the call's source, and published under their names when
// the walk ends: a whole conversion over whatever the name holds, the part
// that a failed or cancelled call wrote only where the name was free. A
// call that never ends (a killed process) leaves nothing.
#include <optional>
#include <string>

#include "platform/Files.h"
#include "sevrin/CallContext.h"

namespace sevrin {

// Creates the output of that name, never over the call's source; error 260
// when it cannot be.
bool CreateOutput(platform::OutputFile& output, const std::string& path, CallContext& call);

// Puts a created output under its name; error 260 when it cannot be. What a
// failed or cancelled call wrote goes only where the name was free, and an
// existing file stays as it was. An output that was never created is left
// alone.
void PublishOutput(platform::OutputFile& output, CallContext& call);

} // namespace sevrin
