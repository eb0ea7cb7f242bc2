#pragma once
// Bytes appended in order to a film's output and written out in whole
// blocks at multiples of the block size in the file, which the page cache
// takes as large folios (as the other walks' writes, WriteBatch.h). What
// is still held can be changed in place; what was written is written again.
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
    std::int64_t Position() const { return base_ + std::int64_t(held_.size()); }
    void Append(const std::uint8_t* data, std::size_t size) {
        held_.insert(held_.end(), data, data + size);
    }
    void Append(const std::vector<std::uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
    // Overwrites bytes already appended; false when a write failed.
    bool Patch(std::int64_t position, const std::vector<std::uint8_t>& bytes);
    // Writes out the whole blocks before `keep`; what follows it stays
    // held. False when a write failed.
    bool Flush(std::int64_t keep);
    // Writes out everything, the last block short.
    bool FlushAll();

private:
    CFilmOutput& output_;
    std::vector<std::uint8_t> held_;
    std::int64_t base_ = 0;   // the file offset of held_[0], a multiple of the block
    std::size_t written_ = 0; // how much of held_ is in the file
};

} // namespace sevrin::film
