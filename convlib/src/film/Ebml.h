#pragma once
// The binary coding of Matroska's elements: an ID, the size of the data
// as a variable-length integer, the data. Each helper appends one element,
// or one part of it, to a byte vector.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sevrin::film::ebml {

using Bytes = std::vector<std::uint8_t>;

// The largest size a variable-length integer of 8 bytes holds: all ones
// stands for an unknown size.
constexpr std::uint64_t kMaxSize = (std::uint64_t(1) << 56) - 2;
constexpr int kLongestSize = 8;

// Bytes of the shortest coding of a size, 1 to 8.
int SizeLength(std::uint64_t size);
// A size at its shortest, or in `length` bytes (1 to 8, long enough).
void PutSize(Bytes& out, std::uint64_t size, int length = 0);
// The same into room for 8 bytes; gives the bytes written.
int CodeSize(std::uint8_t* out, std::uint64_t size, int length = 0);
// An ID as it is written: its leading bits give its own length.
void PutId(Bytes& out, std::uint32_t id);
// The value in `length` bytes, most significant first.
void PutBigEndian(Bytes& out, std::uint64_t value, int length);

void PutUnsigned(Bytes& out, std::uint32_t id, std::uint64_t value);
// A float of 8 bytes.
void PutFloat(Bytes& out, std::uint32_t id, double value);
void PutString(Bytes& out, std::uint32_t id, const std::string& value);
// An element around data already coded.
void PutMaster(Bytes& out, std::uint32_t id, const Bytes& body);
// A Void element of exactly `total` bytes, at least 2.
void PutVoid(Bytes& out, std::size_t total);

} // namespace sevrin::film::ebml
