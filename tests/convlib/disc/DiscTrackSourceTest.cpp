// The track source over a low-level read that fails on chosen sectors, as
// a scratched disc in a drive does: retries, waits, passed-over sectors.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "DatWriter.h"
#include "DiscTrackSource.h"
#include "FileStream.h"
#include "SectorCheck.h"
#include "SideThread.h"

using namespace sevrin::disc;
using datfix::Bytes;

namespace {

constexpr int kFirstLsn = 450;
constexpr int kSectors = 40;

// Sectors kFirstLsn.. of a made-up track in a drive; failures[lsn] reads
// of that sector fail before one succeeds (-1: all fail). A failed read
// takes failCost of the fake clock, as a drive's own retries do.
class FailingReader : public CDiscReader {
public:
    explicit FailingReader(int sectors = kSectors) {
        for (int i = 0; i < sectors; ++i) {
            datfix::SectorParts parts;
            parts.data.assign(datfix::kDataFieldSize, std::uint8_t(i + 1));
            const Bytes sector = datfix::MakeSector(parts, kFirstLsn + i);
            disc.insert(disc.end(), sector.begin(), sector.end());
        }
    }
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        ++calls;
        if (fileStart >= 0 &&
            (reinterpret_cast<std::uintptr_t>(out) - std::uintptr_t(FileOffsetOf(lsn))) % 64 != 0)
            ++misalignedReads;
        if (count == 1)
            singles.push_back(lsn);
        for (int i = 0; i < count; ++i) {
            auto failing = failures.find(lsn + i);
            if (failing != failures.end() && failing->second != 0) {
                if (failing->second > 0)
                    --failing->second;
                if (count == 1) {
                    ++failedTries[lsn];
                    badReads.push_back(lsn);
                }
                now += failCost;
                // A failed read may leave anything in the buffer.
                std::fill(out, out + std::size_t(count) * sevrin::kSectorSize, 0xEE);
                return false;
            }
        }
        const auto from = disc.begin() + std::ptrdiff_t(lsn - kFirstLsn) * 2352;
        std::copy(from, from + std::ptrdiff_t(count) * 2352, out);
        return true;
    }
    bool Spins() const override { return spins; }
    // The track as if it lay in a file from byte fileStart on (-1: none).
    std::int64_t FileOffsetOf(int lsn) const override {
        return fileStart < 0 ? -1 : fileStart + std::int64_t(lsn - kFirstLsn) * 2352;
    }
    std::int64_t fileStart = -1;
    // Reads into a place of another alignment than their bytes' in the file.
    int misalignedReads = 0;
    Bytes disc;
    std::map<int, int> failures;
    int calls = 0;
    bool spins = true;
    // Every read of one sector, in order, and the failed ones by sector.
    std::vector<int> singles;
    std::map<int, int> failedTries;
    std::vector<int> badReads;
    std::chrono::milliseconds now{0};
    std::chrono::milliseconds failCost{0};
};

// Waits recorded, on the reader's fake clock.
struct Waits {
    std::vector<std::chrono::milliseconds> waits;
    FailingReader* clockOf = nullptr;
    // The disc's time spent when each wait began.
    RecoveryBudget* budget = nullptr;
    std::vector<std::chrono::milliseconds> spentAtWaits;
    RetryPolicy Policy(int attempts) {
        RetryPolicy policy;
        policy.attempts = attempts;
        policy.wait = std::chrono::milliseconds(40);
        policy.sleep = [this](std::chrono::milliseconds wait) {
            waits.push_back(wait);
            if (budget)
                spentAtWaits.push_back(budget->spent);
            if (clockOf)
                clockOf->now += wait;
        };
        if (clockOf)
            policy.clock = [reader = clockOf] { return reader->now; };
        return policy;
    }
};

