#pragma once
// Raw CD-ROM XA sectors as a disc holds them and a DAT file repeats them.
#include <cstddef>
#include <cstdint>

namespace sevrin::disc {

inline constexpr std::size_t kRawSectorSize = 2352;
inline constexpr std::size_t kSyncSize = 12;
inline constexpr std::size_t kHeaderSize = 4;
// What a Mode 2 read gives without the raw fields: subheader (twice),
// data field and EDC.
inline constexpr std::size_t kMode2SectorSize = kRawSectorSize - kSyncSize - kHeaderSize;
// Sector addresses on a disc start 2 seconds (150 sectors) in.
inline constexpr int kAddressOffset = 150;
inline constexpr int kSectorsPerSecond = 75;
inline constexpr std::uint8_t kMode2 = 2;

// Writes sync and header of sector lsn: its minute, second and frame in
// BCD (the seconds wrap at 60), then the mode byte.
void WriteRawHeader(int lsn, std::uint8_t mode, std::uint8_t* rawSector);

// Writes sync and header of sector lsn (mode 2) and then the 2336 bytes
// after the header.
void RebuildRawSector(int lsn, const std::uint8_t* mode2Sector, std::uint8_t* rawSector);

// True when the raw sector starts with the sync pattern and its header
// carries the address of lsn.
bool HasAddress(const std::uint8_t* rawSector, int lsn);

// The MPEG pack that opens the data field of a real-time Form 2 audio or
// video sector of channel 1.
enum class PackKind { kNone, kMpeg1, kMpeg2 };
PackKind FirstPackKind(const std::uint8_t* rawSector);

} // namespace sevrin::disc
