#include "SectorCheck.h"

#include <algorithm>
#include <memory>
#include <set>

#include "DiscTrackSource.h"
#include "ReadTurns.h"
#include "SectorEdc.h"
#include "SideThread.h"

namespace sevrin::disc {

namespace {

// Two threads take turns to read the track, each checking the EDCs of what
// it read while the other reads: the bytes a thread checks are the ones it
// copied in, still in its own processor's cache (handing them to another
// processor to check measured slower than checking them after the read).
constexpr int kReaders = 2;
// About 512 KiB of whole sectors a turn: within a processor's cache, and
// few enough turns that passing them on costs little.
constexpr int kSectorsATurn = 222;
constexpr std::size_t kBufferBytes = std::size_t(kSectorsATurn) * kSectorSize;
constexpr std::size_t kCopyAlignment = 64;

// The EDCs one thread compared, and those that did not match in track
// order.
struct EdcTally {
    std::int64_t compared = 0;
    std::vector<SectorFault> wrong;
};

// What the readers share; each touches it only in its own turn.
struct TrackRead {
    TrackRead(CDiscReader& reader, CDiscTrackSource& source, const RetryPolicy& policy,
              const DiscTrack& track)
        : reader(reader), source(source), policy(policy), track(track) {}
    CDiscReader& reader;
    CDiscTrackSource& source;
    const RetryPolicy& policy;
    const DiscTrack& track;
    int readers = 1;
    std::int64_t sectors = 0;
    bool stopped = false;
    bool ended = false;
    CReadTurns turns;
};

void CheckEdcs(const std::uint8_t* sectors, int first, int count, int firstLsn, EdcTally& tally) {
    // A sector passed over is zeros: no sync, nothing compared.
    for (int i = 0; i < count; ++i) {
        switch (CheckForm2Edc(sectors + std::size_t(i) * kSectorSize)) {
        case Form2Edc::kWrong:
            tally.wrong.push_back({SectorFault::Kind::kWrongEdc, first + i, firstLsn + first + i});
            [[fallthrough]];
        case Form2Edc::kMatches:
            ++tally.compared;
            break;
        case Form2Edc::kNone:
        case Form2Edc::kNotForm2:
            break;
        }
    }
}

// Reader `reader` of read.readers: turns reader, reader + readers, ...
void ReadInTurns(TrackRead& read, int reader, EdcTally& tally) {
    // Every byte is read into before it is looked at; the room to spare
    // puts each read at the alignment of its place in the file.
    const std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[kBufferBytes + 2 * kCopyAlignment]);
    std::uint8_t* const buffer =
        room.get() +
        (kCopyAlignment - reinterpret_cast<std::uintptr_t>(room.get()) % kCopyAlignment);
    const int sectors = read.track.Sectors();
    for (std::uint32_t turn = std::uint32_t(reader);; turn += std::uint32_t(read.readers)) {
        read.turns.WaitFor(turn);
        const std::int64_t first = std::int64_t(turn) * kSectorsATurn;
        if (!read.ended && first < sectors && read.policy.stop && read.policy.stop()) {
            read.stopped = true;
            read.ended = true;
        }
        if (read.ended || first >= sectors) {
            read.ended = true;
            read.turns.Pass(turn);
            return;
        }
        const int count = int(std::min<std::int64_t>(kSectorsATurn, sectors - first));
        const std::int64_t want = std::int64_t(count) * std::int64_t(kSectorSize);
        const std::int64_t inFile = read.reader.FileOffsetOf(read.track.firstLsn + int(first));
        std::uint8_t* into = buffer + (inFile < 0 ? 0 : inFile % kCopyAlignment);
        if (read.source.ReadAt(first * std::int64_t(kSectorSize), into, std::size_t(want)) !=
            want) {
            read.ended = true;
            read.turns.Pass(turn);
            return;
        }
        read.sectors += count;
        read.turns.Pass(turn);
        CheckEdcs(into, int(first), count, read.track.firstLsn, tally);
    }
}

} // namespace

TrackCheck CheckTrack(CDiscReader& reader, const DiscTrack& track, const RetryPolicy& policy) {
    TrackCheck check;
    check.track = track.number;
    CDiscTrackSource source(reader, track.number, track.firstLsn, track.lastLsn, policy);
    source.JudgeHeaders();
    TrackRead read(reader, source, policy, track);
    std::vector<EdcTally> tallies(kReaders);
    {
        read.readers = kReaders;
        CSideThread other([&] { ReadInTurns(read, 1, tallies[1]); });
        // Without a second thread this one takes every turn.
        if (!other.Started())
            read.readers = 1;
        ReadInTurns(read, 0, tallies[0]);
    }
    check.sectors = read.sectors;
    check.stopped = read.stopped;
    for (EdcTally& tally : tallies) {
        check.edcsCompared += tally.compared;
        check.faults.insert(check.faults.end(), tally.wrong.begin(), tally.wrong.end());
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
    // The wrong EDCs first at a place, as each reader found them.
    std::stable_sort(check.faults.begin(), check.faults.end(),
                     [](const SectorFault& a, const SectorFault& b) {
                         return a.sectorInTrack < b.sectorInTrack;
                     });
    return check;
}

} // namespace sevrin::disc
