#include "SectorCheck.h"

#include <algorithm>
#include <set>

#include "DiscTrackSource.h"
#include "SectorEdc.h"

namespace sevrin::disc {

namespace {

// About 256 KiB of whole sectors a read, as the conversions' reader: the
// bytes copied in are still in the processor's cache when the EDCs read
// them (a megabyte measured slower).
constexpr int kSectorsARead = 111;

} // namespace

TrackCheck CheckTrack(CDiscReader& reader, const DiscTrack& track, const RetryPolicy& policy) {
    TrackCheck check;
    check.track = track.number;
    CDiscTrackSource source(reader, track.number, track.firstLsn, track.lastLsn, policy);
    source.JudgeHeaders();
    std::vector<std::uint8_t> buffer(std::size_t(kSectorsARead) * kSectorSize);
    const int sectors = track.Sectors();
    for (int first = 0; first < sectors; first += kSectorsARead) {
        if (policy.stop && policy.stop()) {
            check.stopped = true;
            break;
        }
        const int count = std::min(kSectorsARead, sectors - first);
        const std::int64_t want = std::int64_t(count) * std::int64_t(kSectorSize);
        if (source.ReadAt(std::int64_t(first) * std::int64_t(kSectorSize), buffer.data(),
                          std::size_t(want)) != want)
            break;
        check.sectors += count;
        // A sector passed over is zeros: no sync, nothing compared.
        for (int i = 0; i < count; ++i) {
            switch (CheckForm2Edc(buffer.data() + std::size_t(i) * kSectorSize)) {
            case Form2Edc::kWrong:
                check.faults.push_back(
                    {SectorFault::Kind::kWrongEdc, first + i, track.firstLsn + first + i});
                [[fallthrough]];
            case Form2Edc::kMatches:
                ++check.edcsCompared;
                break;
            case Form2Edc::kNone:
            case Form2Edc::kNotForm2:
                break;
            }
        }
    }
    // A header that nothing proves is passed over as an unreadable sector
    // is, and named for what it is.
    std::set<int> untrusted;
    for (const CDiscTrackSource::HeaderRepair& repair : source.HeaderRepairs()) {
        const auto kind = repair.verdict.fault == HeaderFault::kCopiesDisagree
                              ? SectorFault::Kind::kCopiesDisagree
                              : SectorFault::Kind::kNotForm2;
        check.faults.push_back({kind, repair.sectorInTrack, repair.lsn, repair.verdict.repaired});
        if (!repair.verdict.repaired)
            untrusted.insert(repair.sectorInTrack);
    }
    for (const PassedSector& passed : source.PassedOver())
        if (!untrusted.count(passed.sectorInTrack))
            check.faults.push_back(
                {SectorFault::Kind::kUnreadable, passed.sectorInTrack, passed.lsn});
    std::stable_sort(check.faults.begin(), check.faults.end(),
                     [](const SectorFault& a, const SectorFault& b) {
                         return a.sectorInTrack < b.sectorInTrack;
                     });
    return check;
}

} // namespace sevrin::disc
