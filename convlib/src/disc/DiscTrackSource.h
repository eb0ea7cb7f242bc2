#pragma once
// One track of a disc image or drive as a sector source: its raw 2352-byte
// sectors from the first to the last, no header.
//
// A sector that cannot be read is tried again a few times, with a wait
// between tries; when it still fails it is handed on as zeros (no sync, so
// the walk passes over it as over a damaged sector) and recorded.
#include <cstdint>
#include <set>
#include <vector>

#include "DiscReader.h"
#include "DiscSector.h"
#include "SectorSource.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc {

class CDiscTrackSource final : public CSectorSource {
public:
    // Reads track `track`, sectors firstLsn to lastLsn, through reader,
    // which must outlive the source.
    CDiscTrackSource(CDiscReader& reader, int track, int firstLsn, int lastLsn,
                     RetryPolicy retry = {});

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
    std::int64_t Size() override;
    bool HasRiffHeader() const override { return false; }
    std::optional<platform::FileId> Identity() const override {
        return reader_.IdentityAt(firstLsn_);
    }

    // The sectors handed on as zeros, in the order they were met.
    const std::vector<PassedSector>& PassedOver() const { return passed_; }
    // Sectors read whole (a sector read twice counts twice).
    std::int64_t SectorsRead() const { return sectorsRead_; }
    // True once sectors were asked for and none at all could be read: the
    // conversion has nothing of the track and must end as failed.
    bool NothingRead() const { return sectorsRead_ == 0 && !passed_.empty(); }

private:
    // Fills out with `count` sectors from index `first` of the track.
    void ReadSectors(int first, int count, std::uint8_t* out);
    void ReadOneSector(int index, std::uint8_t* out);

    CDiscReader& reader_;
    int track_;
    int firstLsn_;
    int sectorCount_;
    RetryPolicy retry_;
    std::vector<PassedSector> passed_;
    std::set<int> passedIndexes_;
    std::int64_t sectorsRead_ = 0;
    // The sector that a read starting or ending inside it was served from.
    std::vector<std::uint8_t> partial_;
    int partialIndex_ = -1;
};

} // namespace sevrin::disc
