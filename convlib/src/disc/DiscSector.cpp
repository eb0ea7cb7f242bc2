#include "DiscSector.h"

#include <algorithm>
#include <cstring>

namespace sevrin::disc {

namespace {

constexpr std::uint8_t kSync[kSyncSize] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kSubheaderOffset = kSyncSize + kHeaderSize;
constexpr std::size_t kDataOffset = kSubheaderOffset + 8;

constexpr std::uint8_t kRealTime = 0x40;
constexpr std::uint8_t kForm2 = 0x20;
constexpr std::uint8_t kAudio = 0x04;
constexpr std::uint8_t kVideo = 0x02;
constexpr std::uint8_t kMpegChannel = 1;

std::uint8_t Bcd(int value) {
    return std::uint8_t(((value / 10) << 4) | (value % 10));
}

void WriteHeader(int lsn, std::uint8_t* header, std::uint8_t mode = kMode2) {
    const int address = lsn + kAddressOffset;
    const int frames = address % kSectorsPerSecond;
    const int seconds = (address / kSectorsPerSecond) % 60;
    const int minutes = address / (kSectorsPerSecond * 60);
    header[0] = Bcd(minutes);
    header[1] = Bcd(seconds);
    header[2] = Bcd(frames);
    header[3] = mode;
}

} // namespace

void WriteRawHeader(int lsn, std::uint8_t mode, std::uint8_t* rawSector) {
    std::memcpy(rawSector, kSync, kSyncSize);
    WriteHeader(lsn, rawSector + kSyncSize, mode);
}

void RebuildRawSector(int lsn, const std::uint8_t* mode2Sector, std::uint8_t* rawSector) {
    // memmove: a caller may rebuild in place, the 2336 bytes read at the
    // start of the raw buffer.
    std::memmove(rawSector + kSyncSize + kHeaderSize, mode2Sector, kMode2SectorSize);
    std::memcpy(rawSector, kSync, kSyncSize);
    WriteHeader(lsn, rawSector + kSyncSize);
}

bool HasAddress(const std::uint8_t* rawSector, int lsn) {
    std::uint8_t header[kHeaderSize];
    WriteHeader(lsn, header);
    return std::equal(kSync, kSync + kSyncSize, rawSector) &&
           std::equal(header, header + 3, rawSector + kSyncSize);
}

PackKind FirstPackKind(const std::uint8_t* rawSector) {
    if (!std::equal(kSync, kSync + kSyncSize, rawSector) || rawSector[15] != kMode2)
        return PackKind::kNone;
    const std::uint8_t* sub = rawSector + kSubheaderOffset;
    const bool form2RealTime = (sub[2] & (kRealTime | kForm2)) == (kRealTime | kForm2);
    if (sub[1] != kMpegChannel || !form2RealTime || (sub[2] & (kAudio | kVideo)) == 0)
        return PackKind::kNone;
    const std::uint8_t* data = rawSector + kDataOffset;
    if (data[0] != 0x00 || data[1] != 0x00 || data[2] != 0x01 || data[3] != 0xBA)
        return PackKind::kNone;
    // The bits after the start code: '0010' opens an MPEG-1 pack, '01' an
    // MPEG-2 one.
    if ((data[4] >> 4) == 0x2)
        return PackKind::kMpeg1;
    if ((data[4] >> 6) == 0x1)
        return PackKind::kMpeg2;
    return PackKind::kNone;
}

} // namespace sevrin::disc
