#pragma once
// DSP microcode (".lod"): hexadecimal numbers separated by white space. The
// first is N, the program being 8 * (N + 1) words long; then one triple
// (b0, b1, b2) per 24-bit word, from the last program word to the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace halvard::bringup {

// The AD2181's program words go into the module's second window, one
// register per word; the window ends where DRAM begins.
inline constexpr std::uint32_t kDspWindowBase = 0x800000;
inline constexpr std::uint32_t kDspWindowEnd = 0x1000000;
inline constexpr std::uint32_t kDspWindowWords = (kDspWindowEnd - kDspWindowBase) / 4;
inline constexpr std::uint32_t kWordsPerBlock = 8;

// Reads the numbers one after the other as "%x" reads them from a stream.
class DspFileReader {
public:
    explicit DspFileReader(std::FILE* file) : file_(file) {}

    // The next number; false at the end of the file or at a token that does
    // not start with a hexadecimal number (reading stops there for good).
    bool Next(std::uint32_t& value);
    // Three numbers, or false when the triple is incomplete.
    bool NextTriple(std::uint32_t& b0, std::uint32_t& b1, std::uint32_t& b2);

    // The 24-bit program word of a triple.
    static std::uint32_t Word(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2) {
        return (b1 << 16) | (b0 << 8) | b2;
    }
    // Index of the first word the file sends (the program's last): 8N + 7.
    static std::uint64_t FirstIndex(std::uint32_t n) {
        return std::uint64_t{kWordsPerBlock} * n + (kWordsPerBlock - 1);
    }

private:
    int Peek(std::size_t ahead);
    int Get();

    std::FILE* file_;
    // Up to three characters of look-ahead ("0x" and a digit).
    int pending_[3] = {};
    std::size_t pendingCount_ = 0;
    bool stopped_ = false;
};

} // namespace halvard::bringup