Bytes ReadAll(CDiscTrackSource& source, std::size_t chunk) {
    Bytes out;
    Bytes buffer(chunk);
    std::int64_t offset = 0;
    for (;;) {
        const std::int64_t got = source.ReadAt(offset, buffer.data(), buffer.size());
        EXPECT_GE(got, 0);
        if (got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        offset += got;
    }
    return out;
}

template <typename Lsns> Bytes Zeroed(Bytes bytes, const Lsns& lsns) {
    for (int lsn : lsns)
        std::fill_n(bytes.begin() + std::ptrdiff_t(lsn - kFirstLsn) * 2352, 2352, 0);
    return bytes;
}
Bytes Zeroed(Bytes bytes, std::initializer_list<int> lsns) {
    return Zeroed<std::initializer_list<int>>(std::move(bytes), lsns);
}

// count sectors that never read, from `first` on, one every `step`.
std::vector<int> FailScattered(FailingReader& reader, int count, int first, int step) {
    std::vector<int> bad;
    for (int i = 0; i < count; ++i)
        bad.push_back(first + step * i);
    for (int lsn : bad)
        reader.failures[lsn] = -1;
    return bad;
}

std::vector<int> LsnsOf(const std::vector<PassedSector>& passed) {
    std::vector<int> lsns;
    for (const PassedSector& sector : passed)
        lsns.push_back(sector.lsn);
    return lsns;
}

} // namespace

TEST(DiscTrackSource, HandsOnTheTrackBytesForEveryReadShape) {
    FailingReader reader;
    Waits waits;
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kSectors - 1, waits.Policy(3));
    EXPECT_FALSE(source.HasRiffHeader());
    EXPECT_EQ(std::int64_t(kSectors) * 2352, source.Size());
    // Chunks smaller than a sector, unaligned, and larger than a batch.
    for (std::size_t chunk :
         {std::size_t(1000), std::size_t(2352), std::size_t(5000), std::size_t(262144)})
        EXPECT_EQ(reader.disc, ReadAll(source, chunk)) << "chunk " << chunk;
    std::uint8_t byte = 0;
    EXPECT_EQ(0, source.ReadAt(source.Size(), &byte, 1));
    EXPECT_EQ(-1, source.ReadAt(-1, &byte, 1));
    EXPECT_EQ(1, source.ReadAt(source.Size() - 1, &byte, 10));
    EXPECT_EQ(reader.disc.back(), byte);
    EXPECT_TRUE(source.PassedOver().empty());
    EXPECT_FALSE(source.NothingRead());
    EXPECT_TRUE(waits.waits.empty());
}

