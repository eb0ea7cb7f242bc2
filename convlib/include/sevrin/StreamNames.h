#pragma once
// The names of the elementary streams that a demultiplexing call writes
// beside its base, shared by the library and the front ends that check
// the names before a run.
#include <string>

namespace sevrin {

// MPEG audio streams 0xC0 to 0xDF.
inline constexpr int kAudioStreams = 32;

// What follows the base for audio stream n (0 for 0xC0): ".abs" for the
// first, as a track with one audio stream has always had, then "-2.abs",
// "-3.abs" ... so that the number counts the streams from 1.
inline std::string AudioStreamExtension(int stream) {
    return stream <= 0 ? std::string(".abs") : "-" + std::to_string(stream + 1) + ".abs";
}

} // namespace sevrin
