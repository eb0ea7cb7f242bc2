/*
 * Serves raw sectors and byte spans by disc address from a list of extents, each a run of sectors
 * in one data file or in none. Read walks the wanted sectors: Find locates the extent, ReadRun
 * fills as many slots as one read can, and addresses between extents become zeros. ReadBytes goes
 * straight to the file where the bytes lie in one piece and otherwise goes through Read, keeping
 * the last partly used sector for the next call. The piece list, the scrap and that sector are
 * shared by the reads, so one reader handles one read at a time.
 */
#include "images/ImageReader.h"

#include <fcntl.h>
#include <sys/uio.h>

#include <cerrno>

#include <algorithm>
#include <cstring>

#include "DiscSector.h"

namespace sevrin::disc::images {

namespace {

// Sectors are read this many at a time, two pieces each at most (IOV_MAX
// is 1024).
constexpr int kRunSectors = 256;
// 2448 - 2352 = 96 bytes after each sector.
constexpr std::size_t kSubchannelBytes = kSubchannelSectorSize - kSectorSize;

// Keeps the order of the files, which extents refer to by index.
std::vector<std::unique_ptr<CImageData>> AsData(std::vector<platform::File> files) {
    std::vector<std::unique_ptr<CImageData>> data;
    for (platform::File& file : files)
        data.push_back(std::make_unique<CFileData>(std::move(file)));
    return data;
}

} // namespace

CFileData::CFileData(platform::File file) : file_(std::move(file)) {
    // The advice only affects read-ahead, so its result is ignored.
    if (file_.IsOpen())
        (void)::posix_fadvise(file_.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

// Retries when a signal interrupts the read. Other errors and short counts go back to the caller,
// which compares the count with what it asked for.
std::int64_t CFileData::ReadAt(std::int64_t offset, const iovec* pieces, int count) {
    for (;;) {
        const ssize_t got = ::preadv(file_.Descriptor(), pieces, count, offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

CImageReader::CImageReader(const ImageTable& table, std::vector<platform::File> files)
    : CImageReader(table, AsData(std::move(files))) {}

// extents_ must be in ascending address order, as Find searches it by halves. iov_ has room for
// two pieces for each of 256 sectors, 512 in all.
CImageReader::CImageReader(const ImageTable& table, std::vector<std::unique_ptr<CImageData>> data)
    : extents_(ExtentsOf(table)), files_(std::move(data)), iov_(2 * kRunSectors),
      scrap_(kSubchannelBytes), sector_(kSectorSize) {}

const Extent* CImageReader::Find(std::int64_t lsn, bool* gap) const {
    *gap = false;
    // Finds the first extent that begins after lsn; the one before it is the only one that can
    // hold lsn. With extents at 0 to 99 and 250 to 399, address 120 lies past the end of the first
    // and is a gap.
    auto after = std::upper_bound(extents_.begin(), extents_.end(), lsn,
                                  [](std::int64_t at, const Extent& e) { return at < e.lsn; });
    if (after == extents_.begin()) {
        *gap = true;
        return nullptr;
    }
    const Extent& extent = *(after - 1);
    if (lsn < extent.lsn + extent.sectors)
        return &extent;
    // Past the last extent gap stays false, so Read fails there instead of making up zeros.
    if (after == extents_.end())
        return nullptr;
    *gap = true;
    return nullptr;
}

int CImageReader::ReadRun(const Extent& extent, std::int64_t lsn, const Slots& slots, int first) {
    // The run stops at the last slot, at kRunSectors or at the extent's end, whichever comes
    // first; Read calls again for the rest.
    const int n = int(std::min<std::int64_t>(std::min(slots.Total() - first, kRunSectors),
                                             extent.lsn + extent.sectors - lsn));
    if (extent.file < 0) {
        for (int i = 0; i < n; ++i)
            std::memset(slots[first + i], 0, kSectorSize);
        return n;
    }
    switch (extent.sectorSize) {
    case kSectorSize:
    case kMode2SectorSize:
    case kSubchannelSectorSize:
    case kUserDataSize:
        break;
    // An unknown sector size fails the read, since the layout of its bytes cannot be told.
    default:
        return 0;
    }
    CImageData& file = *files_[std::size_t(extent.file)];
    const std::int64_t at = extent.offset + (lsn - extent.lsn) * extent.sectorSize;
    // Each sector's bytes go straight to their place in its 2352-byte slot,
    // one read for the run; the sync and header a 2336 or 2048-byte sector
    // lacks are written after. A subchannel is read into the start of the
    // next slot, which the next sector's bytes then overwrite, or into a
    // scrap where no slot follows: a piece a sector instead of two.
    const bool sub = extent.sectorSize == kSubchannelSectorSize;
    const bool raw = extent.sectorSize == kSectorSize || sub;
    // Stored bytes without sync and header start 16 bytes into the slot: 2352 - 2336 = 16.
    const std::size_t from = raw ? 0 : kSyncSize + kHeaderSize;
    const std::size_t stored = raw ? kSectorSize : std::size_t(extent.sectorSize);
    int pieces = 0;
    for (int i = 0; i < n; ++i) {
        std::uint8_t* slot = slots[first + i] + from;
        // The tail slot usually lies in another buffer, so neighbouring is tested by address and
        // not by index.
        const bool followed = i + 1 < n && slots[first + i + 1] == slot + kSectorSize;
        iovec* last = pieces > 0 ? &iov_[std::size_t(pieces - 1)] : nullptr;
        if (sub) {
            // 2448 bytes spill 96 into the next slot. That is harmless because pieces are filled
            // in order and the next sector's bytes land later.
            iov_[std::size_t(pieces++)] = {slot, followed ? std::size_t(kSubchannelSectorSize)
                                                          : kSectorSize};
            if (!followed)
                iov_[std::size_t(pieces++)] = {scrap_.data(), scrap_.size()};
        } else if (raw && last &&
                   static_cast<std::uint8_t*>(last->iov_base) + last->iov_len == slot) {
            last->iov_len += stored; // 2352-byte sectors side by side: one piece
        } else {
            iov_[std::size_t(pieces++)] = {slot, stored};
        }
    }
    const std::size_t bytes = std::size_t(n) * std::size_t(extent.sectorSize);
    // One short read fails the whole run, as the sectors it did fill are not told apart.
    if (file.ReadAt(at, iov_.data(), pieces) != std::int64_t(bytes))
        return 0;
    for (int i = 0; !raw && i < n; ++i) {
        std::uint8_t* slot = slots[first + i];
        if (extent.sectorSize == kMode2SectorSize) {
            WriteRawHeader(int(lsn + i), kMode2, slot);
        } else {
            WriteRawHeader(int(lsn + i), kMode1, slot);
            // Clears the last 2352 - 16 - 2048 = 288 bytes, which the file does not store and
            // which would otherwise keep the buffer's old contents.
            std::memset(slot + kSyncSize + kHeaderSize + kUserDataSize, 0,
                        kSectorSize - kSyncSize - kHeaderSize - kUserDataSize);
        }
    }
    return n;
}

// May cross several extents and runs. On failure the slots already filled stay written, so the
// caller must discard the whole buffer.
bool CImageReader::Read(std::int64_t lsn, const Slots& slots) {
    for (int i = 0; i < slots.Total();) {
        bool gap = false;
        const Extent* extent = Find(lsn + i, &gap);
        int done = 0;
        if (extent) {
            done = ReadRun(*extent, lsn + i, slots, i);
        } else if (gap) {
            std::memset(slots[i], 0, kSectorSize);
            done = 1;
        }
        if (done <= 0)
            return false;
        i += done;
    }
    return true;
}

bool CImageReader::ReadRaw(int lsn, int count, std::uint8_t* out) {
    return Read(lsn, {out, count, nullptr});
}

bool CImageReader::Sector(std::int64_t lsn) {
    // A read that ends inside a sector is mostly followed by one that
    // begins there.
    if (sectorLsn_ == lsn)
        return true;
    // Forgotten before the read, so that a failure cannot leave half-written bytes passing for the
    // old sector.
    sectorLsn_ = -1;
    if (!Read(lsn, {nullptr, 0, sector_.data()}))
        return false;
    sectorLsn_ = lsn;
    return true;
}

// Gives -1 unless the sector is stored as 2352 plain bytes. For an extent at address 150 and
// offset 0, sector 160 lies at byte 23520.
std::int64_t CImageReader::FileOffsetOf(int lsn) const {
    bool gap = false;
    const Extent* extent = lsn < 0 ? nullptr : Find(lsn, &gap);
    if (!extent || extent->file < 0 || extent->sectorSize != kSectorSize)
        return -1;
    return extent->offset + (lsn - extent->lsn) * std::int64_t(kSectorSize);
}

bool CImageReader::ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) {
    if (lsn < 0 || within >= kSectorSize)
        return false;
    bool gap = false;
    const Extent* extent = Find(lsn, &gap);
    if (!extent)
        return false;
    // One past the last sector touched, rounded up: 1000 bytes from byte 2000 give (3000 + 2351) /
    // 2352 = 2 sectors.
    const std::int64_t endLsn =
        lsn + std::int64_t((within + count + kSectorSize - 1) / kSectorSize);
    if (extent->file >= 0 && extent->sectorSize == kSectorSize &&
        endLsn <= extent->lsn + extent->sectors) {
        // In one piece: the common case of a BIN, straight into the buffer.
        const std::int64_t at =
            extent->offset + (lsn - extent->lsn) * kSectorSize + std::int64_t(within);
        const iovec whole = {out, count};
        return files_[std::size_t(extent->file)]->ReadAt(at, &whole, 1) == std::int64_t(count);
    }
    std::int64_t at = lsn;
    if (within > 0) {
        if (!Sector(at))
            return false;
        // For 5000 bytes from byte 2000 this takes 352; the 4648 left are one whole sector and a
        // rest of 2296. A span that ends within this sector leaves nothing, and the Read below
        // then succeeds at once.
        const std::size_t piece = std::min(count, kSectorSize - within);
        std::memcpy(out, sector_.data() + within, piece);
        out += piece;
        count -= piece;
        ++at;
    }
    // The whole sectors, and the one the span ends inside (kept for the
    // read that begins there), in one read.
    const std::size_t whole = count / kSectorSize;
    const std::size_t rest = count % kSectorSize;
    // sector_ is about to be overwritten, so its old address must not survive a failed read.
    if (rest > 0)
        sectorLsn_ = -1;
    if (!Read(at, {out, int(whole), rest > 0 ? sector_.data() : nullptr}))
        return false;
    if (rest > 0) {
        sectorLsn_ = at + std::int64_t(whole);
        std::memcpy(out + whole * kSectorSize, sector_.data(), rest);
    }
    return true;
}

std::optional<platform::FileId> CImageReader::Identity() const {
    return files_.empty() ? std::nullopt : files_.front()->Identity();
}

// Files without a recorded checksum are passed over; the first that has a result decides and later
// ones are not checked.
ImageSumCheck CImageReader::CheckImageSum() {
    for (auto& file : files_)
        if (const ImageSumCheck check = file->CheckSum();
            check.result != ImageSumCheck::Result::kNone)
            return check;
    return {};
}

std::optional<platform::FileId> CImageReader::IdentityAt(int lsn) const {
    bool gap = false;
    const Extent* extent = Find(lsn, &gap);
    if (extent && extent->file >= 0)
        return files_[std::size_t(extent->file)]->Identity();
    // A track that opens with a gap no file stores: its first stored sector.
    for (const Extent& e : extents_)
        if (e.lsn >= lsn && e.file >= 0)
            return files_[std::size_t(e.file)]->Identity();
    return Identity();
}

} // namespace sevrin::disc::images