struct FailureCase {
    const char* name;
    std::map<int, int> failures;
    int attempts;
    std::vector<int> passedLsns; // expected passed over, in order
    std::size_t waits;           // expected waits
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscTrackFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DiscTrackFailures, RetriesThenPassesOverAndCounts) {
    const FailureCase& c = GetParam();
    FailingReader reader;
    reader.failures = c.failures;
    Waits waits;
    CDiscTrackSource source(reader, 3, kFirstLsn, kFirstLsn + kSectors - 1,
                            waits.Policy(c.attempts));
    Bytes expected = reader.disc;
    for (int lsn : c.passedLsns)
        expected = Zeroed(expected, {lsn});
    // Odd chunks: a passed-over sector may be served twice, and counts once.
    EXPECT_EQ(expected, ReadAll(source, 3000));
    std::vector<PassedSector> passed;
    for (int lsn : c.passedLsns)
        passed.push_back({3, lsn, lsn - kFirstLsn});
    EXPECT_EQ(passed, source.PassedOver());
    EXPECT_EQ(c.waits, waits.waits.size());
    for (auto wait : waits.waits)
        EXPECT_EQ(std::chrono::milliseconds(40), wait);
    EXPECT_FALSE(source.NothingRead());
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscTrackFailures,
                         ::testing::Values(
                             // Fails twice, read at the third try: nothing passed over.
                             FailureCase{"transient", {{kFirstLsn + 5, 3}}, 4, {}, 2},
                             // Never readable: every try, a wait before each but the first.
                             FailureCase{"permanent", {{kFirstLsn + 7, -1}}, 4, {kFirstLsn + 7}, 3},
                             FailureCase{
                                 "one try only", {{kFirstLsn + 7, -1}}, 1, {kFirstLsn + 7}, 0},
                             FailureCase{"first and last",
                                         {{kFirstLsn, -1}, {kFirstLsn + kSectors - 1, -1}},
                                         2,
                                         {kFirstLsn, kFirstLsn + kSectors - 1},
                                         2},
                             FailureCase{"neighbours",
                                         {{kFirstLsn + 31, -1}, {kFirstLsn + 32, -1}},
                                         3,
                                         {kFirstLsn + 31, kFirstLsn + 32},
                                         4}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A sector that read in the survey may fail when it is handed on (a drive
// warming up, a scratch read at an angle): it gets the tries the count
// allows, with a wait before each try again on a drive and none on an
// image file. A passed-over sector is reported once, however often the
// caller reads it.
TEST(DiscTrackSource, ASectorFailingOnlyWhenHandedOnGetsItsTriesAndIsReportedOnce) {
    struct Case {
        const char* name;
        bool spins;
        int attempts;
        std::size_t waits;
    };
    const int rescueLsn = kFirstLsn + 3, laterLsn = kFirstLsn + 20;
    for (const Case& c : {Case{"drive", true, 3, 2}, Case{"image file", false, 3, 0},
                          Case{"drive, one try", true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        FailingReader reader;
        reader.spins = c.spins;
        reader.failures[rescueLsn] = -1;
        Waits waits;
        CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kSectors - 1,
                                waits.Policy(c.attempts));
        // The failure at sector 3 surveys the whole track: sector 20 reads.
        Bytes head(std::size_t(10) * 2352);
        ASSERT_EQ(std::int64_t(head.size()), source.ReadAt(0, head.data(), head.size()));
        ASSERT_EQ(0, reader.failedTries[laterLsn]);
        reader.failures[laterLsn] = -1;
        reader.failedTries.clear();
        waits.waits.clear();
        Bytes rest(std::size_t(kSectors - 10) * 2352);
        ASSERT_EQ(std::int64_t(rest.size()),
                  source.ReadAt(std::int64_t(head.size()), rest.data(), rest.size()));
        EXPECT_EQ(c.attempts, reader.failedTries[laterLsn]);
        EXPECT_EQ(c.waits, waits.waits.size());
        EXPECT_TRUE(std::all_of(rest.begin() + 10 * 2352, rest.begin() + 11 * 2352,
                                [](std::uint8_t byte) { return byte == 0; }));
        // Both passed-over sectors read again, whole and in part.
        Bytes again(2352);
        for (int lsn : {rescueLsn, laterLsn, rescueLsn})
            for (std::size_t size : {std::size_t(2352), std::size_t(100)})
                EXPECT_EQ(std::int64_t(size),
                          source.ReadAt(std::int64_t(lsn - kFirstLsn) * 2352, again.data(), size));
        EXPECT_EQ((std::vector<int>{rescueLsn, laterLsn}), LsnsOf(source.PassedOver()));
    }
}

TEST(DiscTrackSource, NothingReadWhenEverySectorFails) {
    FailingReader reader;
    for (int i = 0; i < kSectors; ++i)
        reader.failures[kFirstLsn + i] = -1;
    Waits waits;
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kSectors - 1, waits.Policy(2));
    EXPECT_FALSE(source.NothingRead()); // nothing asked for yet
    const Bytes all = ReadAll(source, 262144);
    EXPECT_EQ(Bytes(std::size_t(kSectors) * 2352, 0), all);
    EXPECT_TRUE(source.NothingRead());
    EXPECT_EQ(std::size_t(kSectors), source.PassedOver().size());
    EXPECT_EQ(std::size_t(kSectors), waits.waits.size());
}

TEST(DiscTrackSource, WaitsForRealWithoutAnInjectedSleep) {
    FailingReader reader;
    reader.failures[kFirstLsn] = 1;
    RetryPolicy policy;
    policy.attempts = 2;
    policy.wait = std::chrono::milliseconds(1);
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn, policy);
    Bytes sector(2352);
    EXPECT_EQ(2352, source.ReadAt(0, sector.data(), sector.size()));
    EXPECT_TRUE(source.PassedOver().empty());
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), reader.disc.begin()));
}

