#pragma once
// The error detection code of CD-ROM sectors: a CRC-32 with the polynomial
// 0x8001801B, bits reflected, no initial or final inversion, stored
// little-endian after the bytes it covers.
#include <cstddef>
#include <cstdint>

namespace sevrin::disc {

// The EDC of the bytes, by the fastest way this processor has (carry-less
// multiplication folds on x86-64 processors that have it, 128, 256 or 512
// bits wide, else tables).
std::uint32_t Edc(const std::uint8_t* bytes, std::size_t size);
// The same by tables alone, sixteen bytes a step.
std::uint32_t EdcByTables(const std::uint8_t* bytes, std::size_t size);

enum class Form2Edc {
    kNotForm2, // no sync, not mode 2, or a Form 1 sector
    kNone,     // zero: no EDC was recorded
    kMatches,
    kWrong,
};
// Checks a raw 2352-byte Mode 2 Form 2 sector: the EDC over subheader and
// data (bytes 16 to 2347) against the one stored at 2348.
Form2Edc CheckForm2Edc(const std::uint8_t* rawSector);

} // namespace sevrin::disc
