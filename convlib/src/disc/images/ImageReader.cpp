#include "images/ImageReader.h"

#include <fcntl.h>
#include <sys/uio.h>

#include <cerrno>

#include <algorithm>
#include <cstring>

#include "DiscSector.h"

namespace sevrin::disc::images {

namespace {

// Sectors of another size than 2352 are read this many at a time, two
// pieces each at most (IOV_MAX is 1024).
constexpr int kRunSectors = 256;
constexpr std::size_t kSubchannelBytes = kSubchannelSector - kRawSector;
constexpr std::uint8_t kMode1 = 1;

// One read of a file's bytes into pieces; what was read, -1 on failure.
std::int64_t ReadPieces(platform::File& file, std::int64_t offset, const iovec* pieces, int count) {
    for (;;) {
        const ssize_t got = ::preadv(file.Descriptor(), pieces, count, offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

CImageReader::CImageReader(const ImageTable& table, std::vector<platform::File> files)
    : extents_(ExtentsOf(table)), files_(std::move(files)), iov_(2 * kRunSectors),
      scrap_(kSubchannelBytes), sector_(kRawSectorSize) {
    for (auto& file : files_)
        if (file.IsOpen())
            (void)::posix_fadvise(file.Descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

const Extent* CImageReader::Find(std::int64_t lsn, bool* gap) const {
    *gap = false;
    auto after = std::upper_bound(extents_.begin(), extents_.end(), lsn,
                                  [](std::int64_t at, const Extent& e) { return at < e.lsn; });
    if (after == extents_.begin()) {
        *gap = true;
        return nullptr;
    }
    const Extent& extent = *(after - 1);
    if (lsn < extent.lsn + extent.sectors)
        return &extent;
    if (after == extents_.end())
        return nullptr;
    *gap = true;
    return nullptr;
}

int CImageReader::ReadRun(const Extent& extent, std::int64_t lsn, int count, std::uint8_t* out) {
    const int n = int(std::min<std::int64_t>(count, extent.lsn + extent.sectors - lsn));
    if (extent.file < 0) {
        std::memset(out, 0, std::size_t(n) * kRawSectorSize);
        return n;
    }
    platform::File& file = files_[std::size_t(extent.file)];
    const std::int64_t at = extent.offset + (lsn - extent.lsn) * extent.sectorSize;
    switch (extent.sectorSize) {
    case kRawSector: {
        const std::size_t bytes = std::size_t(n) * kRawSectorSize;
        return file.ReadAt(at, out, bytes) == std::int64_t(bytes) ? n : 0;
    }
    case kMode2Sector:
    case kSubchannelSector:
    case kUserDataSector: {
        // Each sector's bytes go straight to their place in its 2352-byte
        // slot (a subchannel to a shared scrap), one read for the run; the
        // sync and header a 2336 or 2048-byte sector lacks are written
        // after.
        const int m = std::min(n, kRunSectors);
        const bool sub = extent.sectorSize == kSubchannelSector;
        const std::size_t from = sub ? 0 : kSyncSize + kHeaderSize;
        const std::size_t stored = sub ? kRawSectorSize : std::size_t(extent.sectorSize);
        int pieces = 0;
        for (int i = 0; i < m; ++i) {
            iov_[std::size_t(pieces++)] = {out + std::size_t(i) * kRawSectorSize + from, stored};
            if (sub)
                iov_[std::size_t(pieces++)] = {scrap_.data(), scrap_.size()};
        }
        const std::size_t bytes = std::size_t(m) * std::size_t(extent.sectorSize);
        if (ReadPieces(file, at, iov_.data(), pieces) != std::int64_t(bytes))
            return 0;
        for (int i = 0; !sub && i < m; ++i) {
            std::uint8_t* slot = out + std::size_t(i) * kRawSectorSize;
            if (extent.sectorSize == kMode2Sector) {
                WriteRawHeader(int(lsn + i), kMode2, slot);
            } else {
                WriteRawHeader(int(lsn + i), kMode1, slot);
                std::memset(slot + kSyncSize + kHeaderSize + kUserDataSector, 0,
                            kRawSectorSize - kSyncSize - kHeaderSize - kUserDataSector);
            }
        }
        return m;
    }
    default:
        return 0;
    }
}

bool CImageReader::ReadRaw(int lsn, int count, std::uint8_t* out) {
    std::int64_t at = lsn;
    int left = count;
    while (left > 0) {
        bool gap = false;
        const Extent* extent = Find(at, &gap);
        int done = 0;
        if (extent) {
            done = ReadRun(*extent, at, left, out);
        } else if (gap) {
            std::memset(out, 0, kRawSectorSize);
            done = 1;
        }
        if (done <= 0)
            return false;
        at += done;
        left -= done;
        out += std::size_t(done) * kRawSectorSize;
    }
    return true;
}

bool CImageReader::Sector(std::int64_t lsn) {
    // A read that ends inside a sector is mostly followed by one that
    // begins there.
    if (sectorLsn_ == lsn)
        return true;
    sectorLsn_ = -1;
    if (!ReadRaw(int(lsn), 1, sector_.data()))
        return false;
    sectorLsn_ = lsn;
    return true;
}

bool CImageReader::ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) {
    if (lsn < 0 || within >= kRawSectorSize)
        return false;
    bool gap = false;
    const Extent* extent = Find(lsn, &gap);
    if (!extent)
        return false;
    const std::int64_t endLsn =
        lsn + std::int64_t((within + count + kRawSectorSize - 1) / kRawSectorSize);
    if (extent->file >= 0 && extent->sectorSize == kRawSector &&
        endLsn <= extent->lsn + extent->sectors) {
        // In one piece: the common case of a BIN, straight into the buffer.
        const std::int64_t at =
            extent->offset + (lsn - extent->lsn) * kRawSector + std::int64_t(within);
        return files_[std::size_t(extent->file)].ReadAt(at, out, count) == std::int64_t(count);
    }
    std::int64_t at = lsn;
    if (within > 0) {
        if (!Sector(at))
            return false;
        const std::size_t piece = std::min(count, kRawSectorSize - within);
        std::memcpy(out, sector_.data() + within, piece);
        out += piece;
        count -= piece;
        ++at;
    }
    const std::size_t whole = count / kRawSectorSize;
    if (whole > 0) {
        if (!ReadRaw(int(at), int(whole), out))
            return false;
        out += whole * kRawSectorSize;
        count -= whole * kRawSectorSize;
        at += std::int64_t(whole);
    }
    if (count > 0) {
        if (!Sector(at))
            return false;
        std::memcpy(out, sector_.data(), count);
    }
    return true;
}

std::optional<platform::FileId> CImageReader::Identity() const {
    return files_.empty() ? std::nullopt : files_.front().Identity();
}

std::optional<platform::FileId> CImageReader::IdentityAt(int lsn) const {
    bool gap = false;
    const Extent* extent = Find(lsn, &gap);
    if (extent && extent->file >= 0)
        return files_[std::size_t(extent->file)].Identity();
    // A track that opens with a gap no file stores: its first stored sector.
    for (const Extent& e : extents_)
        if (e.lsn >= lsn && e.file >= 0)
            return files_[std::size_t(e.file)].Identity();
    return Identity();
}

} // namespace sevrin::disc::images
