#include "SectorCheck.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "DiscTrackSource.h"
#include "ReadLock.h"
#include "SectorEdc.h"
#include "SideThread.h"

namespace sevrin::disc {

namespace {

// Two threads read the track, a piece at a time and in order, each
// checking the EDCs of what it read while the other reads: the bytes a
// thread checks are the ones it copied in, still in its own processor's
// cache (handing them to another processor to check measured slower than
// checking them after the read). Whichever is free reads the next piece,
// so one kept from running by a busy machine holds nobody up.
constexpr int kReaders = 2;
// About 512 KiB of whole sectors a piece: within a processor's cache, and
// few enough pieces that handing the read on costs little.
constexpr int kSectorsAPiece = 222;
constexpr std::size_t kBufferBytes = std::size_t(kSectorsAPiece) * kSectorSize;
constexpr std::size_t kCopyAlignment = 64;

// The EDCs one thread compared, and those that did not match in track
// order.
struct EdcTally {
    std::int64_t compared = 0;
    std::vector<SectorFault> wrong;
};

// What the readers share; each touches it only while it holds the lock.
struct TrackRead {
    TrackRead(CDiscReader& reader, CDiscTrackSource& source, const RetryPolicy& policy,
              const DiscTrack& track)
        : reader(reader), source(source), policy(policy), track(track) {}
    CDiscReader& reader;
    CDiscTrackSource& source;
    const RetryPolicy& policy;
    const DiscTrack& track;
    // The next piece's first sector.
    int next = 0;
    std::int64_t sectors = 0;
    bool stopped = false;
    bool ended = false;
    CReadLock lock;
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

// Reads the next piece and checks it, until the track or the check ends.
void ReadPieces(TrackRead& read, EdcTally& tally) {
    // Every byte is read into before it is looked at; the room to spare
    // puts each read at the alignment of its place in the file.
    const std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[kBufferBytes + 2 * kCopyAlignment]);
    std::uint8_t* const buffer =
        room.get() +
        (kCopyAlignment - reinterpret_cast<std::uintptr_t>(room.get()) % kCopyAlignment);
    const int sectors = read.track.Sectors();
    for (;;) {
        read.lock.Lock();
        const int first = read.next;
        if (!read.ended && first < sectors && read.policy.stop && read.policy.stop()) {
            read.stopped = true;
            read.ended = true;
        }
        if (read.ended || first >= sectors) {
            read.ended = true;
            read.lock.Unlock();
            return;
        }
        const int count = std::min(kSectorsAPiece, sectors - first);
        const std::int64_t want = std::int64_t(count) * std::int64_t(kSectorSize);
        const std::int64_t inFile = read.reader.FileOffsetOf(read.track.firstLsn + first);
        std::uint8_t* into = buffer + (inFile < 0 ? 0 : inFile % kCopyAlignment);
        if (read.source.ReadAt(std::int64_t(first) * std::int64_t(kSectorSize), into,
                               std::size_t(want)) != want) {
            read.ended = true;
            read.lock.Unlock();
            return;
        }
        read.next = first + count;
        read.sectors += count;
        read.lock.Unlock();
        CheckEdcs(into, first, count, read.track.firstLsn, tally);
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
        // A second thread only where it can run beside this one.
        std::optional<CSideThread> other;
        if (CSideThread::OtherProcessorAllowed())
            other.emplace([&] { ReadPieces(read, tallies[1]); });
        ReadPieces(read, tallies[0]);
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
