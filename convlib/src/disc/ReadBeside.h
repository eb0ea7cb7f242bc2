#pragma once
// Reading on the caller's thread while a second thread works on what was
// read: the read of the next block and the work on the last one overlap.
// Only the caller's thread reads, so a source needs no locks of its own.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sevrin::disc {

// A block of bytes the reader filled, and the reader's note of where they
// came from.
struct ReadBlock {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::int64_t at = 0;
};

// Calls read with blocks of blockSize bytes until it returns false (that
// block is not worked on), and work with every block read, in the order
// read, on a second thread; returns once each is worked on. Where no
// thread can be started, works on each block on this thread after its read.
void ReadBeside(std::size_t blockSize, const std::function<bool(ReadBlock&)>& read,
                const std::function<void(const ReadBlock&)>& work);

} // namespace sevrin::disc
