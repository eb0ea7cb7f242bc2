#include "BlockWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sevrin::film {

namespace {

// What is held between two writes: less than a block, and the cluster
// being made, which most often is much smaller than a block.
constexpr std::size_t kFirstRing = 2 * CBlockWriter::kBlockSize;

} // namespace

CBlockWriter::CBlockWriter(CFilmOutput& output) : output_(output), ring_(kFirstRing) {}

void CBlockWriter::Append(const std::uint8_t* data, std::size_t size) {
    const std::size_t held = std::size_t(end_ - written_) + size;
    if (held > ring_.size())
        Grow(held);
    Put(end_, data, size);
    end_ += std::int64_t(size);
}

void CBlockWriter::Put(std::int64_t position, const std::uint8_t* data, std::size_t size) {
    const std::size_t offset = std::size_t(position) % ring_.size();
    const std::size_t first = std::min(size, ring_.size() - offset);
    std::memcpy(ring_.data() + offset, data, first);
    std::memcpy(ring_.data(), data + first, size - first);
}

void CBlockWriter::Grow(std::size_t held) {
    std::size_t size = ring_.size();
    while (size < held)
        size *= 2;
    const std::vector<std::uint8_t> old = std::exchange(ring_, std::vector<std::uint8_t>(size));
    // What is held goes to its place in the larger ring, in the pieces
    // that it lies in in the old one.
    for (std::int64_t at = written_; at < end_;) {
        const std::size_t offset = std::size_t(at) % old.size();
        const std::size_t piece = std::min(std::size_t(end_ - at), old.size() - offset);
        Put(at, old.data() + offset, piece);
        at += std::int64_t(piece);
    }
}

bool CBlockWriter::Patch(std::int64_t position, const std::vector<std::uint8_t>& bytes) {
    // Bytes still held change in place; those in the file are written again.
    const std::size_t before =
        std::size_t(std::clamp<std::int64_t>(written_ - position, 0, std::int64_t(bytes.size())));
    if (before > 0 && !output_.WriteAt(position, bytes.data(), before))
        return false;
    if (before < bytes.size())
        Put(position + std::int64_t(before), bytes.data() + before, bytes.size() - before);
    return !output_.Failed();
}

bool CBlockWriter::Flush(std::int64_t keep) {
    // The ring is whole blocks and the writes start at a block: each
    // block lies in one piece in it.
    const std::int64_t limit = std::min(keep, end_);
    while (written_ + std::int64_t(kBlockSize) <= limit) {
        if (!output_.WriteAt(written_, At(written_), kBlockSize))
            return false;
        written_ += std::int64_t(kBlockSize);
    }
    return !output_.Failed();
}

bool CBlockWriter::FlushAll() {
    if (!Flush(end_))
        return false;
    if (written_ < end_ && !output_.WriteAt(written_, At(written_), std::size_t(end_ - written_)))
        return false;
    written_ = end_;
    return true;
}

} // namespace sevrin::film