namespace {

constexpr std::chrono::milliseconds kFailCost{200};

// Sectors first..last of the made-up track.
std::vector<int> Range(int first, int last) {
    std::vector<int> lsns;
    for (int lsn = first; lsn <= last; ++lsn)
        lsns.push_back(lsn);
    return lsns;
}

} // namespace

// A scratch of 5,000 sectors: the survey skips ahead over it with a
// growing step and reads the rest of the track, the going back spends no
// more than the time bound, and every sector reaches the walk in order.
TEST(DiscTrackRecovery, ALongBadAreaIsSkippedAheadWithinTheTimeBound) {
    constexpr int kTrack = 8000;
    const int areaFirst = kFirstLsn + 1000, areaLast = kFirstLsn + 5999;
    FailingReader reader(kTrack);
    reader.failCost = kFailCost;
    for (int lsn : Range(areaFirst, areaLast))
        reader.failures[lsn] = -1;
    Waits waits;
    waits.clockOf = &reader;
    RetryPolicy policy = waits.Policy(4);
    policy.timeBound = std::chrono::seconds(60);
    RecoveryBudget budget;
    policy.budget = &budget;
    waits.budget = &budget;
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kTrack - 1, policy);

    EXPECT_EQ(Zeroed(reader.disc, Range(areaFirst, areaLast)), ReadAll(source, 262144));
    std::vector<PassedSector> passed;
    for (int lsn : Range(areaFirst, areaLast))
        passed.push_back({2, lsn, lsn - kFirstLsn});
    EXPECT_EQ(passed, source.PassedOver());
    EXPECT_FALSE(source.NothingRead());

    // The first bad sector twice, then landings 1, 2, 4 ... 64 sectors on,
    // then a second's worth at a time, up to the first that reads.
    const auto firstFailure = std::find(reader.singles.begin(), reader.singles.end(), areaFirst);
    ASSERT_NE(reader.singles.end(), firstFailure);
    std::vector<int> expected = {areaFirst, areaFirst};
    for (int step = 1, at = areaFirst; at <= areaLast; step = std::min(step * 2, 75)) {
        at += step;
        expected.push_back(at);
    }
    ASSERT_LT(std::size_t(expected.size()), std::size_t(reader.singles.end() - firstFailure));
    EXPECT_EQ(expected,
              std::vector<int>(firstFailure, firstFailure + std::ptrdiff_t(expected.size())));

    // The bound stops the going back: it may end one try and its wait
    // beyond it, never more.
    EXPECT_GE(reader.now, policy.timeBound);
    EXPECT_LE(reader.now, policy.timeBound + kFailCost + policy.wait);
    EXPECT_EQ(reader.now, budget.spent);
    for (auto spent : waits.spentAtWaits)
        EXPECT_LT(spent, policy.timeBound);
    // Far fewer reads than sectors: no sector of the area was tried more
    // than the policy's tries.
    int tries = 0;
    for (const auto& [lsn, count] : reader.failedTries) {
        EXPECT_LE(count, 4) << lsn;
        tries += count;
    }
    EXPECT_LT(tries, 400);
}

