#pragma once
// The names of the demultiplexer's outputs, made from the caller's base.
#include <string>

namespace sevrin {

// The base cut before the first "." of its last path component; a base
// without one is used whole.
std::string CutAtExtension(const std::string& base);

} // namespace sevrin
