#include "SectorEdc.h"

#include <array>
#include <cstring>

#include "DiscSector.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace sevrin::disc {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xD8018001u; // 0x8001801B, bits reversed
constexpr std::uint64_t kPolynomial = 0x18001801Bull;       // with its x^32 term
constexpr int kSlices = 16;

// A Form 2 sector's EDC covers its subheaders and data field.
constexpr std::size_t kCoveredFirst = kSubheaderOffset;
constexpr std::size_t kStoredAt = kEdcOffset;

using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// tables[k][b]: the CRC of byte b followed by k zero bytes.
constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? kReflectedPolynomial : 0);
        tables[0][b] = crc;
    }
    for (int k = 1; k < kSlices; ++k)
        for (std::uint32_t b = 0; b < 256; ++b)
            tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
    return tables;
}
constexpr Tables kTables = MakeTables();

std::uint32_t Little32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

std::uint32_t Slice4(std::uint32_t word, int first) {
    return kTables[first + 3][word & 0xFF] ^ kTables[first + 2][(word >> 8) & 0xFF] ^
           kTables[first + 1][(word >> 16) & 0xFF] ^ kTables[first][word >> 24];
}

std::uint32_t Continue(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    for (; size >= 16; bytes += 16, size -= 16)
        crc = Slice4(Little32(bytes) ^ crc, 12) ^ Slice4(Little32(bytes + 4), 8) ^
              Slice4(Little32(bytes + 8), 4) ^ Slice4(Little32(bytes + 12), 0);
    for (; size >= 4; bytes += 4, size -= 4)
        crc = Slice4(Little32(bytes) ^ crc, 0);
    for (; size > 0; ++bytes, --size)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *bytes) & 0xFF];
    return crc;
}

#if defined(__x86_64__)

// x^e mod P, as a polynomial of degree below 32.
constexpr std::uint64_t PowerModP(int e) {
    std::uint64_t r = 1;
    for (int i = 0; i < e; ++i) {
        r <<= 1;
        if (r & (1ull << 32))
            r ^= kPolynomial;
    }
    return r;
}

constexpr std::uint64_t Reflect64(std::uint64_t value) {
    std::uint64_t out = 0;
    for (int i = 0; i < 64; ++i)
        if (value & (1ull << i))
            out |= 1ull << (63 - i);
    return out;
}

// A 16-byte block read as a reflected polynomial (its first bit the highest
// term) folded forward by `distance` bits: its first eight bytes times
// x^(distance + 64), its last eight times x^distance, mod P. A carry-less
// product of reflected operands carries one factor x more, which the
// constants take off.
struct FoldConstants {
    std::uint64_t first, last;
};
constexpr FoldConstants Fold(int distance) {
    return {Reflect64(PowerModP(distance + 63)), Reflect64(PowerModP(distance - 1))};
}
constexpr FoldConstants kFold128 = Fold(128);
constexpr FoldConstants kFold512 = Fold(512);

__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldBy(__m128i block, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00),
                         _mm_clmulepi64_si128(block, constants, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t EdcByFolds(const std::uint8_t* bytes,
                                                                  std::size_t size) {
    if (size < 32)
        return Continue(0, bytes, size);
    const __m128i by128 = _mm_set_epi64x(std::int64_t(kFold128.last), std::int64_t(kFold128.first));
    auto load = [](const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    __m128i folded;
    if (size >= 128) {
        const __m128i by512 =
            _mm_set_epi64x(std::int64_t(kFold512.last), std::int64_t(kFold512.first));
        __m128i a = load(bytes), b = load(bytes + 16), c = load(bytes + 32), d = load(bytes + 48);
        bytes += 64;
        size -= 64;
        for (; size >= 64; bytes += 64, size -= 64) {
            a = _mm_xor_si128(FoldBy(a, by512), load(bytes));
            b = _mm_xor_si128(FoldBy(b, by512), load(bytes + 16));
            c = _mm_xor_si128(FoldBy(c, by512), load(bytes + 32));
            d = _mm_xor_si128(FoldBy(d, by512), load(bytes + 48));
        }
        folded = _mm_xor_si128(FoldBy(a, by128), b);
        folded = _mm_xor_si128(FoldBy(folded, by128), c);
        folded = _mm_xor_si128(FoldBy(folded, by128), d);
    } else {
        folded = load(bytes);
        bytes += 16;
        size -= 16;
    }
    for (; size >= 16; bytes += 16, size -= 16)
        folded = _mm_xor_si128(FoldBy(folded, by128), load(bytes));
    // What is left is congruent to the message: its CRC is the message's.
    std::uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), folded);
    return Continue(Continue(0, rest, sizeof rest), bytes, size);
}

