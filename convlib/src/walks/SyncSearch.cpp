#include "SyncSearch.h"

#include <cstring>

#include "Progress.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

// The sync pattern as the three longs a reader reads, and the run of 0xFF
// between its two zero bytes.
constexpr std::uint32_t SyncLong(std::size_t at) {
    return std::uint32_t(kSync[at]) << 24 | std::uint32_t(kSync[at + 1]) << 16 |
           std::uint32_t(kSync[at + 2]) << 8 | kSync[at + 3];
}
constexpr std::uint32_t kSyncFirst = SyncLong(0);
constexpr std::uint32_t kSyncMiddle = SyncLong(4);
constexpr std::uint32_t kSyncLast = SyncLong(8);
constexpr int kSyncOnes = kSyncSize - 2;
// The search reads a byte only while this many are buffered.
constexpr std::int32_t kSearchLookahead = 4;

// How far a search goes between two passes.
constexpr std::int64_t kSearchPassBytes = std::int64_t(4) << 20;

// Runs of zeros (a disc's empty areas, holes of a sparse file) are passed
// over a block at a time.
constexpr std::int32_t kZeroBlock = 4096;
const std::uint8_t kZeros[kZeroBlock] = {};

std::int32_t SkipZeros(const std::uint8_t* data, std::int32_t at, std::int32_t stop) {
    while (stop - at >= kZeroBlock && std::memcmp(data + at, kZeros, kZeroBlock) == 0)
        at += kZeroBlock;
    while (at < stop && data[at] == 0x00)
        ++at;
    return at;
}

// A top-up that failed because the source could not be read is error 514;
// one that failed because a queued write failed is the walk's to report.
bool TopUpForSearch(CFileStream& reader, CallContext& call) {
    if (reader.TopUp())
        return true;
    if (!reader.GuardFailed())
        call.Fail(MPEGERR_READ);
    return false;
}

bool ExpectLong(CFileStream& reader, std::uint32_t value) {
    if (reader.ReadLong() == value)
        return true;
    reader.Unread(4);
    return false;
}

} // namespace

bool CheckSync(CFileStream& reader, CallContext& call) {
    if (!reader.Available(kSectorSize)) {
        if (reader.IsSourceExhausted())
            return false;
        if (!TopUpForSearch(reader, call) || !reader.Available(kSectorSize))
            return false;
    }
    // The common case, a sector right after the previous one, in one
    // compare; otherwise the longs one by one, for where the check stops.
    if (reader.Data() && HasSync(reader.Data() + reader.Position())) {
        reader.Advance(kSyncSize);
        return true;
    }
    return ExpectLong(reader, kSyncFirst) && ExpectLong(reader, kSyncMiddle) &&
           ExpectLong(reader, kSyncLast);
}

bool FindSync(CFileStream& reader, CallContext& call) {
    bool candidate = false;
    int ones = 0;
    std::int64_t steppedAt = reader.GetFilePosition();
    for (;;) {
        if (!reader.Available(kSearchLookahead)) {
            if (reader.IsSourceExhausted())
                return false;
            // A long search (gigabytes of zeros, a sparse file's hole) is
            // a pass of its own every few megabytes: its progress shows
            // and a cancel ends it there.
            if (reader.GetFilePosition() - steppedAt >= kSearchPassBytes) {
                ProgressStep(reader, call);
                if (call.CancelRequested())
                    return false;
                steppedAt = reader.GetFilePosition();
            }
            if (!TopUpForSearch(reader, call) || !reader.Available(kSectorSize))
                return false;
        }
        // Bytes are looked at one by one while at least four are buffered;
        // runs that cannot change the state are passed over in bulk.
        const std::uint8_t* data = reader.Data();
        if (!data)
            return false;
        std::int32_t at = reader.Position();
        const std::int32_t stop = reader.Limit() - kSearchLookahead + 1;
        bool found = false;
        while (at < stop) {
            std::uint8_t b = data[at++];
            if (b == 0x00) {
                if (candidate && ones == kSyncOnes) {
                    found = true;
                    break;
                }
                candidate = true;
                ones = 0;
                // More zeros leave the state as it is.
                at = SkipZeros(data, at, stop);
            } else if (b == 0xFF) {
                if (candidate && ones == kSyncOnes) {
                    candidate = false;
                    ones = 0;
                } else if (candidate) {
                    ++ones;
                }
            } else {
                candidate = false;
                ones = 0;
            }
            if (!candidate) {
                // Nothing but a zero can open a candidate.
                const void* zero = std::memchr(data + at, 0x00, std::size_t(stop - at));
                at = zero ? std::int32_t(static_cast<const std::uint8_t*>(zero) - data) : stop;
            }
        }
        reader.Advance(at - reader.Position());
        if (found)
            break;
    }
    if (reader.Available(kAfterSync))
        return true;
    if (reader.IsSourceExhausted())
        return false;
    return TopUpForSearch(reader, call) && reader.Available(kAfterSync);
}

bool FindNextSector(CFileStream& reader, CallContext& call) {
    if (CheckSync(reader, call))
        return true;
    // A queued write that failed ends the walk; no point searching on.
    return !reader.GuardFailed() && FindSync(reader, call);
}

} // namespace sevrin
