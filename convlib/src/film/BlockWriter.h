#pragma once
// Bytes appended in order to a film's output and written out in whole
// blocks at multiples of the block size in the file, which the page cache
// takes as large folios (as the other walks' writes, WriteBatch.h). What
// is still held can be changed in place; what was written is written again.
//
// The bytes not yet written are held in a ring of whole blocks, placed by
// their offset in the file, so that each block lies in one piece in it:
// the same few pages serve the whole film, and nothing held is moved
// until the ring must grow.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FilmOutput.h"

namespace sevrin::film {

class CBlockWriter {
public:
    static constexpr std::size_t kBlockSize = 256 * 1024;

    explicit CBlockWriter(CFilmOutput& output);
    // Where the next byte appended goes in the file.
    std::int64_t Position() const { return end_; }
    void Append(const std::uint8_t* data, std::size_t size);
    void Append(const std::vector<std::uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
    // Overwrites bytes already appended; false when a write failed.
    bool Patch(std::int64_t position, const std::vector<std::uint8_t>& bytes);
    // Writes out the whole blocks before `keep`; what follows it stays
    // held. False when a write failed.
    bool Flush(std::int64_t keep);
    // Writes out everything, the last block short.
    bool FlushAll();

private:
    std::uint8_t* At(std::int64_t position) {
        return ring_.data() + std::size_t(position) % ring_.size();
    }
    // Copies into the ring at a file position, across its end if need be.
    void Put(std::int64_t position, const std::uint8_t* data, std::size_t size);
    void Grow(std::size_t held);

    CFilmOutput& output_;
    std::vector<std::uint8_t> ring_; // a whole number of blocks
    std::int64_t written_ = 0;       // the file is written up to here
    std::int64_t end_ = 0;           // and held up to here
};

} // namespace sevrin::film
