#pragma once
// The names of the demultiplexer's outputs, made from the caller's base;
// front ends ask here what the library will name.
#include <string>

namespace sevrin {

// The base cut before the first "." of its last path component that follows
// the component's leading dots; a base without one is used whole.
std::string CutAtExtension(const std::string& base);
// base + extension; empty (no output can be made) when base names nothing.
std::string OutputName(const std::string& base, const char* extension);

} // namespace sevrin
