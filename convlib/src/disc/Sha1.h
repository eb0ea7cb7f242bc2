#pragma once
// SHA-1 (FIPS 180-4), for the data checksum a CHD file records: no
// library the project links has one.
#include <array>
#include <cstddef>
#include <cstdint>

namespace sevrin::disc {

class CSha1 {
public:
    CSha1();
    void Add(const std::uint8_t* bytes, std::size_t size);
    std::array<std::uint8_t, 20> Finish();

private:
    void Block(const std::uint8_t* block);
    std::array<std::uint32_t, 5> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace sevrin::disc
