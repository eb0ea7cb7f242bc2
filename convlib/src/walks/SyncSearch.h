#pragma once
// Finding the raw CD-ROM XA sectors of a source by their sync pattern.
#include "FileStream.h"
#include "sevrin/CallContext.h"
#include "sevrin/CdSector.h"

namespace sevrin {

// Is a whole sector at the read position? On success the read position is
// on its header; otherwise 0, 4 or 8 bytes further.
bool CheckSync(CFileStream& reader, CallContext& call);
// Scans forward for the next sync pattern; on success the read position is
// on the header of a whole buffered sector.
bool FindSync(CFileStream& reader, CallContext& call);
// CheckSync, else FindSync.
bool FindNextSector(CFileStream& reader, CallContext& call);

} // namespace sevrin
