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

// MPEG audio streams 0xC0 to 0xDF, each written to a file of its own.
inline constexpr int kAudioStreams = 32;
// What follows the cut base for audio stream n (0 for 0xC0): ".abs" for
// the first, as a track with one audio stream has always had, then
// "-2.abs", "-3.abs" ... so that the number counts the streams from 1.
std::string AudioStreamExtension(int stream);
// The video stream's extension.
inline constexpr char kVideoExtension[] = ".vbs";
// The video streams a source may carry: a track's one, a segment item's
// motion, still and high-resolution still (0xE0, 0xE1, 0xE2).
inline constexpr int kVideoStreams = 3;
// What follows the cut base for the video stream met `order`-th (0 for the
// first) in a source: ".vbs", then "-2.vbs", "-3.vbs" ..., numbered as the
// audio streams are. By order met, since a still's first stream is 0xE1
// (or 0xE2 alone): its one picture keeps ".vbs", and the numbers agree
// with ffmpeg's 0:v:N.
std::string VideoStreamExtension(int order);
// The name of an elementary stream's output made from the caller's
// destination base: the base cut at its extension, then the stream's
// extension; empty when the base names nothing.
std::string StreamOutputName(const std::string& destinationBase, const std::string& extension);

} // namespace sevrin
