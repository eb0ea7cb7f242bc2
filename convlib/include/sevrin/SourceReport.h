#pragma once
// What a front end shows of a source and of a track's conversion: the table
// of a disc's tracks (or of a DAT file) and where sectors were passed over.
// The words come from the front end, in its language.
#include <cstdint>
#include <string>
#include <vector>

#include "sevrin/DiscTypes.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

namespace sevrin::sources {

struct TableTexts {
    // Column headings.
    std::string number, name, kind, sectors, duration;
    // The kinds of track; none is a track without MPEG sectors.
    std::string videoCd, superVideoCd, none;
};

// "M:SS.hh", the play time of that many sectors at 75 a second (hundredths
// cut, not rounded).
std::string FormatDuration(std::int64_t sectors);

// One line a track (every track of a disc; a DAT file's one entry, number
// "-"), after a heading line; columns two spaces apart, numbers to the
// right, and text to the left, widths in characters (UTF-8).
std::string FormatTrackTable(const SourceListing& listing, const TableTexts& texts);

// The ranges of the sectors, in disc order.
std::vector<PassedRange> PassedRanges(const std::vector<disc::PassedSector>& passed);

} // namespace sevrin::sources
