// The track source over a low-level read that fails on chosen sectors, as
// a scratched disc in a drive does: retries, waits, passed-over sectors.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "DatWriter.h"
#include "DiscTrackSource.h"

using namespace sevrin::disc;
using datfix::Bytes;

namespace {

// Drives a CDiscTrackSource over a 40-sector track held in memory, whose reader fails on the
// sectors a test picks. A test fills the reader's failure counts, builds the source with a policy
// from Waits, then pulls the track through ReadAll in chunks of a chosen size. The bytes are
// compared with the reader's own disc, with passed-over sectors expected as zeros. The recorded
// waits show how often the source tried again, without the test having to sleep.
constexpr int kFirstLsn = 450;
constexpr int kSectors = 40;

// Sectors kFirstLsn.. of a made-up track; failures[lsn] reads of that
// sector fail before one succeeds (-1: all fail).
class FailingReader : public CDiscReader {
public:
    // Sector i is filled with the value i + 1, so data runs from 1 to 40 and is never 0. A swapped
    // sector or one wrongly zeroed therefore shows up in a plain byte comparison.
    FailingReader() {
        for (int i = 0; i < kSectors; ++i) {
            datfix::SectorParts parts;
            parts.data.assign(datfix::kDataFieldSize, std::uint8_t(i + 1));
            const Bytes sector = datfix::MakeSector(parts, kFirstLsn + i);
            disc.insert(disc.end(), sector.begin(), sector.end());
        }
    }
    bool ReadRaw(int lsn, int count, std::uint8_t* out) override {
        ++calls;
        // The first failing sector ends the call, so one call spends at most one failure however
        // many sectors it covers. A count of -1 is never lowered and so never runs out.
        for (int i = 0; i < count; ++i) {
            auto failing = failures.find(lsn + i);
            if (failing != failures.end() && failing->second != 0) {
                if (failing->second > 0)
                    --failing->second;
                // A failed read may leave anything in the buffer.
                std::fill(out, out + std::size_t(count) * kRawSectorSize, 0xEE);
                return false;
            }
        }
        // There is no bounds check: the whole range must lie within sectors 450 to 489. Sector
        // 455, for example, starts at byte 5 * 2352 = 11760.
        const auto from = disc.begin() + std::ptrdiff_t(lsn - kFirstLsn) * 2352;
        std::copy(from, from + std::ptrdiff_t(count) * 2352, out);
        return true;
    }
    Bytes disc;
    std::map<int, int> failures;
    int calls = 0;
};

struct Waits {
    std::vector<std::chrono::milliseconds> waits;
    RetryPolicy Policy(int attempts) {
        RetryPolicy policy;
        policy.attempts = attempts;
        policy.wait = std::chrono::milliseconds(40);
        // The lambda keeps a pointer to this object, so a Waits must stay in place and outlive
        // each source using its policy. The tests declare it before the source for that reason.
        policy.sleep = [this](std::chrono::milliseconds wait) { waits.push_back(wait); };
        return policy;
    }
};

// Moves on by the count returned, so short reads are fine. An error fails the expectation and also
// ends the loop, which would otherwise ask for the same offset forever.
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

// Takes its bytes by value, so the caller's copy stays whole. It blanks all 2352 bytes of a
// sector, headers included.
Bytes Zeroed(Bytes bytes, std::initializer_list<int> lsns) {
    for (int lsn : lsns)
        std::fill_n(bytes.begin() + std::ptrdiff_t(lsn - kFirstLsn) * 2352, 2352, 0);
    return bytes;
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
    // At the end the answer is 0, while a negative offset gives -1, so callers can tell the end
    // from an error.
    EXPECT_EQ(0, source.ReadAt(source.Size(), &byte, 1));
    EXPECT_EQ(-1, source.ReadAt(-1, &byte, 1));
    // Ten bytes are asked for with one left. The source must cut the count to 1, which is also all
    // that the buffer holds.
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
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
    // Each entry holds the track number given to the source, the disc address and the index within
    // the track: address 457 is index 7.
    std::vector<PassedSector> passed;
    for (int lsn : c.passedLsns)
        passed.push_back({3, lsn, lsn - kFirstLsn});
    EXPECT_EQ(passed, source.PassedOver());
    // With chunks of 3000, sector 7 (bytes 16464 to 18815) falls in the reads at 15000 and 18000.
    // Trying it again for the second would double its waits.
    EXPECT_EQ(c.waits, waits.waits.size());
    for (auto wait : waits.waits)
        EXPECT_EQ(std::chrono::milliseconds(40), wait);
    EXPECT_FALSE(source.NothingRead());
}

// A sector passed over costs attempts - 1 waits, so the two neighbours at 3 attempts give 2 * 2 =
// 4. The transient sector has a count of 3 but 2 waits, because a failed read of several sectors
// spends one failure too.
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
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must differ within the suite: "one try only" becomes
                             // "one_try_only".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(DiscTrackSource, NothingReadWhenEverySectorFails) {
    FailingReader reader;
    for (int i = 0; i < kSectors; ++i)
        reader.failures[kFirstLsn + i] = -1;
    Waits waits;
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn + kSectors - 1, waits.Policy(2));
    EXPECT_FALSE(source.NothingRead()); // nothing asked for yet
    const Bytes all = ReadAll(source, 262144);
    // Even a wholly unreadable track comes back at full length as zeros, not as an error, so
    // NothingRead is what tells it from a silent one.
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
    // The last address is inclusive, so equal first and last addresses make a track of one sector.
    CDiscTrackSource source(reader, 2, kFirstLsn, kFirstLsn, policy);
    Bytes sector(2352);
    EXPECT_EQ(2352, source.ReadAt(0, sector.data(), sector.size()));
    EXPECT_TRUE(source.PassedOver().empty());
    // The comparison stops after the 2352 bytes of the buffer, so only the disc's first sector is
    // checked.
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), reader.disc.begin()));
}
