#pragma once
// Where the packet of a kept sector starts, and its header: what the
// demultiplexer and the film's walk both read of every sector, after the
// pack header (and an MPEG-2 system header) of its data field.
#include <cstdint>
#include <optional>

#include "FileStream.h"
#include "PackHeader.h"
#include "PacketHeader.h"

namespace sevrin {

struct PacketStart {
    PackKind kind = PackKind::kNone; // of the sector's pack
    std::uint32_t code = 0;          // the packet's start code
    std::int32_t used = 0;           // bytes of the data field before it
};

// The read position is on the data field's first byte. None, with the
// reader on the next sector, when the field holds no pack or a system
// header that runs past it; else the reader is past the start code.
std::optional<PacketStart> ReadPacketStart(CFileStream& reader);

// Steps from after the start code to the next sector.
void SkipPacket(CFileStream& reader, const PacketStart& start);

struct PacketBody {
    std::uint16_t payload = 0; // bytes of payload from the read position
    std::int32_t after = 0;    // bytes from the payload's end to the next sector
};
// The packet's header, from after its start code to its payload: false
// when it is damaged (see ParsePacketHeader). With stamps, its time stamps
// are read.
bool ReadPacketBody(CFileStream& reader, const PacketStart& start, PacketBody& body,
                    PacketStamps* stamps = nullptr);

} // namespace sevrin