// 50 unreadable sectors scattered over a track, three of them giving in at
// a later try: each sector gets its tries, in rounds over the track, and
// those that gave in reach the walk in their place.
TEST(DiscTrackRecovery, ScatteredSectorsGetTheirTriesInRounds) {
    constexpr int kTrack = 5000;
    FailingReader reader(kTrack);
    reader.failCost = kFailCost;
    std::vector<int> bad, lost;
    for (int i = 0; i < 50; ++i)
        bad.push_back(kFirstLsn + 50 + 100 * i);
    const std::set<int> givesIn = {bad[5], bad[20], bad[49]};
    for (int lsn : bad) {
        // A sector that gives in fails the read alone and the try once
        // more (the survey reads sector by sector near failures), and
        // reads at the first round back.
        reader.failures[lsn] = givesIn.count(lsn) ? 2 : -1;
        if (!givesIn.count(lsn))
            lost.push_back(lsn);
    }
    Waits waits;
    waits.clockOf = &reader;
    CDiscTrackSource source(reader, 4, kFirstLsn, kFirstLsn + kTrack - 1, waits.Policy(4));

    EXPECT_EQ(Zeroed(reader.disc, lost), ReadAll(source, 100000));
    EXPECT_EQ(lost, LsnsOf(source.PassedOver()));
    for (int lsn : lost)
        EXPECT_EQ(4, reader.failedTries[lsn]) << lsn;
    // A wait before each try again: the one at once, two rounds back.
    EXPECT_EQ(3 * lost.size() + 2 * givesIn.size(), waits.waits.size());

    // The failed reads after the survey are the rounds back, each in track
    // order: the third tries (those that gave in read there), then the
    // fourth.
    std::vector<int> rounds = lost;
    rounds.insert(rounds.end(), lost.begin(), lost.end());
    ASSERT_GE(reader.badReads.size(), rounds.size());
    EXPECT_EQ(rounds, std::vector<int>(reader.badReads.end() - std::ptrdiff_t(rounds.size()),
                                       reader.badReads.end()));
}

// The bound is the disc's: once one track has spent it, the next track's
// bad sectors are tried once each, without a wait.
TEST(DiscTrackRecovery, TheTimeBoundIsSharedByTheTracksOfADisc) {
    constexpr int kTrack = 3000;
    FailingReader reader(kTrack);
    reader.failCost = kFailCost;
    const std::vector<int> bad = FailScattered(reader, 50, kFirstLsn + 30, 59);
    Waits waits;
    waits.clockOf = &reader;
    RecoveryBudget disc;
    waits.budget = &disc;
    RetryPolicy policy = waits.Policy(4);
    policy.timeBound = std::chrono::seconds(5);
    policy.budget = &disc;

    CDiscTrackSource first(reader, 2, kFirstLsn, kFirstLsn + kTrack - 1, policy);
    EXPECT_EQ(Zeroed(reader.disc, bad), ReadAll(first, 262144));
    EXPECT_EQ(bad, LsnsOf(first.PassedOver()));
    EXPECT_GE(disc.spent, policy.timeBound);
    // Every try again (a wait before each) began within the bound; the
    // first sectors had theirs, the last ones only their first read.
    ASSERT_FALSE(waits.spentAtWaits.empty());
    for (auto spent : waits.spentAtWaits)
        EXPECT_LT(spent, policy.timeBound);
    EXPECT_EQ(2, reader.failedTries[bad.front()]);
    EXPECT_EQ(1, reader.failedTries[bad.back()]);
    for (std::size_t i = 1; i < bad.size(); ++i)
        EXPECT_LE(reader.failedTries[bad[i]], reader.failedTries[bad[i - 1]]) << bad[i];

    reader.failedTries.clear();
    waits.waits.clear();
    CDiscTrackSource second(reader, 3, kFirstLsn, kFirstLsn + kTrack - 1, policy);
    EXPECT_EQ(Zeroed(reader.disc, bad), ReadAll(second, 262144));
    EXPECT_EQ(bad, LsnsOf(second.PassedOver()));
    for (int lsn : bad)
        EXPECT_EQ(1, reader.failedTries[lsn]) << lsn;
    EXPECT_TRUE(waits.waits.empty());
}

