#include "PacketStart.h"

#include "sevrin/CdSector.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kSystemHeader = 0x000001BB;
constexpr std::int32_t kStartCodeSize = 4;
constexpr std::int32_t kLengthFieldSize = 2;

// How much of the data field a packet may still take after its length
// field, when `used` bytes of the field come before its start code.
std::uint16_t RoomAfterLength(std::int32_t used) {
    return std::uint16_t(kDataFieldSize - used - kStartCodeSize - kLengthFieldSize);
}

} // namespace

std::optional<PacketStart> ReadPacketStart(CFileStream& reader) {
    const PackHeader pack = ReadPackHeader(reader);
    if (pack.kind == PackKind::kNone) {
        reader.Skip(kDataFieldSize - pack.length + kEdcSize);
        return std::nullopt;
    }
    // The whole sector is buffered, so no refill is needed to read on.
    PacketStart start{pack.kind, reader.ReadLong(), pack.length};
    // An MPEG-2 pack may begin with the system header; the stream's packet
    // follows it.
    if (pack.kind == PackKind::kMpeg2 && start.code == kSystemHeader) {
        const std::uint16_t headerLength = reader.ReadWord();
        if (headerLength > RoomAfterLength(start.used) - kStartCodeSize - kLengthFieldSize) {
            reader.Skip(RoomAfterLength(start.used) + kEdcSize);
            return std::nullopt;
        }
        reader.Advance(headerLength);
        start.used += kStartCodeSize + kLengthFieldSize + headerLength;
        start.code = reader.ReadLong();
    }
    return start;
}

void SkipPacket(CFileStream& reader, const PacketStart& start) {
    reader.Skip(kDataFieldSize - start.used - kStartCodeSize + kEdcSize);
}

bool ReadPacketBody(CFileStream& reader, const PacketStart& start, PacketBody& body,
                    PacketStamps* stamps) {
    // The length tells where the sector ends; the header parser reads it
    // again, so step back over it.
    const std::uint16_t length = reader.ReadWord();
    reader.Unread(kLengthFieldSize);
    const std::uint16_t room = RoomAfterLength(start.used);
    const bool parsed = start.kind == PackKind::kMpeg1
                            ? ParsePacketHeader(reader, body.payload, room, stamps)
                            : ParsePesHeader(reader, body.payload, room, stamps);
    // The rest of the data field after the packet, and the EDC: the first
    // byte of the next sector.
    body.after = room - length + kEdcSize;
    return parsed;
}

} // namespace sevrin
