#include "Sha1.h"

#include <algorithm>
#include <cstring>

namespace sevrin::disc {

namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kLengthField = 8;

std::uint32_t Rotate(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

CSha1::CSha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void CSha1::Block(const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t next = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void CSha1::Add(const std::uint8_t* bytes, std::size_t size) {
    total_ += size;
    if (used_ > 0) {
        const std::size_t n = std::min(size, kBlock - used_);
        std::memcpy(pending_.data() + used_, bytes, n);
        used_ += n;
        bytes += n;
        size -= n;
        if (used_ < kBlock)
            return;
        Block(pending_.data());
        used_ = 0;
    }
    for (; size >= kBlock; bytes += kBlock, size -= kBlock)
        Block(bytes);
    std::memcpy(pending_.data(), bytes, size);
    used_ = size;
}

std::array<std::uint8_t, 20> CSha1::Finish() {
    const std::uint64_t bits = total_ * 8;
    const std::uint8_t one = 0x80;
    Add(&one, 1);
    const std::uint8_t zero = 0;
    while (used_ != kBlock - kLengthField)
        Add(&zero, 1);
    std::uint8_t length[kLengthField];
    for (std::size_t i = 0; i < kLengthField; ++i)
        length[i] = std::uint8_t(bits >> (8 * (kLengthField - 1 - i)));
    Add(length, kLengthField);
    std::array<std::uint8_t, 20> digest{};
    for (std::size_t i = 0; i < 20; ++i)
        digest[i] = std::uint8_t(state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

} // namespace sevrin::disc
