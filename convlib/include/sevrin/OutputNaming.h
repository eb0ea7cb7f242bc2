#pragma once
// The names of the outputs, made from a base (the folder and the name
// without extension); front ends ask here what a conversion will name.
#include <string>
#include <vector>

namespace sevrin::sources {
enum class OutputKind;
}

namespace sevrin {

// The exports' rule for the base they are given: cut before the first "."
// of its last path component that follows the component's leading dots; a
// base without one is used whole. The run's bases need no cut: they are
// made from names without extension (sevrin/SourceNames.h).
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
// The system stream's extension.
inline constexpr char kSystemExtension[] = ".mpg";
// The name of an elementary stream's output: the base, then the stream's
// extension; empty when the base names nothing.
std::string StreamOutputName(const std::string& destinationBase, const std::string& extension);

// Every output a conversion of that kind may write from base, the one
// named first that a caller passes as a system stream's destination;
// every audio stream's and every video stream's (how many streams a track
// or item holds is known only once it is read). Empty for a kind that writes nothing.
std::vector<std::string> OutputNames(sources::OutputKind kind, const std::string& base);

} // namespace sevrin
