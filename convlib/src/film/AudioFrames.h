#pragma once
// Cuts an MPEG audio elementary stream (layer I, II or III) into frames by
// their headers; what does not make a frame goes with the next one.
#include <cstdint>
#include <vector>

#include "FilmStreams.h"
#include "UnitBuffer.h"

namespace sevrin::film {

struct AudioFormat {
    bool known = false;
    int layer = 2;
    int sampleRate = 44100;
    int channels = 2;
    int bitRate = 0; // bits a second
    int samplesPerFrame = 1152;
};

// The frame whose header is at data; none (length 0) when it is no header.
struct AudioHeader {
    int length = 0;
    AudioFormat format;
};
AudioHeader ReadAudioHeader(const std::uint8_t* data);

class CAudioFrames {
public:
    explicit CAudioFrames(UnitSink sink) : sink_(std::move(sink)) {}
    void Add(const std::uint8_t* data, std::size_t count, const PacketStamps& stamps);
    void Finish();
    const AudioFormat& Format() const { return format_; }
    // The storage of a frame written, for the next ones.
    void GiveBack(std::vector<std::uint8_t>&& storage) { pending_.GiveBack(std::move(storage)); }

private:
    UnitSink sink_;
    AudioFormat format_;
    CStampTrail stamps_;
    CUnitBuffer pending_;
    std::int64_t emitted_ = 0;
    std::size_t at_ = 0; // where the next frame is looked for in pending_
};

} // namespace sevrin::film
