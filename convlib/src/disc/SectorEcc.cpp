#include "SectorEcc.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "sevrin/CdSector.h"

namespace sevrin::disc {

namespace {

constexpr std::size_t kEccStart = 12; // the header
constexpr std::size_t kPOffset = 2076;
constexpr std::size_t kQOffset = 2248;
constexpr std::size_t kHeaderBytes = kHeaderSize;
constexpr std::size_t kModeByte = kModeOffset - kHeaderOffset;

struct GaloisTables {
    std::array<std::uint8_t, 256> times2{};  // x * 2
    std::array<std::uint8_t, 256> divide3{}; // x / 3, as the parity needs it
};

const GaloisTables& Tables() {
    static const GaloisTables tables = [] {
        GaloisTables t;
        for (int i = 0; i < 256; ++i) {
            const int doubled = (i << 1) ^ (i & 0x80 ? 0x11D : 0);
            t.times2[std::size_t(i)] = std::uint8_t(doubled);
            t.divide3[std::size_t(i ^ doubled)] = std::uint8_t(i);
        }
        return t;
    }();
    return tables;
}

// One parity pass: major vectors of minor bytes each, read with the given
// strides through the size = major * minor bytes from data.
void Parity(const std::uint8_t* data, int majors, int minors, int majorStride, int minorStride,
            std::uint8_t* parity) {
    const GaloisTables& t = Tables();
    const int size = majors * minors;
    for (int major = 0; major < majors; ++major) {
        int at = (major >> 1) * majorStride + (major & 1);
        std::uint8_t a = 0, b = 0;
        for (int minor = 0; minor < minors; ++minor) {
            const std::uint8_t byte = data[at];
            at += minorStride;
            if (at >= size)
                at -= size;
            a ^= byte;
            b ^= byte;
            a = t.times2[a];
        }
        a = t.divide3[t.times2[a] ^ b];
        parity[major] = a;
        parity[major + majors] = std::uint8_t(a ^ b);
    }
}

} // namespace

void WriteSectorEcc(std::uint8_t* rawSector) {
    // A Mode 2 sector's parity covers its header as zeros.
    std::uint8_t header[kHeaderBytes];
    std::memcpy(header, rawSector + kEccStart, kHeaderBytes);
    const bool mode2 = header[kModeByte] == kMode2;
    if (mode2)
        std::memset(rawSector + kEccStart, 0, kHeaderBytes);
    Parity(rawSector + kEccStart, 86, 24, 2, 86, rawSector + kPOffset);
    Parity(rawSector + kEccStart, 52, 43, 86, 88, rawSector + kQOffset);
    if (mode2)
        std::memcpy(rawSector + kEccStart, header, kHeaderBytes);
}

} // namespace sevrin::disc
