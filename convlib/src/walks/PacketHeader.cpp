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
constexpr std::uint8_t kPesPtsFlag = 0x80;
constexpr std::uint8_t kPesDtsFlag = 0x40;
constexpr std::int32_t kStampSize = 5;

// The 33 bits of a time stamp after its first byte, which holds the top
// three between a 4-bit prefix and a marker bit.
std::int64_t ReadStampAfter(CFileStream& reader, std::uint8_t first) {
    const std::int64_t middle = reader.ReadWord() >> 1;
    const std::int64_t low = reader.ReadWord() >> 1;
    return (std::int64_t((first >> 1) & 0x07) << 30) | (middle << 15) | low;
}

// Reads the stamps of an MPEG-1 header whose marker byte was b.
void ReadStamps(CFileStream& reader, std::uint8_t b, PacketStamps& stamps) {
    stamps.hasPts = true;
    stamps.pts = ReadStampAfter(reader, b);
    if ((b & kTimeStampMask) == kPtsDtsMarker) {
        stamps.hasDts = true;
        stamps.dts = ReadStampAfter(reader, reader.ReadByte());
    }
}

} // namespace

bool ParsePacketHeader(CFileStream& reader, std::uint16_t& payloadLength,
                       std::uint16_t maxPacketLength, PacketStamps* stamps) {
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
    if (rest > 0 && stamps)
        ReadStamps(reader, b, *stamps);
    else if (rest > 0)
        reader.Skip(rest);
    payloadLength = std::uint16_t(left - rest);
    return true;
}

bool ParsePesHeader(CFileStream& reader, std::uint16_t& payloadLength,
                    std::uint16_t maxPacketLength, PacketStamps* stamps) {
    const std::uint16_t length = reader.ReadWord();
    payloadLength = length;
    if (length > maxPacketLength || length < kPesFixedHeader)
        return false;
    if ((reader.ReadByte() & kPesMarkerMask) != kPesMarker)
        return false;
    const std::uint8_t flags = reader.ReadByte(); // which fields the header data hold
    const std::int32_t headerData = reader.ReadByte();
    const std::int32_t left = length - kPesFixedHeader;
    if (headerData > left)
        return false;
    std::int32_t read = 0;
    if (stamps && (flags & kPesPtsFlag) && headerData >= kStampSize) {
        stamps->hasPts = true;
        stamps->pts = ReadStampAfter(reader, reader.ReadByte());
        read = kStampSize;
        if ((flags & kPesDtsFlag) && headerData >= 2 * kStampSize) {
            stamps->hasDts = true;
            stamps->dts = ReadStampAfter(reader, reader.ReadByte());
            read = 2 * kStampSize;
        }
    }
    if (headerData > read)
        reader.Skip(headerData - read);
    payloadLength = std::uint16_t(left - headerData);
    return true;
}

} // namespace sevrin