// An image file has no disc to spin: 2,000 unreadable sectors are tried
// again at once, every try, and no wait is made.
TEST(DiscTrackRecovery, AnImageFilesSectorsAreTriedAgainAtOnce) {
    constexpr int kTrack = 3000;
    FailingReader reader(kTrack);
    reader.spins = false;
    const std::vector<int> area = Range(kFirstLsn + 500, kFirstLsn + 2499);
    for (int lsn : area)
        reader.failures[lsn] = -1;
    Waits waits;
    RetryPolicy policy = waits.Policy(4);
    policy.wait = std::chrono::seconds(10);
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kTrack - 1, policy);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(Zeroed(reader.disc, area), ReadAll(source, 262144));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_TRUE(waits.waits.empty());
    EXPECT_EQ(area, LsnsOf(source.PassedOver()));
    for (int lsn : area)
        EXPECT_EQ(4, reader.failedTries[lsn]) << lsn;
}

// A stop (a cancel) ends the survey and the going back at once: nothing
// more is read, and the rest of the track goes by as passed over.
TEST(DiscTrackRecovery, AStopEndsTheRescueAtOnce) {
    constexpr int kTrack = 4000;
    FailingReader reader(kTrack);
    for (int lsn : Range(kFirstLsn + 100, kFirstLsn + 3999))
        reader.failures[lsn] = -1;
    Waits waits;
    RetryPolicy policy = waits.Policy(4);
    int pumps = 0;
    policy.pump = [&] { ++pumps; };
    policy.stop = [&] { return pumps >= 5; };
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kTrack - 1, policy);
    Bytes buffer(262144);
    ASSERT_EQ(std::int64_t(buffer.size()), source.ReadAt(0, buffer.data(), buffer.size()));
    const int reads = reader.calls;
    EXPECT_LT(reads, 40);
    (void)ReadAll(source, 262144);
    // Handing on reads what was not surveyed, once; nothing is tried again.
    for (const auto& [lsn, count] : reader.failedTries)
        EXPECT_LE(count, 2) << lsn;
}

// The check reads every sector once, through the rescue, and names the
// unreadable ones, those whose EDC does not match and the headers at
// fault, in track order.
TEST(SectorCheck, NamesUnreadableSectorsAndWrongEdcsInTrackOrder) {
    constexpr int kTrack = 1000;
    FailingReader reader(kTrack);
    for (int lsn : {kFirstLsn + 10, kFirstLsn + 500, kFirstLsn + 501})
        reader.failures[lsn] = -1;
    // One bit of a data field, one of a subheader copy (the other copy
    // mends it).
    reader.disc[std::size_t(7) * 2352 + 100] ^= 0x04;
    reader.disc[std::size_t(999) * 2352 + 17] ^= 0x80;
    Waits waits;
    const DiscTrack track{3, "AVSEQ02", TrackKind::kVideoCd, kFirstLsn, kFirstLsn + kTrack - 1};
    const TrackCheck check = CheckTrack(reader, track, waits.Policy(2));
    using Kind = SectorFault::Kind;
    const std::vector<SectorFault> expected = {
        {Kind::kWrongEdc, 7, kFirstLsn + 7},
        {Kind::kUnreadable, 10, kFirstLsn + 10},
        {Kind::kUnreadable, 500, kFirstLsn + 500},
        {Kind::kUnreadable, 501, kFirstLsn + 501},
        {Kind::kCopiesDisagree, 999, kFirstLsn + 999, true},
    };
    EXPECT_EQ(expected, check.faults);
    EXPECT_EQ(3, check.track);
    EXPECT_EQ(kTrack, check.sectors);
    EXPECT_EQ(kTrack - 3, check.edcsCompared);
    EXPECT_FALSE(check.stopped);
}