// The same, 128 bytes a step in four 256-bit registers of two blocks each,
// for processors that multiply two pairs at once.
constexpr FoldConstants kFold1024 = Fold(1024);

#define VCD_WIDE_FOLDS __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1")))

VCD_WIDE_FOLDS inline __m256i LoadPair(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

VCD_WIDE_FOLDS inline __m256i FoldPair(__m256i pair, __m256i constants) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(pair, constants, 0x00),
                            _mm256_clmulepi64_epi128(pair, constants, 0x11));
}

VCD_WIDE_FOLDS std::uint32_t EdcByWideFolds(const std::uint8_t* bytes, std::size_t size) {
    if (size < 256)
        return EdcByFolds(bytes, size);
    const __m256i by1024 =
        _mm256_set_epi64x(std::int64_t(kFold1024.last), std::int64_t(kFold1024.first),
                          std::int64_t(kFold1024.last), std::int64_t(kFold1024.first));
    __m256i a = LoadPair(bytes), b = LoadPair(bytes + 32), c = LoadPair(bytes + 64),
            d = LoadPair(bytes + 96);
    bytes += 128;
    size -= 128;
    for (; size >= 128; bytes += 128, size -= 128) {
        a = _mm256_xor_si256(FoldPair(a, by1024), LoadPair(bytes));
        b = _mm256_xor_si256(FoldPair(b, by1024), LoadPair(bytes + 32));
        c = _mm256_xor_si256(FoldPair(c, by1024), LoadPair(bytes + 64));
        d = _mm256_xor_si256(FoldPair(d, by1024), LoadPair(bytes + 96));
    }
    // The eight blocks in message order, each folded onto the next.
    const __m128i by128 = _mm_set_epi64x(std::int64_t(kFold128.last), std::int64_t(kFold128.first));
    __m128i folded =
        _mm_xor_si128(FoldBy(_mm256_castsi256_si128(a), by128), _mm256_extracti128_si256(a, 1));
    for (__m256i pair : {b, c, d}) {
        folded = _mm_xor_si128(FoldBy(folded, by128), _mm256_castsi256_si128(pair));
        folded = _mm_xor_si128(FoldBy(folded, by128), _mm256_extracti128_si256(pair, 1));
    }
    for (; size >= 16; bytes += 16, size -= 16)
        folded = _mm_xor_si128(FoldBy(folded, by128),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    std::uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), folded);
    return Continue(Continue(0, rest, sizeof rest), bytes, size);
}

// The same, 256 bytes a step in four 512-bit registers of four blocks each:
// twice the width again where the processor multiplies four pairs at once.
constexpr FoldConstants kFold2048 = Fold(2048);

#define VCD_QUAD_FOLDS                                                                             \
    __attribute__((target("avx512f,avx512bw,avx512vl,vpclmulqdq,avx2,pclmul,sse4.1")))

VCD_QUAD_FOLDS inline __m512i LoadQuad(const std::uint8_t* at) {
    return _mm512_loadu_si512(at);
}

VCD_QUAD_FOLDS inline __m512i FoldQuad(__m512i quad, __m512i constants) {
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(quad, constants, 0x00),
                            _mm512_clmulepi64_epi128(quad, constants, 0x11));
}

VCD_QUAD_FOLDS inline __m512i QuadOf(FoldConstants fold) {
    return _mm512_set_epi64(std::int64_t(fold.last), std::int64_t(fold.first),
                            std::int64_t(fold.last), std::int64_t(fold.first),
                            std::int64_t(fold.last), std::int64_t(fold.first),
                            std::int64_t(fold.last), std::int64_t(fold.first));
}

