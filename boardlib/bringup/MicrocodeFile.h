#pragma once
// The two MPEG encoder microcode file formats. Raw files (".bin") hold
// 8-byte records: register offset and value, little-endian. Text files hold
// 19-byte records "OOOOOOOO VVVVVVVV" CR LF, each parsed from its own first
// byte; a record whose offset is 0 ends the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace halvard::bringup {

// Both formats are read in one piece into a buffer of this size; whatever
// lies beyond it is not loaded.
inline constexpr std::size_t kMicrocodeBufferSize = 0x40000;
inline constexpr std::size_t kRawRecordSize = 8;
inline constexpr std::size_t kTextRecordSize = 19;

// Raw when the name contains ".bin" or ".BIN"; any other spelling is text.
bool IsRawMicrocodeName(const std::string& name);

// Up to kMicrocodeBufferSize bytes of the file; the length read in `length`.
std::vector<char> ReadMicrocodeData(std::FILE* file, std::size_t& length);

// The pairs a raw file holds; a tail of fewer than 8 bytes is ignored.
inline std::size_t RawPairCount(std::size_t length) {
    return length / kRawRecordSize;
}
// The smallest number of 19-byte records that covers the data.
inline std::size_t TextRecordCount(std::size_t length) {
    return (length + kTextRecordSize - 1) / kTextRecordSize;
}

// The raw pairs as the module's pair list: address, value, address, value...
std::vector<int> DecodeRawPairs(const char* data, std::size_t length);

// "%lx %lx" at `start`, never reading past `length` or a NUL.
bool ParseTextRecord(const char* data, std::size_t length, std::size_t start, std::uint32_t& offset,
                     std::uint32_t& value);

// Calls `write` for every record from the first one on, stopping at a record
// that does not parse or starts past the data, and after the zero record
// (which is written). Returns the number of records written.
std::size_t ForEachTextRecord(const char* data, std::size_t length,
                              const std::function<void(std::uint32_t, std::uint32_t)>& write);

} // namespace halvard::bringup
