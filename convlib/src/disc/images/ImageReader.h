#pragma once
// The raw 2352-byte sectors of a disc image, read from its data files as
// its table places them: 2352-byte sectors as they stand, 2336-byte ones
// with sync and header rebuilt from their address, 2448-byte ones without
// their subchannel, 2048-byte Mode 1 ones inside a Mode 1 header. Sectors
// that no file stores (pregaps and postgaps of a sheet) are zeros.
#include <sys/uio.h>

#include <memory>
#include <vector>

#include "DiscReader.h"
#include "DiscSector.h"
#include "images/ImageData.h"
#include "images/ImageTable.h"
#include "platform/Files.h"

namespace sevrin::disc::images {

class CImageReader final : public CDiscReader {
public:
    // files: the table's data files, opened, in its order.
    CImageReader(const ImageTable& table, std::vector<platform::File> files);
    // data: the bytes of the table's files, in its order.
    CImageReader(const ImageTable& table, std::vector<std::unique_ptr<CImageData>> data);

    bool ReadRaw(int lsn, int count, std::uint8_t* out) override;
    bool ReadBytes(int lsn, std::size_t within, std::size_t count, std::uint8_t* out) override;
    std::optional<platform::FileId> Identity() const override;
    std::optional<platform::FileId> IdentityAt(int lsn) const override;
    // The first of its files that records a checksum.
    std::int64_t FileOffsetOf(int lsn) const override;
    ImageSumCheck CheckImageSum() override;

private:
    // The extent holding lsn, or null past the disc's end; *gap set when
    // lsn falls between extents.
    const Extent* Find(std::int64_t lsn, bool* gap) const;
    // Where the sectors of one read go: count slots side by side in out,
    // then one more at tail when there is one.
    struct Slots {
        std::uint8_t* out;
        int count;
        std::uint8_t* tail;
        int Total() const { return count + (tail ? 1 : 0); }
        std::uint8_t* operator[](int i) const {
            return i < count ? out + std::size_t(i) * kSectorSize : tail;
        }
    };
    // The sectors from lsn on into their slots.
    bool Read(std::int64_t lsn, const Slots& slots);
    // Slots from first on, from lsn on inside one extent: how many, 0 on
    // failure.
    int ReadRun(const Extent& extent, std::int64_t lsn, const Slots& slots, int first);

    std::vector<Extent> extents_;
    std::vector<std::unique_ptr<CImageData>> files_;
    std::vector<iovec> iov_;
    std::vector<std::uint8_t> scrap_;
    // The last sector read whole for a span that began or ended inside it.
    bool Sector(std::int64_t lsn);
    std::vector<std::uint8_t> sector_;
    std::int64_t sectorLsn_ = -1;
};

} // namespace sevrin::disc::images
