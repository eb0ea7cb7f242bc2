#pragma once
// Finding the raw CD-ROM XA sectors of a DAT file and telling the MPEG ones.
#include <cstdint>

#include "FileStream.h"

namespace sevrin {

inline constexpr std::int32_t kSectorSize = 2352;
inline constexpr std::int32_t kSyncSize = 12;
// Everything of a sector after its sync.
inline constexpr std::int32_t kAfterSync = kSectorSize - kSyncSize;
// Everything after the 4-byte header.
inline constexpr std::int32_t kAfterHeader = kAfterSync - 4;
inline constexpr std::int32_t kDataFieldSize = 2324;
inline constexpr std::int32_t kEdcSize = 4;
// Data field and error detection code, after both subheader copies.
inline constexpr std::int32_t kAfterSubheaders = kDataFieldSize + kEdcSize;
inline constexpr std::uint8_t kMode2 = 2;

// Is a whole sector at the read position? On success the read position is
// on its header; otherwise 0, 4 or 8 bytes further.
bool CheckSync(CFileStream& reader);
// Scans forward for the next sync pattern; on success the read position is
// on the header of a whole buffered sector.
bool FindSync(CFileStream& reader);
// CheckSync, else FindSync.
bool FindNextSector(CFileStream& reader);

// A real-time Form 2 video (coding 0x0F) or audio (coding 0x7F) sector of
// channel 1, given its subheader as a big-endian long.
bool IsKeptSector(std::uint32_t subheader);

} // namespace sevrin
