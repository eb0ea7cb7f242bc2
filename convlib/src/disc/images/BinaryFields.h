#pragma once
// Fields of binary image tables, read within the bytes at hand: a read
// past the end gives 0 and marks the reader as overrun.
#include <cstdint>
#include <string_view>

namespace sevrin::disc::images {

class CFieldReader {
public:
    explicit CFieldReader(std::string_view bytes) : bytes_(bytes) {}

    bool Has(std::uint64_t at, std::uint64_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    std::uint8_t U8(std::uint64_t at) { return std::uint8_t(Field(at, 1, false)); }
    std::uint16_t Be16(std::uint64_t at) { return std::uint16_t(Field(at, 2, false)); }
    std::uint32_t Be32(std::uint64_t at) { return std::uint32_t(Field(at, 4, false)); }
    std::uint64_t Be64(std::uint64_t at) { return Field(at, 8, false); }
    std::uint16_t Le16(std::uint64_t at) { return std::uint16_t(Field(at, 2, true)); }
    std::uint32_t Le32(std::uint64_t at) { return std::uint32_t(Field(at, 4, true)); }
    std::uint64_t Le64(std::uint64_t at) { return Field(at, 8, true); }
    std::string_view Bytes(std::uint64_t at, std::uint64_t count) {
        if (!Has(at, count)) {
            overrun_ = true;
            return {};
        }
        return bytes_.substr(at, count);
    }
    bool Overrun() const { return overrun_; }
    std::uint64_t Size() const { return bytes_.size(); }

private:
    std::uint64_t Field(std::uint64_t at, int count, bool little) {
        if (!Has(at, std::uint64_t(count))) {
            overrun_ = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const auto byte =
                static_cast<unsigned char>(bytes_[at + std::uint64_t(little ? count - 1 - i : i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    std::string_view bytes_;
    bool overrun_ = false;
};

} // namespace sevrin::disc::images
