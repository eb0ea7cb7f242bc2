/*
 * Serves reads at offsets of a flat run of track sectors from a CHD's hunks. ReadAt finds the
 * region an offset lies in, turns the offset into a place in the hunks and copies from what Hunk
 * returns. Hunk answers from a cache that gives up its least recently used slot, and on a miss has
 * Decode fetch, decompress and verify the bytes. CheckSum takes the same path for the whole file,
 * so it displaces cached hunks. Cache, coded buffer and decoders are shared by all reads without a
 * lock.
 */
#include "images/ChdData.h"

#include <algorithm>
#include <cstring>

#include "Sha1.h"
#include "images/ChdLibraries.h"

namespace sevrin::disc::images {

namespace {

constexpr std::size_t kCacheBytes = 4 << 20;
// A hunk repeating one that repeats another: chdman refers to the first
// copy only, so a longer chain is a malformed file.
constexpr int kMaxSelfChain = 4;
constexpr std::size_t kRepeatedValueBytes = 8;

} // namespace

// A size that is negative is kept as 0.
CChdFileBytes::CChdFileBytes(platform::File file) : file_(std::move(file)) {
    const std::int64_t size = file_.Size();
    size_ = size > 0 ? std::uint64_t(size) : 0;
}

// A short read counts as a failure, so callers never see a partly filled hunk as good.
bool CChdFileBytes::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    return file_.ReadAt(std::int64_t(offset), out, count) == std::int64_t(count);
}

bool CChdMemoryBytes::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    // Written as a subtraction because offset + count could wrap around for a huge offset.
    if (offset > bytes_.size() || count > bytes_.size() - offset)
        return false;
    std::memcpy(out, bytes_.data() + offset, count);
    return true;
}

// Hunks of 19584 bytes get 214 slots. A hunk above 4 MiB still gets one, which Hunk needs for
// cache_.front(). hunkBytes must not be zero.
CChdData::CChdData(std::unique_ptr<CChdBytes> bytes, ChdLayout layout,
                   std::optional<platform::FileId> identity)
    : bytes_(std::move(bytes)), layout_(std::move(layout)), identity_(identity),
      cache_(std::max<std::size_t>(1, kCacheBytes / layout_.hunkBytes)) {}

// Fills out with the hunk's bytes and checks them against its CRC, if it has one; depth counts the
// self references followed so far.
bool CChdData::Decode(std::uint32_t index, std::uint8_t* out, int depth) {
    const ChdHunk& hunk = layout_.hunks[index];
    const std::size_t size = layout_.hunkBytes;
    switch (hunk.kind) {
    case HunkKind::kZeros:
        std::memset(out, 0, size);
        return true;
    case HunkKind::kRepeated:
        // The offset field holds the 8-byte value itself, written highest byte first:
        // 0x0102030405060708 gives 01 02 and so on to 08, then again.
        for (std::size_t i = 0; i < size; ++i)
            out[i] = std::uint8_t(hunk.offset >> (8 * (kRepeatedValueBytes - 1 - i % 8)));
        break;
    case HunkKind::kSelf:
        // Four references in a row are followed and a fifth fails, which also ends a loop among
        // several hunks.
        if (depth >= kMaxSelfChain || hunk.offset == index)
            return false;
        // The CRC tested is that of the hunk referred to, in the inner call.
        return Decode(std::uint32_t(hunk.offset), out, depth + 1);
    case HunkKind::kParent:
        return false;
    case HunkKind::kStored:
        if (!bytes_->ReadAt(hunk.offset, out, size))
            return false;
        break;
    case HunkKind::kCompressed: {
        // A coded hunk far larger than its bytes is no hunk chdman wrote.
        if (hunk.length > 2 * size + 4096)
            return false;
        // Resized only after the length test above, so a wrong length in the map cannot ask for a
        // huge buffer.
        coded_.resize(hunk.length);
        if (!bytes_->ReadAt(hunk.offset, coded_.data(), coded_.size()) ||
            !codecs_.Decompress(layout_.codecs[hunk.codec], coded_.data(), coded_.size(), out,
                                size))
            return false;
        break;
    }
    }
    if (!hunk.hasCrc)
        return true;
    if (hunk.crc32) {
        const ChdLibraries* lib = ChdCodecLibraries();
        return lib &&
               std::uint32_t(lib->crc32(lib->crc32(0, nullptr, 0), out, uInt(size))) == hunk.crc;
    }
    return Crc16(out, size) == hunk.crc;
}

