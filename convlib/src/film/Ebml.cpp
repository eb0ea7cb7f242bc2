#include "Ebml.h"

#include <cstring>

#include "MatroskaIds.h"

namespace sevrin::film::ebml {

namespace {

constexpr int kBitsPerSizeByte = 7;
// A Void's size in one byte leaves room for this much data at most.
constexpr std::size_t kShortVoidData = 126;

} // namespace

int SizeLength(std::uint64_t size) {
    int length = 1;
    // n bytes hold 7n bits; all of them set is kept for an unknown size.
    while (length < kLongestSize && size >= (std::uint64_t(1) << (kBitsPerSizeByte * length)) - 1)
        ++length;
    return length;
}

void PutBigEndian(Bytes& out, std::uint64_t value, int length) {
    for (int shift = 8 * (length - 1); shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

int CodeSize(std::uint8_t* out, std::uint64_t size, int length) {
    if (length == 0)
        length = SizeLength(size);
    // The length is marked by the place of the first set bit.
    const std::uint64_t coded = size | (std::uint64_t(1) << (kBitsPerSizeByte * length));
    for (int k = 0; k < length; ++k)
        out[k] = std::uint8_t(coded >> (8 * (length - 1 - k)));
    return length;
}

void PutSize(Bytes& out, std::uint64_t size, int length) {
    std::uint8_t coded[kLongestSize];
    out.insert(out.end(), coded, coded + CodeSize(coded, size, length));
}

void PutId(Bytes& out, std::uint32_t id) {
    const int length = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
    PutBigEndian(out, id, length);
}

void PutUnsigned(Bytes& out, std::uint32_t id, std::uint64_t value) {
    int length = 1;
    while (length < 8 && (value >> (8 * length)) != 0)
        ++length;
    PutId(out, id);
    PutSize(out, std::uint64_t(length));
    PutBigEndian(out, value, length);
}

void PutFloat(Bytes& out, std::uint32_t id, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutId(out, id);
    PutSize(out, sizeof bits);
    PutBigEndian(out, bits, sizeof bits);
}

void PutString(Bytes& out, std::uint32_t id, const std::string& value) {
    PutId(out, id);
    PutSize(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
}

void PutMaster(Bytes& out, std::uint32_t id, const Bytes& body) {
    PutId(out, id);
    PutSize(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

void PutVoid(Bytes& out, std::size_t total) {
    // ID and a size of one byte, or of eight past what that holds.
    const int sizeLength = total - 2 <= kShortVoidData ? 1 : kLongestSize;
    const std::size_t data = total - 1 - std::size_t(sizeLength);
    PutId(out, kVoid);
    PutSize(out, data, sizeLength);
    out.insert(out.end(), data, 0);
}

} // namespace sevrin::film::ebml
