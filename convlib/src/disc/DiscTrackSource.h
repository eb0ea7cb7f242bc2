#pragma once
// One track of a disc image or drive as a sector source: its raw 2352-byte
// sectors from the first to the last, no header.
//
// Unreadable sectors are rescued the way careful rescue tools do it, without
// the walk ever seeing a sector out of order. At the first sector that
// cannot be read, the source stops handing sectors on and surveys the rest
// of the track: that sector is tried once more, then the survey skips ahead
// with a growing step (1, 2, 4 ... up to a second of sectors) while the
// sectors it lands on fail, and reads on normally from the first one that
// reads. Then it goes back over what failed or was skipped: each skipped
// run is first trimmed from its end, then every sector still missing is
// tried in rounds, up to a bounded number of tries, while the disc's time
// bound lasts. Only then does it hand sectors on again, in order: a sector
// read in the survey is read once more (a track's rest would not fit in
// memory), one rescued by going back comes from memory, one that never
// read is handed on as zeros (no sync, so the walk passes over it as over
// a damaged sector) and recorded.
//
// In a track of which every sector is Form 2, each sector's header is
// judged before the walk sees it (SectorRepair.h): one the EDC proves is
// mended, one nothing proves is handed on as zeros and recorded as an
// unreadable one is.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "DiscReader.h"
#include "DiscSector.h"
#include "SectorRepair.h"
#include "SectorSource.h"
#include "sevrin/DiscTypes.h"

namespace sevrin::disc {

class CDiscTrackSource final : public CSectorSource {
public:
    // Reads track `track`, sectors firstLsn to lastLsn, through reader,
    // which must outlive the source (and so must the policy's budget).
    CDiscTrackSource(CDiscReader& reader, int track, int firstLsn, int lastLsn,
                     RetryPolicy retry = {});

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
    std::int64_t Size() override;
    bool HasRiffHeader() const override { return false; }
    std::optional<platform::FileId> Identity() const override {
        return reader_.IdentityAt(firstLsn_);
    }
    KeptRule Rule() const override { return rule_; }
    std::int64_t FileOffsetOf(std::int64_t offset) const override;
    // A segment item's sectors are kept by the segment item's rule.
    void SetRule(KeptRule rule) { rule_ = rule; }
    // Every sector of the track is Form 2 (an MPEG track or segment item):
    // headers that say otherwise are judged and mended.
    void JudgeHeaders();

    // A sector whose header was found at fault, mended or not (one not
    // mended is also among the passed-over ones).
    struct HeaderRepair {
        int sectorInTrack = 0;
        int lsn = 0;
        HeaderVerdict verdict;
    };
    // In the order they were met.
    const std::vector<HeaderRepair>& HeaderRepairs() const { return repairs_; }

    // The sectors handed on as zeros, in track order.
    const std::vector<PassedSector>& PassedOver() const { return passed_; }
    // Sectors handed on with their bytes (a sector handed on twice counts
    // twice).
    std::int64_t SectorsRead() const { return sectorsRead_; }
    // True once sectors were asked for and none at all could be read: the
    // conversion has nothing of the track and must end as failed.
    bool NothingRead() const { return sectorsRead_ == 0 && !passed_.empty(); }

private:
    enum class State : std::uint8_t {
        kUnknown, // not surveyed (before the first failure, or after a stop)
        kGood,    // read in the survey
        kSkipped, // passed by the skip ahead, not tried yet
        kFailed,  // tried, never read
        kRescued, // read by going back
    };

    // Fills out with `count` sectors from index `first` of the track.
    void ReadSectors(int first, int count, std::uint8_t* out);
    void HandOn(int index, std::uint8_t* out);
    void PassOver(int index, std::uint8_t* out);
    // The survey and the going back, from the first sector that failed.
    void Rescue(int first);
    void Survey(int first);
    void Trim();
    void GoBack();
    // One read of one sector; a failed read's time is spent, as is a try
    // again's whatever its result.
    bool TryOnce(int index, std::uint8_t* out, bool again);
    // A try again after the wait, while time is left; false when it failed
    // or none was made.
    bool TryAgain(int index, std::uint8_t* out);
    void Keep(int index, const std::uint8_t* sector);
    // Judges the headers of the sectors that bytes [offset, offset + count)
    // of the track, at out, hold or cut.
    void JudgeSpan(std::int64_t offset, std::uint8_t* out, std::int64_t count);
    // Judges a whole sector, once; later hand-ons get the same verdict.
    void JudgeSector(int index, std::uint8_t* sector);
    // The whole of a sector that a span cuts, for its judgement; false when
    // it cannot be had.
    bool WholeSector(int index, std::uint8_t* out);
    bool TimeLeft() const;
    bool Stopped() const;
    std::chrono::milliseconds Now() const;

    CDiscReader& reader_;
    int track_;
    int firstLsn_;
    int sectorCount_;
    RetryPolicy retry_;
    RecoveryBudget ownBudget_;
    RecoveryBudget* budget_;
    bool rescueDone_ = false;
    std::vector<State> states_;
    std::vector<std::uint8_t> tries_;
    // Sectors rescued by going back, up to a bound; beyond it they are read
    // once more when handed on.
    std::map<int, std::vector<std::uint8_t>> kept_;
    std::vector<PassedSector> passed_;
    std::set<int> passedIndexes_;
    std::int64_t sectorsRead_ = 0;
    KeptRule rule_ = KeptRule::kTrack;
    enum class Judged : std::uint8_t { kNot, kSound, kRepaired, kUntrusted };
    std::vector<Judged> judged_; // empty unless headers are judged
    std::vector<HeaderRepair> repairs_;
    // The mended sync, header and subheaders of repaired sectors, for a
    // sector handed on again.
    std::map<int, std::vector<std::uint8_t>> mended_;
    // The sector that a read starting or ending inside it was served from.
    std::vector<std::uint8_t> partial_;
    int partialIndex_ = -1;
};

} // namespace sevrin::disc
