#pragma once
// An image of 2048-byte sectors (an ISO image, by dd or a copy tool) of a
// Video CD or Super Video CD: it holds the disc's file system but not its
// MPEG tracks, whose Form 2 sectors a 2048-byte sector cannot carry.
#include <string>

namespace sevrin::disc {

// For such a file at path, what it holds and what to do instead, naming
// the path and the DAT files in it that keep their RIFF headers (copied
// from a system that shows them): those convert. Empty for any other file.
std::string ExplainIsoImage(const std::string& path);

} // namespace sevrin::disc