// The pointer holds only until the next call that misses the cache, which may refill the same
// slot.
const std::uint8_t* CChdData::Hunk(std::uint32_t index) {
    Slot* oldest = &cache_.front();
    for (Slot& slot : cache_) {
        if (slot.hunk == std::int64_t(index)) {
            slot.used = ++clock_;
            return slot.bytes.data();
        }
        if (slot.used < oldest->used)
            oldest = &slot;
    }
    oldest->bytes.resize(layout_.hunkBytes);
    // The slot is disowned before decoding: if that fails, its half-written bytes are never found
    // under the old number. Its unchanged age makes it the next to be reused.
    oldest->hunk = -1;
    if (index >= layout_.hunks.size() || !Decode(index, oldest->bytes.data(), 0))
        return nullptr;
    oldest->hunk = index;
    oldest->used = ++clock_;
    return oldest->bytes.data();
}

// Needs the regions sorted by start. The one before the first that starts after offset is the only
// candidate; an offset at a region's very start belongs to that region, and one in a gap or past
// the end gives null.
const ChdRegion* CChdData::RegionAt(std::int64_t offset) const {
    auto after = std::upper_bound(
        layout_.regions.begin(), layout_.regions.end(), offset,
        [](std::int64_t at, const ChdRegion& region) { return at < region.start; });
    if (after == layout_.regions.begin())
        return nullptr;
    const ChdRegion& region = *(after - 1);
    return offset < region.start + region.frames * region.sectorSize ? &region : nullptr;
}

// Past the last region it returns the bytes read so far, or -1 if there are none. A hunk that
// fails makes the whole read -1, even after earlier bytes were copied.
std::int64_t CChdData::ReadAt(std::int64_t offset, const iovec* pieces, int count) {
    std::int64_t done = 0;
    for (int p = 0; p < count; ++p) {
        auto* out = static_cast<std::uint8_t*>(pieces[p].iov_base);
        std::size_t left = pieces[p].iov_len;
        while (left > 0) {
            const ChdRegion* region = RegionAt(offset);
            if (!region)
                return done > 0 ? done : -1;
            const std::int64_t local = offset - region->start;
            const std::int64_t frame = local / region->sectorSize;
            const std::size_t within = std::size_t(local % region->sectorSize);
            // Stops at the sector's end, since the next sector may lie further on in the hunks,
            // behind subcode or padding.
            const std::size_t n = std::min(left, std::size_t(region->sectorSize) - within);
            // With 2352-byte sectors in 2448-byte units, both counted from 0, offset 5000 is byte
            // 296 of sector 2 and so byte 2 * 2448 + 296 = 5192.
            const std::uint64_t at =
                std::uint64_t(region->firstUnit + frame) * layout_.unitBytes + within;
            const std::uint8_t* hunk = Hunk(std::uint32_t(at / layout_.hunkBytes));
            if (!hunk)
                return -1;
            const std::uint8_t* from = hunk + at % layout_.hunkBytes;
            if (region->audio) {
                // Samples are kept big-endian; a BIN holds them little-endian.
                const std::size_t base = at % layout_.hunkBytes - within;
                // The bytes are swapped in pairs counted from the sector's start, so a read may
                // begin at an odd byte: byte 3 of the sector comes from byte 2.
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = hunk[base + ((within + i) ^ 1)];
            } else {
                std::memcpy(out, from, n);
            }
            out += n;
            left -= n;
            offset += std::int64_t(n);
            done += std::int64_t(n);
        }
    }
    return done;
}

ImageSumCheck CChdData::CheckSum() {
    CSha1 sha1;
    ImageSumCheck check;
    std::uint64_t left = layout_.logicalBytes;
    for (std::uint32_t i = 0; i < layout_.hunks.size() && left > 0; ++i) {
        const std::uint8_t* hunk = Hunk(i);
        // The last hunk counts only up to logicalBytes: of 50000 bytes in hunks of 19584, the
        // third adds 10832.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, layout_.hunkBytes));
        if (hunk)
            sha1.Add(hunk, n);
        else
            ++check.unreadable;
        left -= n;
    }
    // All zeros mean that no sum was recorded; the result then keeps its initial value, but the
    // unreadable hunks are still counted.
    if (std::all_of(layout_.rawSha1.begin(), layout_.rawSha1.end(),
                    [](std::uint8_t b) { return b == 0; }))
        return check;
    check.result = check.unreadable == 0 && sha1.Finish() == layout_.rawSha1
                       ? ImageSumCheck::Result::kMatches
                       : ImageSumCheck::Result::kDiffers;
    return check;
}

} // namespace sevrin::disc::images