// A long track is read in many pieces, by two threads in turns: the
// faults are named wherever they lie, each once and in track order, and
// every sector read has its EDC compared.
TEST(SectorCheck, NamesFaultsAllOverALongTrackInTrackOrder) {
    constexpr int kTrack = 5000;
    FailingReader reader(kTrack);
    using Kind = SectorFault::Kind;
    std::vector<SectorFault> expected;
    int unreadable = 0;
    for (int sector = 3; sector < kTrack; sector += 97) {
        if (sector % 3 == 0) {
            reader.failures[kFirstLsn + sector] = -1;
            expected.push_back({Kind::kUnreadable, sector, kFirstLsn + sector});
            ++unreadable;
        } else {
            reader.disc[std::size_t(sector) * 2352 + 100] ^= 0x04;
            expected.push_back({Kind::kWrongEdc, sector, kFirstLsn + sector});
        }
    }
    reader.disc[std::size_t(kTrack - 1) * 2352 + 17] ^= 0x80;
    expected.push_back({Kind::kCopiesDisagree, kTrack - 1, kFirstLsn + kTrack - 1, true});
    Waits waits;
    const DiscTrack track{2, "AVSEQ01", TrackKind::kVideoCd, kFirstLsn, kFirstLsn + kTrack - 1};
    const TrackCheck check = CheckTrack(reader, track, waits.Policy(2));
    EXPECT_EQ(expected, check.faults);
    EXPECT_EQ(kTrack, check.sectors);
    EXPECT_EQ(kTrack - unreadable, check.edcsCompared);
    EXPECT_FALSE(check.stopped);
}

// Each read of a check lands at the alignment its bytes have in their file,
// where the kernel copies them fastest.
TEST(SectorCheck, ReadsLandAtTheAlignmentOfTheirFile) {
    constexpr int kTrack = 3000;
    const DiscTrack track{2, "AVSEQ01", TrackKind::kVideoCd, kFirstLsn, kFirstLsn + kTrack - 1};
    for (std::int64_t start : {0, 16, 2352 * 7 + 40}) {
        SCOPED_TRACE(start);
        FailingReader reader(kTrack);
        reader.fileStart = start;
        const TrackCheck check = CheckTrack(reader, track, {});
        EXPECT_EQ(kTrack, check.edcsCompared);
        EXPECT_GT(reader.calls, 0);
        EXPECT_EQ(0, reader.misalignedReads);
    }
}

// A conversion's reader over a track puts its bytes at the alignment they
// have in the image file, from the start and after they move in its
// buffer.
TEST(DiscTrackSource, TheReaderOverATrackSitsAtTheFilesAlignment) {
    constexpr int kTrack = 3000;
    FailingReader reader(kTrack);
    reader.fileStart = 2352 * 5 + 40;
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kTrack - 1);
    EXPECT_EQ(reader.fileStart + 2352 + 7, source.FileOffsetOf(2352 + 7));
    EXPECT_EQ(-1, source.FileOffsetOf(std::int64_t(kTrack) * 2352));
    sevrin::CFileStream stream(262144, &source, 0);
    ASSERT_NE(nullptr, stream.Lock());
    int steps = 0;
    while (!stream.IsSourceExhausted()) {
        const std::int64_t first = stream.NextFileOffset() - stream.Limit();
        EXPECT_EQ(0u, (reinterpret_cast<std::uintptr_t>(stream.Data()) -
                       std::uintptr_t(source.FileOffsetOf(first))) %
                          64)
            << first;
        ASSERT_TRUE(stream.Skip(99991));
        ++steps;
    }
    EXPECT_GT(steps, 40);
    stream.Unlock();
}

