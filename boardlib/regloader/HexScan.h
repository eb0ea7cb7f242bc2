#pragma once
// The two readings of hexadecimal text that the data files rely on: the
// formatted-input "%x" conversion and strtoul with base 16, both kept to
// 32 bits as on the board's original host.
#include <cstddef>
#include <cstdint>

namespace halvard {

// "%x": white space skipped, optional sign, optional 0x or 0X, hexadecimal
// digits up to the first other character; the value wraps in 32 bits.
// False (and value untouched) when no digit is found. Reads at most `limit`
// characters and stops at a NUL, so it never runs past a buffer.
bool ScanHex32(const char* text, std::size_t limit, std::uint32_t& value,
               std::size_t* consumed = nullptr);

// strtoul(text, nullptr, 16) with a 32-bit unsigned long: no digits give 0,
// a number beyond 32 bits gives 0xFFFFFFFF, a minus sign negates.
std::uint32_t StrToUl16(const char* text);

// The value of a hexadecimal digit, or -1.
int HexDigit(int c);

// Space, tab, line feed, carriage return, vertical tab, form feed.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace halvard
