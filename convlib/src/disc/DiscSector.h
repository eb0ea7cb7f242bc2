#pragma once
// Sync and header of raw CD-ROM XA sectors, as a disc holds them and a DAT
// file repeats them, rebuilt from a sector's address.
#include <cstdint>

#include "sevrin/CdSector.h"

namespace sevrin::disc {

// Writes sync and header of sector lsn: its minute, second and frame in
// BCD (the seconds wrap at 60), then the mode byte.
void WriteRawHeader(int lsn, std::uint8_t mode, std::uint8_t* rawSector);

// Writes sync and header of sector lsn (mode 2) and then the 2336 bytes
// after the header.
void RebuildRawSector(int lsn, const std::uint8_t* mode2Sector, std::uint8_t* rawSector);

// True when the raw sector starts with the sync pattern and its header
// carries the address of lsn.
bool HasAddress(const std::uint8_t* rawSector, int lsn);

} // namespace sevrin::disc
