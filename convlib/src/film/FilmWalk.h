#pragma once
// The film's sector walk: every kept sector's first packet after its pack
// header, with its stream, time stamps and payload, as the demultiplexer
// finds them.
#include <cstdint>
#include <vector>

#include "FileStream.h"
#include "PacketHeader.h"
#include "sevrin/CallContext.h"

namespace sevrin::film {

class CPacketHandler {
public:
    virtual ~CPacketHandler() = default;
    // streamId: the low byte of the packet's start code (0xC0 audio 0,
    // 0xE0 video 0 ...). The payload's bytes are valid during the call
    // only. False ends the walk.
    virtual bool Packet(std::uint8_t streamId, const PacketStamps& stamps,
                        const std::uint8_t* payload, std::size_t size) = 0;
};

// Ends at the source's end, a cancel request, a damaged sector (the call's
// error set)
// or a handler's refusal.
void WalkFilmPackets(CFileStream& reader, CallContext& call, CPacketHandler& handler);

} // namespace sevrin::film
