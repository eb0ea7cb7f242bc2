#include "PackHeader.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kPackStartCode = 0x000001BA;
constexpr std::int32_t kStartCodeSize = 4;
constexpr std::int32_t kMpeg1PackHeaderSize = 12;
// An MPEG-2 pack's clock reference begins with the bits 01, an MPEG-1
// one's with 0010.
constexpr std::uint8_t kPackMarkerMask = 0xC0;
constexpr std::uint8_t kMpeg2PackMarker = 0x40;
constexpr std::int32_t kMpeg2PackHeaderSize = 14;
// The low 3 bits of the last header byte count the stuffing bytes.
constexpr std::int32_t kMpeg2StuffingByte = 13;
constexpr std::uint8_t kStuffingLengthMask = 0x07;

} // namespace

PackHeader ReadPackHeader(CFileStream& reader) {
    if (reader.ReadLong() != kPackStartCode)
        return {PackKind::kNone, kStartCodeSize};
    const std::uint8_t* field = reader.Data() + reader.Position() - kStartCodeSize;
    if ((field[kStartCodeSize] & kPackMarkerMask) != kMpeg2PackMarker) {
        reader.Advance(kMpeg1PackHeaderSize - kStartCodeSize);
        return {PackKind::kMpeg1, kMpeg1PackHeaderSize};
    }
    const std::int32_t length =
        kMpeg2PackHeaderSize + (field[kMpeg2StuffingByte] & kStuffingLengthMask);
    reader.Advance(length - kStartCodeSize);
    return {PackKind::kMpeg2, length};
}

} // namespace sevrin
