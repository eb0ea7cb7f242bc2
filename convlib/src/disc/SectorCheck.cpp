#include "SectorCheck.h"

#include <algorithm>

#include "DiscTrackSource.h"
#include "ReadBeside.h"
#include "SectorEdc.h"

namespace sevrin::disc {

namespace {

// About 256 KiB of whole sectors a read, as the conversions' reader: the
// bytes copied in are still in the processors' caches when the EDCs read
// them (a megabyte measured slower).
constexpr int kSectorsARead = 111;

} // namespace

TrackCheck CheckTrack(CDiscReader& reader, const DiscTrack& track, const RetryPolicy& policy) {
    TrackCheck check;
    check.track = track.number;
    CDiscTrackSource source(reader, track.number, track.firstLsn, track.lastLsn, policy);
    const int sectors = track.Sectors();
    int next = 0;
    // The next sectors are read while a second thread compares the EDCs of
    // those just read; it alone adds to wrongEdcs and compared.
    std::vector<SectorFault> wrongEdcs;
    std::int64_t compared = 0;
    auto read = [&](ReadBlock& block) {
        if (next >= sectors)
            return false;
        if (policy.stop && policy.stop()) {
            check.stopped = true;
            return false;
        }
        const int count = std::min(kSectorsARead, sectors - next);
        const std::int64_t want = std::int64_t(count) * std::int64_t(kSectorSize);
        if (source.ReadAt(std::int64_t(next) * std::int64_t(kSectorSize), block.bytes,
                          std::size_t(want)) != want)
            return false;
        check.sectors += count;
        block.size = std::size_t(want);
        block.at = next;
        next += count;
        return true;
    };
    auto compare = [&](const ReadBlock& block) {
        const int first = int(block.at);
        const int count = int(block.size / kSectorSize);
        // A sector passed over is zeros: no sync, nothing compared.
        for (int i = 0; i < count; ++i) {
            switch (CheckForm2Edc(block.bytes + std::size_t(i) * kSectorSize)) {
            case Form2Edc::kWrong:
                wrongEdcs.push_back(
                    {SectorFault::Kind::kWrongEdc, first + i, track.firstLsn + first + i});
                [[fallthrough]];
            case Form2Edc::kMatches:
                ++compared;
                break;
            case Form2Edc::kNone:
            case Form2Edc::kNotForm2:
                break;
            }
        }
    };
    ReadBeside(std::size_t(kSectorsARead) * kSectorSize, read, compare);
    check.faults = std::move(wrongEdcs);
    check.edcsCompared = compared;
    for (const PassedSector& passed : source.PassedOver())
        check.faults.push_back({SectorFault::Kind::kUnreadable, passed.sectorInTrack, passed.lsn});
    std::stable_sort(check.faults.begin(), check.faults.end(),
                     [](const SectorFault& a, const SectorFault& b) {
                         return a.sectorInTrack < b.sectorInTrack;
                     });
    return check;
}

} // namespace sevrin::disc
