#pragma once
// What the film's streams are made of: the pictures of the video stream and
// the frames of each audio stream, cut from the elementary streams that the
// sector walk carries, with the raw time stamps of the packets that began
// them; and what each stream is, as its headers say.
#include <cstdint>
#include <functional>
#include <vector>

#include "PacketHeader.h"

namespace sevrin::film {

// One access unit: a picture (with the headers before it) or an audio
// frame. Bytes that belong to no unit (before the first, between frames)
// go with the next, so that the units in order are the stream byte for
// byte.
struct StreamUnit {
    std::vector<std::uint8_t> bytes;
    PacketStamps stamps; // of the packet in which the unit's start code began
    // Video: the picture's coding type (1 I, 2 P, 3 B; 0 none), temporal
    // reference, and whether a group of pictures began before it.
    int pictureType = 0;
    int temporalReference = 0;
    bool opensGroup = false;
    // Audio: samples of the frame (0 when the bytes are no whole frame).
    int samples = 0;
};
using UnitSink = std::function<void(StreamUnit&&)>;

// The stamps that apply to a start code: those of the packet that it
// begins in, looked up by the stream position of its first byte.
class CStampTrail {
public:
    void Add(std::int64_t from, std::int64_t to, const PacketStamps& stamps);
    // The stamps of the packet holding position, once; none for a later
    // start code of the same packet.
    PacketStamps At(std::int64_t position);

private:
    struct Span {
        std::int64_t from, to;
        PacketStamps stamps;
    };
    std::vector<Span> spans_;
};

} // namespace sevrin::film
