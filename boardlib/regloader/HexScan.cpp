#include "regloader/HexScan.h"

namespace halvard {

int HexDigit(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ScanHex32(const char* text, std::size_t limit, std::uint32_t& value, std::size_t* consumed) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < limit ? text[k] : '\0'; };
    while (at(i) != '\0' && IsBlank(at(i)))
        ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && HexDigit(at(i + 2)) >= 0)
        i += 2;
    std::uint32_t result = 0;
    std::size_t digits = 0;
    for (int d; (d = HexDigit(at(i))) >= 0; ++i, ++digits)
        result = (result << 4) | static_cast<std::uint32_t>(d);
    if (digits == 0)
        return false;
    value = negative ? 0u - result : result;
    if (consumed)
        *consumed = i;
    return true;
}

std::uint32_t StrToUl16(const char* text) {
    const char* p = text;
    while (*p != '\0' && IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0)
        p += 2;
    constexpr std::uint64_t kMax = 0xFFFFFFFFu;
    std::uint64_t result = 0;
    bool overflow = false;
    for (int d; (d = HexDigit(*p)) >= 0; ++p) {
        result = (result << 4) | static_cast<std::uint64_t>(d);
        if (result > kMax) {
            overflow = true;
            result = kMax;
        }
    }
    if (overflow)
        return static_cast<std::uint32_t>(kMax);
    const auto value = static_cast<std::uint32_t>(result);
    return negative ? 0u - value : value;
}

} // namespace halvard
