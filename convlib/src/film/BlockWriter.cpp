#include "BlockWriter.h"

#include <algorithm>
#include <cstring>

namespace sevrin::film {

namespace {

// What was written is dropped from the front of the buffer once it is this
// long: the bytes still held move down seldom.
constexpr std::size_t kDropWritten = 2 * 1024 * 1024;

} // namespace

CBlockWriter::CBlockWriter(CFilmOutput& output) : output_(output) {
    held_.reserve(kDropWritten + 2 * kBlockSize);
}

bool CBlockWriter::Patch(std::int64_t position, const std::vector<std::uint8_t>& bytes) {
    // Bytes still held change in place; those in the file are written again.
    const std::int64_t inFile = base_ + std::int64_t(written_);
    const std::size_t before =
        std::size_t(std::clamp<std::int64_t>(inFile - position, 0, std::int64_t(bytes.size())));
    if (before > 0 && !output_.WriteAt(position, bytes.data(), before))
        return false;
    if (before < bytes.size())
        std::memcpy(held_.data() + (position + std::int64_t(before) - base_), bytes.data() + before,
                    bytes.size() - before);
    return !output_.Failed();
}

bool CBlockWriter::Flush(std::int64_t keep) {
    const std::size_t limit = std::size_t(std::min(keep, Position()) - base_);
    while (written_ + kBlockSize <= limit) {
        if (!output_.WriteAt(base_ + std::int64_t(written_), held_.data() + written_, kBlockSize))
            return false;
        written_ += kBlockSize;
    }
    if (written_ >= kDropWritten) {
        held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(written_));
        base_ += std::int64_t(written_);
        written_ = 0;
    }
    return !output_.Failed();
}

bool CBlockWriter::FlushAll() {
    if (!Flush(Position()))
        return false;
    if (written_ < held_.size() &&
        !output_.WriteAt(base_ + std::int64_t(written_), held_.data() + written_,
                         held_.size() - written_))
        return false;
    written_ = held_.size();
    return true;
}

} // namespace sevrin::film
