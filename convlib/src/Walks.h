#pragma once
// The two sector walks, each run over a reader whose buffer is locked.
#include <string>

#include "FileStream.h"

namespace sevrin {

// Writes the data field of every kept sector to destination.
void ExtractSystemStream(CFileStream& reader, const std::string& destination, void* progressWindow);

// Writes the payloads of audio stream 0 and video stream 0 packets to
// destinationBase + ".abs" / ".vbs"; streamSelector 1 audio, 2 video, else
// both.
void DemultiplexStreams(CFileStream& reader, const std::string& destinationBase,
                        void* progressWindow, int streamSelector);

// The base cut before the first "." of its last path component that
// follows the component's leading dots.
std::string CutAtExtension(const std::string& base);
// base + extension; empty (no output can be made) when base names nothing.
std::string OutputName(const std::string& base, const char* extension);

} // namespace sevrin
