#include "DiscTrackSource.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace sevrin::disc {

namespace {

// Sectors per read straight into the caller's buffer: the reader's buffer
// is far larger, and a drive reads a few dozen sectors a command well.
constexpr int kBatchSectors = 32;

void Sleep(std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
}

} // namespace

CDiscTrackSource::CDiscTrackSource(CDiscReader& reader, int track, int firstLsn, int lastLsn,
                                   RetryPolicy retry)
    : reader_(reader), track_(track), firstLsn_(firstLsn),
      sectorCount_(std::max(0, lastLsn - firstLsn + 1)), retry_(std::move(retry)),
      partial_(kRawSectorSize) {
    if (!retry_.sleep)
        retry_.sleep = Sleep;
    retry_.attempts = std::max(1, retry_.attempts);
}

std::int64_t CDiscTrackSource::Size() {
    return std::int64_t(sectorCount_) * std::int64_t(kRawSectorSize);
}

std::int64_t CDiscTrackSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
    const std::int64_t size = Size();
    if (offset < 0)
        return -1;
    if (offset >= size)
        return 0;
    const std::int64_t wanted = std::min<std::int64_t>(std::int64_t(count), size - offset);
    auto* out = static_cast<std::uint8_t*>(buffer);
    // In one piece when the reader can; a failure is sorted out below,
    // sector by sector.
    const int firstIndex = int(offset / std::int64_t(kRawSectorSize));
    if (reader_.ReadBytes(firstLsn_ + firstIndex,
                          std::size_t(offset % std::int64_t(kRawSectorSize)), std::size_t(wanted),
                          out)) {
        // Each sector counts once, in the read that holds its first byte.
        const std::int64_t sector = std::int64_t(kRawSectorSize);
        const std::int64_t firstStart = (offset + sector - 1) / sector;
        const std::int64_t lastStart = (offset + wanted - 1) / sector;
        if (lastStart >= firstStart)
            sectorsRead_ += lastStart - firstStart + 1;
        return wanted;
    }
    std::int64_t done = 0;
    while (done < wanted) {
        const std::int64_t at = offset + done;
        const int index = int(at / std::int64_t(kRawSectorSize));
        const std::size_t within = std::size_t(at % std::int64_t(kRawSectorSize));
        const std::int64_t left = wanted - done;
        if (within == 0 && left >= std::int64_t(kRawSectorSize)) {
            // Whole sectors go straight into the caller's buffer.
            const int whole =
                int(std::min<std::int64_t>(left / std::int64_t(kRawSectorSize), kBatchSectors));
            ReadSectors(index, whole, out + done);
            done += std::int64_t(whole) * std::int64_t(kRawSectorSize);
            continue;
        }
        if (partialIndex_ != index) {
            ReadSectors(index, 1, partial_.data());
            partialIndex_ = index;
        }
        const std::size_t piece =
            std::size_t(std::min<std::int64_t>(left, std::int64_t(kRawSectorSize - within)));
        std::memcpy(out + done, partial_.data() + within, piece);
        done += std::int64_t(piece);
    }
    return done;
}

void CDiscTrackSource::ReadSectors(int first, int count, std::uint8_t* out) {
    if (reader_.ReadRaw(firstLsn_ + first, count, out)) {
        sectorsRead_ += count;
        return;
    }
    // Something in the batch is bad: find out which, one sector at a time.
    for (int i = 0; i < count; ++i)
        ReadOneSector(first + i, out + std::size_t(i) * kRawSectorSize);
}

void CDiscTrackSource::ReadOneSector(int index, std::uint8_t* out) {
    const int lsn = firstLsn_ + index;
    for (int attempt = 0; attempt < retry_.attempts; ++attempt) {
        if (attempt > 0)
            retry_.sleep(retry_.wait);
        if (reader_.ReadRaw(lsn, 1, out)) {
            ++sectorsRead_;
            return;
        }
    }
    std::memset(out, 0, kRawSectorSize);
    if (passedIndexes_.insert(index).second)
        passed_.push_back({track_, lsn, index});
}

} // namespace sevrin::disc
