#pragma once
// Finds the start codes of an MPEG video stream that a reader wants, past
// the many it does not (a slice's every few hundred bytes).
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace sevrin::film {

// The codes (the byte after 00 00 01) looked for.
class CStartCodeSet {
public:
    constexpr CStartCodeSet(std::initializer_list<std::uint8_t> codes) {
        for (std::uint8_t code : codes)
            wanted_[code] = true;
    }
    constexpr bool Has(std::uint8_t code) const { return wanted_[code]; }

private:
    std::array<bool, 256> wanted_{};
};

// The first place at or after `at`, and before `end`, where 00 00 01 and a
// code of the set begin; `end` when there is none. data[end + 2] must be
// readable.
std::size_t FindStartCode(const std::uint8_t* data, std::size_t at, std::size_t end,
                          const CStartCodeSet& codes);

// The scans the processor may run, widest first; FindStartCode takes the
// widest it has. Each finds the same places.
enum class StartCodeScan { kAvx2, kSse2, kBytes };
bool CanScan(StartCodeScan scan);
std::size_t FindStartCodeBy(StartCodeScan scan, const std::uint8_t* data, std::size_t at,
                            std::size_t end, const CStartCodeSet& codes);

} // namespace sevrin::film
