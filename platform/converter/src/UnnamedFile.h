#pragma once
// The one call that makes an unnamed file. It has a file of its own so that
// a test build can put another in its place and be a file system that
// cannot make one.
#include <sys/types.h>

namespace platform::detail {

// An unnamed file for writing in the folder, or -1 with errno.
int OpenUnnamedFile(int folder, mode_t mode);

} // namespace platform::detail