VCD_QUAD_FOLDS std::uint32_t EdcByQuadFolds(const std::uint8_t* bytes, std::size_t size) {
    if (size < 512)
        return EdcByWideFolds(bytes, size);
    // Zeros before the bytes leave the CRC as it is (no initial value):
    // with as many as make the length whole blocks, no byte is left over
    // for the tables after the folds. The first load takes them in place
    // of the bytes before the start, which a masked load never touches.
    const std::size_t lead = (16 - size % 16) % 16;
    const __mmask64 skipLead = ~__mmask64(0) << lead;
    bytes -= lead;
    size += lead;
    const __m512i by2048 = QuadOf(kFold2048);
    __m512i a = _mm512_maskz_loadu_epi8(skipLead, bytes), b = LoadQuad(bytes + 64),
            c = LoadQuad(bytes + 128), d = LoadQuad(bytes + 192);
    bytes += 256;
    size -= 256;
    for (; size >= 256; bytes += 256, size -= 256) {
        a = _mm512_xor_si512(FoldQuad(a, by2048), LoadQuad(bytes));
        b = _mm512_xor_si512(FoldQuad(b, by2048), LoadQuad(bytes + 64));
        c = _mm512_xor_si512(FoldQuad(c, by2048), LoadQuad(bytes + 128));
        d = _mm512_xor_si512(FoldQuad(d, by2048), LoadQuad(bytes + 192));
    }
    // The four registers in message order, each folded onto the next, then
    // the four blocks of the last.
    const __m512i by512 = QuadOf(kFold512);
    b = _mm512_xor_si512(FoldQuad(a, by512), b);
    c = _mm512_xor_si512(FoldQuad(b, by512), c);
    d = _mm512_xor_si512(FoldQuad(c, by512), d);
    const __m128i by128 = _mm_set_epi64x(std::int64_t(kFold128.last), std::int64_t(kFold128.first));
    alignas(64) __m128i blocks[4];
    _mm512_store_si512(blocks, d);
    __m128i folded = blocks[0];
    for (int i = 1; i < 4; ++i)
        folded = _mm_xor_si128(FoldBy(folded, by128), blocks[i]);
    for (; size > 0; bytes += 16, size -= 16)
        folded = _mm_xor_si128(FoldBy(folded, by128),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    std::uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), folded);
    return Continue(0, rest, sizeof rest);
}

// What the processor and the system offer, read the first time an EDC is
// made, by three cpuid queries. In a virtual machine each query traps to
// the host; the compiler's own check asks a score of them when the library
// is loaded, in every process, checking or not.
struct Processor {
    bool carryLess = false; // pclmul and sse4.1
    bool wide = false;      // vpclmulqdq and avx2, their registers saved by the system
    bool quad = false;      // the same at 512 bits, with avx512f, bw and vl
};

constexpr unsigned kSavesSse = 1u << 1, kSavesAvx = 1u << 2;
constexpr unsigned kSavesAvx512 = 7u << 5; // opmask and both halves of the 512-bit registers

std::uint64_t SavedRegisters() {
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return std::uint64_t(high) << 32 | low;
}

Processor ReadProcessor() {
    Processor p;
    unsigned highest = 0, b = 0, c = 0, d = 0;
    __cpuid(0, highest, b, c, d);
    if (highest < 1)
        return p;
    unsigned a = 0;
    __cpuid(1, a, b, c, d);
    p.carryLess = (c & bit_PCLMUL) && (c & bit_SSE4_1);
    if (highest < 7 || !(c & bit_OSXSAVE))
        return p;
    const std::uint64_t saved = SavedRegisters();
    const bool avxSaved = (saved & (kSavesSse | kSavesAvx)) == (kSavesSse | kSavesAvx);
    const bool avx512Saved = avxSaved && (saved & kSavesAvx512) == kSavesAvx512;
    __cpuid_count(7, 0, a, b, c, d);
    const bool vpclmul = p.carryLess && (c & bit_VPCLMULQDQ);
    p.wide = avxSaved && vpclmul && (b & bit_AVX2);
    p.quad =
        avx512Saved && vpclmul && (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL);
    return p;
}

const Processor& ThisProcessor() {
    static const Processor processor = ReadProcessor();
    return processor;
}

bool HasQuadCarryLessMultiply() {
    return ThisProcessor().quad;
}

bool HasWideCarryLessMultiply() {
    return ThisProcessor().wide;
}

bool HasCarryLessMultiply() {
    return ThisProcessor().carryLess;
}

#endif

} // namespace

std::uint32_t EdcByTables(const std::uint8_t* bytes, std::size_t size) {
    return Continue(0, bytes, size);
}

std::uint32_t Edc(const std::uint8_t* bytes, std::size_t size) {
#if defined(__x86_64__)
    if (HasQuadCarryLessMultiply())
        return EdcByQuadFolds(bytes, size);
    if (HasCarryLessMultiply())
        return HasWideCarryLessMultiply() ? EdcByWideFolds(bytes, size) : EdcByFolds(bytes, size);
#endif
    return EdcByTables(bytes, size);
}

Form2Edc CheckForm2Edc(const std::uint8_t* rawSector) {
    if (!HasSync(rawSector) || rawSector[kModeOffset] != kMode2 ||
        (rawSector[kSubheaderOffset + 2] & kSubmodeForm2) == 0)
        return Form2Edc::kNotForm2;
    const std::uint32_t stored = Little32(rawSector + kStoredAt);
    if (stored == 0)
        return Form2Edc::kNone;
    return Edc(rawSector + kCoveredFirst, kStoredAt - kCoveredFirst) == stored ? Form2Edc::kMatches
                                                                               : Form2Edc::kWrong;
}

} // namespace sevrin::disc
