#include "StartCodes.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#include <immintrin.h>
#define SEVRIN_X86_SCANS 1
#endif

namespace sevrin::film {

namespace {

bool IsWanted(const std::uint8_t* data, std::size_t at, const CStartCodeSet& codes) {
    return data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1 && codes.Has(data[at + 3]);
}

std::size_t ByBytes(const std::uint8_t* data, std::size_t at, std::size_t end,
                    const CStartCodeSet& codes) {
    for (; at < end; ++at)
        if (IsWanted(data, at, codes))
            return at;
    return end;
}

// The wanted one of the start codes whose places the mask's bits are,
// from `at` on.
template <typename Mask>
bool FirstWanted(const std::uint8_t* data, std::size_t at, Mask mask, const CStartCodeSet& codes,
                 std::size_t& found) {
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t place = at + std::size_t(__builtin_ctzll(mask));
        if (codes.Has(data[place + 3])) {
            found = place;
            return true;
        }
    }
    return false;
}

#if defined(SEVRIN_X86_SCANS)
// Each scan compares the bytes at each place, and one and two after it, at
// once, so that only a start code stops it (00 01 alone is in every
// hundred bytes of coded pictures, 00 00 in every run of stuffing).
constexpr std::size_t kSse2Width = 16;

__m128i Load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

std::size_t BySse2(const std::uint8_t* data, std::size_t at, std::size_t end,
                   const CStartCodeSet& codes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    for (; at + kSse2Width <= end; at += kSse2Width) {
        const std::uint8_t* p = data + at;
        const __m128i first = _mm_cmpeq_epi8(Load16(p), zero);
        const __m128i second = _mm_cmpeq_epi8(Load16(p + 1), zero);
        const __m128i third = _mm_cmpeq_epi8(Load16(p + 2), one);
        const unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(first, second), third)));
        std::size_t found;
        if (mask != 0 && FirstWanted(data, at, mask, codes, found))
            return found;
    }
    return ByBytes(data, at, end, codes);
}

// Two registers of 32 places a round. The 01 of a start code is rarer
// than its zeros (stuffing is runs of them): a round without one, as most
// are, is left after a compare of each half; its zeros are looked at only
// in the others.
constexpr std::size_t kAvx2Width = 32;
constexpr std::size_t kAvx2Round = 2 * kAvx2Width;

__attribute__((target("avx2"), always_inline)) inline __m256i Load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The start codes of the round at p, as the bits of a mask.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t
RoundStarts(const std::uint8_t* p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i ones[2] = {_mm256_cmpeq_epi8(Load32(p + 2), one),
                             _mm256_cmpeq_epi8(Load32(p + kAvx2Width + 2), one)};
    const __m256i anyOne = _mm256_or_si256(ones[0], ones[1]);
    if (_mm256_testz_si256(anyOne, anyOne))
        return 0;
    __m256i starts[2];
    for (std::size_t half = 0; half < 2; ++half) {
        const std::uint8_t* q = p + half * kAvx2Width;
        const __m256i first = _mm256_cmpeq_epi8(Load32(q), zero);
        const __m256i second = _mm256_cmpeq_epi8(Load32(q + 1), zero);
        starts[half] = _mm256_and_si256(_mm256_and_si256(first, second), ones[half]);
    }
    const __m256i any = _mm256_or_si256(starts[0], starts[1]);
    if (_mm256_testz_si256(any, any))
        return 0;
    return std::uint64_t(unsigned(_mm256_movemask_epi8(starts[0]))) |
           std::uint64_t(unsigned(_mm256_movemask_epi8(starts[1]))) << kAvx2Width;
}

__attribute__((target("avx2"))) std::size_t ByAvx2(const std::uint8_t* data, std::size_t at,
                                                   std::size_t end, const CStartCodeSet& codes) {
    const std::size_t begin = at;
    std::size_t found;
    for (; at + kAvx2Round <= end; at += kAvx2Round) {
        const std::uint64_t mask = RoundStarts(data + at);
        if (mask != 0 && FirstWanted(data, at, mask, codes, found))
            return found;
    }
    if (at >= end)
        return end;
    if (end - begin < kAvx2Round)
        return BySse2(data, at, end, codes);
    // The last places, fewer than a round: the round that ends at `end`,
    // less its places that were looked at already.
    const std::size_t last = end - kAvx2Round;
    const std::uint64_t mask = RoundStarts(data + last) & (~std::uint64_t(0) << (at - last));
    return FirstWanted(data, last, mask, codes, found) ? found : end;
}
#endif

} // namespace

bool CanScan(StartCodeScan scan) {
    switch (scan) {
#if defined(SEVRIN_X86_SCANS)
    case StartCodeScan::kAvx2:
        return __builtin_cpu_supports("avx2");
    case StartCodeScan::kSse2:
        return true;
#endif
    case StartCodeScan::kBytes:
        return true;
    default:
        return false;
    }
}

std::size_t FindStartCodeBy(StartCodeScan scan, const std::uint8_t* data, std::size_t at,
                            std::size_t end, const CStartCodeSet& codes) {
    switch (scan) {
#if defined(SEVRIN_X86_SCANS)
    case StartCodeScan::kAvx2:
        return ByAvx2(data, at, end, codes);
    case StartCodeScan::kSse2:
        return BySse2(data, at, end, codes);
#endif
    default:
        return ByBytes(data, at, end, codes);
    }
}

std::size_t FindStartCode(const std::uint8_t* data, std::size_t at, std::size_t end,
                          const CStartCodeSet& codes) {
    static const StartCodeScan widest = CanScan(StartCodeScan::kAvx2)   ? StartCodeScan::kAvx2
                                        : CanScan(StartCodeScan::kSse2) ? StartCodeScan::kSse2
                                                                        : StartCodeScan::kBytes;
    return FindStartCodeBy(widest, data, at, end, codes);
}

} // namespace sevrin::film
