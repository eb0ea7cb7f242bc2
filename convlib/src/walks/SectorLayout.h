#pragma once
// A raw 2352-byte CD-ROM XA Mode 2 sector, as the walks read it:
//   sync (12) | header (4) | subheader (4) | subheader copy (4) |
//   data field (2324) | error detection code (4)
#include <cstdint>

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

} // namespace sevrin