// Allowed only one processor, the check takes no second thread (it would
// share that processor), and finds the same.
TEST(SectorCheck, OneProcessorAllowedTakesNoSecondThread) {
    constexpr int kTrack = 3000;
    const DiscTrack track{2, "AVSEQ01", TrackKind::kVideoCd, kFirstLsn, kFirstLsn + kTrack - 1};
    cpu_set_t all;
    ASSERT_EQ(0, pthread_getaffinity_np(pthread_self(), sizeof all, &all));
    EXPECT_EQ(CPU_COUNT(&all) > 1, CSideThread::OtherProcessorAllowed());
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof one, &one));
    const bool other = CSideThread::OtherProcessorAllowed();
    FailingReader reader(kTrack);
    reader.disc[std::size_t(2500) * 2352 + 100] ^= 0x04;
    const TrackCheck check = CheckTrack(reader, track, {});
    ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof all, &all));
    EXPECT_FALSE(other);
    const std::vector<SectorFault> wrong = {{SectorFault::Kind::kWrongEdc, 2500, kFirstLsn + 2500}};
    EXPECT_EQ(wrong, check.faults);
    EXPECT_EQ(kTrack, check.edcsCompared);
}

// The stop is asked before every read, whichever thread reads; once it
// says stop nothing more is read, and what was read was all checked.
TEST(SectorCheck, AStopEndsTheCheckBeforeTheNextRead) {
    constexpr int kTrack = 5000;
    const DiscTrack track{2, "AVSEQ01", TrackKind::kVideoCd, kFirstLsn, kFirstLsn + kTrack - 1};
    for (int stopAt : {1, 2, 5}) {
        SCOPED_TRACE(stopAt);
        FailingReader reader(kTrack);
        reader.disc[std::size_t(1) * 2352 + 100] ^= 0x04;
        RetryPolicy policy;
        int asked = 0;
        std::int64_t readWhenAsked = -1;
        policy.stop = [&] {
            readWhenAsked = reader.calls;
            return ++asked == stopAt;
        };
        const TrackCheck check = CheckTrack(reader, track, policy);
        EXPECT_TRUE(check.stopped);
        EXPECT_EQ(stopAt, asked);
        EXPECT_EQ(readWhenAsked, reader.calls);
        EXPECT_EQ(check.sectors, check.edcsCompared);
        if (stopAt == 1) {
            EXPECT_EQ(0, check.sectors);
            EXPECT_TRUE(check.faults.empty());
        } else {
            EXPECT_GT(check.sectors, 0);
            EXPECT_LT(check.sectors, kTrack);
            const std::vector<SectorFault> wrong = {
                {SectorFault::Kind::kWrongEdc, 1, kFirstLsn + 1}};
            EXPECT_EQ(wrong, check.faults);
        }
    }
}

// 2,000 sectors that never read, one every tenth, each failed read taking
// 100 ms: a sector that failed is read again only by a try the time bound
// pays for, so the whole track takes the bound plus one failed read a bad
// sector (and the walk's first batch), whatever the bound.
TEST(DiscTrackRecovery, ScatteredFailuresCostTheBoundPlusOneReadEach) {
    constexpr int kTrack = 20000;
    constexpr int kBad = 2000;
    constexpr std::chrono::milliseconds kSlowFailure{100};
    for (int seconds : {0, 3, 180}) {
        SCOPED_TRACE(seconds);
        FailingReader reader(kTrack);
        reader.failCost = kSlowFailure;
        const std::vector<int> bad = FailScattered(reader, kBad, kFirstLsn + 5, 10);
        Waits waits;
        waits.clockOf = &reader;
        RecoveryBudget disc;
        RetryPolicy policy = waits.Policy(4);
        policy.timeBound = std::chrono::seconds(seconds);
        policy.budget = &disc;
        CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kTrack - 1, policy);
        EXPECT_EQ(Zeroed(reader.disc, bad), ReadAll(source, 262144));
        EXPECT_EQ(bad, LsnsOf(source.PassedOver()));
        // The bound may end with one try and its wait beyond it.
        EXPECT_LE(reader.now,
                  policy.timeBound + (kBad + 1) * kSlowFailure + kSlowFailure + policy.wait);
        // Past the bound, a bad sector is read once, alone.
        EXPECT_EQ(1, std::count(reader.singles.begin(), reader.singles.end(), bad.back()));
        EXPECT_EQ(1, reader.failedTries[bad.back()]);
    }
}
