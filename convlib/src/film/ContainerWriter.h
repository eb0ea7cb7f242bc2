#pragma once
// What writes a container around the film's streams into its output: the
// streams first, then the units in the disc's order, then the chapters
// and what ends the container. Matroska is written by CMatroskaWriter, MP4
// by libavformat (CLibavMuxer).
#include <cstddef>
#include <cstdint>
#include <string>

#include "AudioFrames.h"
#include "VideoPictures.h"

namespace sevrin::film {

class CContainerWriter {
public:
    virtual ~CContainerWriter() = default;
    // The streams, before Begin; each gives its index, -1 when it cannot
    // be added.
    virtual int AddVideo(const VideoFormat& format) = 0;
    virtual int AddAudio(const AudioFormat& format) = 0;
    // Times in 90 kHz ticks from the film's start; after the last unit.
    virtual void AddChapter(std::int64_t start, std::int64_t end, const std::string& title) = 0;
    // False when the container's start cannot be written.
    virtual bool Begin() = 0;
    // One unit of a stream; times in 90 kHz ticks, `key` where decoding
    // can start.
    virtual bool Write(int stream, const std::uint8_t* data, std::size_t size, std::int64_t pts,
                       std::int64_t dts, std::int64_t duration, bool key) = 0;
    // Writes the container's end after a whole film; false when it fails.
    virtual bool Finish() = 0;
};

} // namespace sevrin::film
