#pragma once
// Sector sources for the tests of the conversions: bytes held in memory,
// as a DAT file (with its RIFF header) or as a track of a disc (raw
// sectors only), whose reads can be made to fail.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SectorSource.h"

namespace sevtest {

class MemorySource : public sevrin::CSectorSource {
public:
    MemorySource(std::vector<std::uint8_t> bytes, bool riffHeader)
        : bytes_(std::move(bytes)), riff_(riffHeader) {}

    // Reads that reach offset `from` or beyond fail, the first `times` of
    // them (all when negative); a negative offset turns failures off.
    void FailReadsFrom(std::int64_t from, int times = -1) {
        failFrom_ = from;
        failuresLeft_ = times;
    }
    // The offset of the first read that failed, or -1.
    std::int64_t FirstFailedRead() const { return firstFailed_; }
    int Reads() const { return reads_; }

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
        ++reads_;
        if (failFrom_ >= 0 && offset + std::int64_t(count) > failFrom_ && failuresLeft_ != 0) {
            if (failuresLeft_ > 0)
                --failuresLeft_;
            if (firstFailed_ < 0)
                firstFailed_ = offset;
            return -1;
        }
        if (offset < 0)
            return -1;
        if (offset >= std::int64_t(bytes_.size()))
            return 0;
        std::size_t n = std::min(count, bytes_.size() - std::size_t(offset));
        std::memcpy(buffer, bytes_.data() + offset, n);
        return std::int64_t(n);
    }
    std::int64_t Size() override { return std::int64_t(bytes_.size()); }
    bool HasRiffHeader() const override { return riff_; }

private:
    std::vector<std::uint8_t> bytes_;
    bool riff_;
    std::int64_t failFrom_ = -1;
    int failuresLeft_ = 0;
    std::int64_t firstFailed_ = -1;
    int reads_ = 0;
};

} // namespace sevtest
