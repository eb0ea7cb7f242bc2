#include "DiscSector.h"

#include <algorithm>
#include <cstring>

namespace sevrin::disc {

namespace {

std::uint8_t Bcd(int value) {
    return std::uint8_t(((value / 10) << 4) | (value % 10));
}

void WriteHeader(int lsn, std::uint8_t* header, std::uint8_t mode = kMode2) {
    const int address = lsn + kAddressOffset;
    const int frames = address % kSectorsPerSecond;
    const int seconds = (address / kSectorsPerSecond) % kSecondsPerMinute;
    const int minutes = address / (kSectorsPerSecond * kSecondsPerMinute);
    header[0] = Bcd(minutes);
    header[1] = Bcd(seconds);
    header[2] = Bcd(frames);
    header[3] = mode;
}

} // namespace

void WriteRawHeader(int lsn, std::uint8_t mode, std::uint8_t* rawSector) {
    std::memcpy(rawSector, kSync.data(), kSyncSize);
    WriteHeader(lsn, rawSector + kHeaderOffset, mode);
}

void RebuildRawSector(int lsn, const std::uint8_t* mode2Sector, std::uint8_t* rawSector) {
    // memmove: a caller may rebuild in place, the 2336 bytes read at the
    // start of the raw buffer.
    std::memmove(rawSector + kHeaderOffset + kHeaderSize, mode2Sector, kMode2SectorSize);
    std::memcpy(rawSector, kSync.data(), kSyncSize);
    WriteHeader(lsn, rawSector + kHeaderOffset);
}

bool HasAddress(const std::uint8_t* rawSector, int lsn) {
    std::uint8_t header[kHeaderSize];
    WriteHeader(lsn, header);
    return HasSync(rawSector) && std::equal(header, header + 3, rawSector + kHeaderOffset);
}

} // namespace sevrin::disc
