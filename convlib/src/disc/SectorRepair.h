#pragma once
// A Form 2 sector proves its own header: its subheader is stored twice and
// its EDC covers both copies and the data, while the mode byte lies
// outside. In a track of which every sector is Form 2 (an MPEG track or a
// segment item of a Mode 2 track), a header that says otherwise is mended
// where the EDC proves how, and is not to be trusted where it cannot.
#include <cstdint>

namespace sevrin::disc {

enum class HeaderFault : std::uint8_t {
    kNone,
    kCopiesDisagree, // the two subheader copies differ
    kNotForm2,       // a mode byte other than 2, or a subheader of Form 1
};

struct HeaderVerdict {
    HeaderFault fault = HeaderFault::kNone;
    // With a fault: true when the sector was mended, false when nothing
    // proves what it was.
    bool repaired = false;
};

// True when the 24 bytes of sync, header and subheaders need no look at
// the rest: a Form 2 sector of mode 2 whose copies agree, or no sector at
// all (24 zeros: a gap, or a sector that was passed over). A sync that is
// neither is damaged.
bool HeaderLooksSound(const std::uint8_t* rawSector);

// Judges a raw 2352-byte sector of such a track and mends it in place:
// the subheader copy with which the EDC matches goes into both places, the
// sync is restored and the mode byte becomes 2 (a damaged sync is reported
// as kNotForm2). A Form 1 or Mode 1 sector whose own EDC matches,
// and a sector of nothing but zeros after its header, are what they say
// and no fault.
HeaderVerdict RepairForm2Header(std::uint8_t* rawSector);

} // namespace sevrin::disc
