#pragma once
// The hidden-name build of the output tests puts this in place of the
// platform's unnamed open: a file system that cannot make unnamed files,
// saying so with the error chosen (0: the platform's own call).

namespace testfix {

// EOPNOTSUPP until a test chooses another.
void SetUnnamedOpenError(int error);

} // namespace testfix
