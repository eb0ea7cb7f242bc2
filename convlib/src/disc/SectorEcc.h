#pragma once
// The error correction code of Mode 1 CD-ROM sectors: the P and Q parity
// of the Reed-Solomon product code over GF(2^8) (polynomial 0x11D), P over
// the 2064 bytes from the header on in 86 columns of 24, Q over the 2236
// bytes from the header on, P included, in 52 diagonals of 43.
#include <cstdint>

namespace sevrin::disc {

// Writes the P (172 bytes at 2076) and Q (104 bytes at 2248) parity of a
// raw 2352-byte sector from its bytes 12 to 2075, the header taken as
// zeros in a Mode 2 sector (Form 1 parity).
void WriteSectorEcc(std::uint8_t* rawSector);

} // namespace sevrin::disc
