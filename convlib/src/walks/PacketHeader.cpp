#include "PacketHeader.h"

namespace sevrin {

namespace {

constexpr std::uint8_t kStuffing = 0xFF;
constexpr std::uint8_t kStdBufferMask = 0xC0;
constexpr std::uint8_t kStdBufferMarker = 0x40;
constexpr std::int32_t kStdBufferRest = 2;
constexpr std::uint8_t kNoTimeStamps = 0x0F;
constexpr std::uint8_t kTimeStampMask = 0xF0;
constexpr std::uint8_t kPtsMarker = 0x20;
constexpr std::int32_t kPtsRest = 4;
constexpr std::uint8_t kPtsDtsMarker = 0x30;
constexpr std::int32_t kPtsDtsRest = 9;
// MPEG-2 PES: marker byte, flags byte, header data length byte.
constexpr std::uint8_t kPesMarkerMask = 0xC0;
constexpr std::uint8_t kPesMarker = 0x80;
constexpr std::int32_t kPesFixedHeader = 3;

} // namespace

bool ParsePacketHeader(CFileStream& reader, std::uint16_t& payloadLength,
                       std::uint16_t maxPacketLength) {
    const std::uint16_t length = reader.ReadWord();
    payloadLength = length;
    if (length > maxPacketLength)
        return false;
    // Bytes of the packet left after those read so far; the header may not
    // use more than the packet has.
    std::int32_t left = length;
    std::uint8_t b = 0;
    do {
        if (left == 0)
            return false;
        b = reader.ReadByte();
        --left;
    } while (b == kStuffing);
    if ((b & kStdBufferMask) == kStdBufferMarker) {
        if (left < kStdBufferRest)
            return false;
        // b was the STD buffer field's first byte; the word read is its
        // second byte and the byte after the field, which its low byte is.
        b = std::uint8_t(reader.ReadWord());
        left -= kStdBufferRest;
    }
    std::int32_t rest = 0;
    if (b == kNoTimeStamps)
        rest = 0;
    else if ((b & kTimeStampMask) == kPtsMarker)
        rest = kPtsRest;
    else if ((b & kTimeStampMask) == kPtsDtsMarker)
        rest = kPtsDtsRest;
    else
        return false;
    if (left < rest)
        return false;
    if (rest > 0)
        reader.Skip(rest);
    payloadLength = std::uint16_t(left - rest);
    return true;
}

bool ParsePesHeader(CFileStream& reader, std::uint16_t& payloadLength,
                    std::uint16_t maxPacketLength) {
    const std::uint16_t length = reader.ReadWord();
    payloadLength = length;
    if (length > maxPacketLength || length < kPesFixedHeader)
        return false;
    if ((reader.ReadByte() & kPesMarkerMask) != kPesMarker)
        return false;
    reader.ReadByte(); // flags: which fields the header data hold
    const std::int32_t headerData = reader.ReadByte();
    const std::int32_t left = length - kPesFixedHeader;
    if (headerData > left)
        return false;
    if (headerData > 0)
        reader.Skip(headerData);
    payloadLength = std::uint16_t(left - headerData);
    return true;
}

} // namespace sevrin
