#pragma once
// A disc check of what a front end lists: every sector of a track or a
// segment item read through the rescue of unreadable sectors, each Form 2
// sector's EDC compared with the one recorded. Nothing is written.
//
//   auto check = sources::CheckEntry(catalog, entry, policy);
//   if (!check) report(check.Error().message);
//   for (const auto& fault : check->faults) report(fault);
#include <string>

#include "sevrin/DiscTypes.h"
#include "sevrin/SourceCatalog.h"

namespace sevrin::sources {

// Checks the track or segment item behind entry; the disc's time bound is
// spent by its entries together. A failure when the entry is a DAT file's
// or its disc cannot be opened.
Result<disc::TrackCheck> CheckEntry(CSourceCatalog& catalog, const ConversionEntry& entry,
                                    disc::RetryPolicy policy);

// The whole image at path (a disc image the catalog lists) against the
// checksum its file records, when its format records one (a CHD's SHA-1).
disc::ImageSumCheck CheckImageSum(CSourceCatalog& catalog, const std::string& path);

} // namespace sevrin::sources
