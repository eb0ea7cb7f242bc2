// CheckSync, FindSync and the kept-sector test on buffered bytes.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "DatWriter.h"
#include "FileStream.h"
#include "Progress.h"
#include "SyncSearch.h"
#include "TestSources.h"
#include "TestSupport.h"
#include "WalkModel.h"
#include "sevrin/CdSector.h"

using namespace sevtest;
using datfix::Bytes;

namespace {

// The reader's buffer size, 256 KiB. The 600000 bytes of noise used at the end of this file exceed
// it more than twice, which forces refills in the middle of a search.
constexpr std::int32_t kCapacity = 262144;

// A reader over the bytes, locked.
struct Scan {
    // Declared before the reader, which holds a pointer to it: members are destroyed in reverse
    // order, so the source outlives its reader.
    MemorySource source;
    std::unique_ptr<sevrin::CFileStream> reader;
    sevrin::CallContext call;
    explicit Scan(const Bytes& bytes) : source(bytes, false) {
        reader = std::make_unique<sevrin::CFileStream>(kCapacity, &source, 0);
        reader->Lock();
    }
    // The destructor's body runs before the members are destroyed, so the reader still exists when
    // it is unlocked.
    ~Scan() { reader->Unlock(); }
};

// Appends one default sector to the prefix, so its sync pattern begins at the prefix's old size
// and its header 12 bytes later.
Bytes WithSector(Bytes prefix) {
    Bytes sector = datfix::MakeSector({}, 0);
    prefix.insert(prefix.end(), sector.begin(), sector.end());
    return prefix;
}

} // namespace

TEST(Sync, FindSyncNeedsExactlyTenOnesBetweenZeros) {
    struct Case {
        const char* name;
        Bytes prefix;
        // FindSync leaves the reader just behind the 12 sync bytes (0x00, ten 0xFF, 0x00). With
        // the 44-byte RIFF header in front that is 44 + 12 = 56.
        std::int64_t headerAt; // file offset of the header found, -1 none
    };
    // One 0xFF too many: a search that accepted ten or more ones, or matched the last ten of them,
    // would stop inside these 13 bytes and not at the sector behind them, whose header is at 25.
    Bytes eleven = {0x00};
    eleven.insert(eleven.end(), 11, 0xFF);
    eleven.push_back(0x00);
    Bytes nine = {0x00};
    nine.insert(nine.end(), 9, 0xFF);
    nine.push_back(0x00);
    // Has no closing zero, so the broken run is followed directly by the sector's first 0x00. A
    // search that skipped a full pattern's length after the mismatch would miss the sector; the
    // header must be found at 6 + 12 = 18.
    Bytes five = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<Case> cases = {
        {"RIFF header first", datfix::MakeRiffHeader(2352), 44 + 12},
        {"eleven ones", eleven, std::int64_t(eleven.size()) + 12},
        {"nine ones", nine, std::int64_t(nine.size()) + 12},
        // 0x00, 0xFF x5 then the sector: found at the sector's own 0x00.
        {"five ones before", five, std::int64_t(five.size()) + 12},
        {"garbage", Bytes{0x12, 0x00, 0x34, 0xFF, 0x00, 0x00}, 6 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(WithSector(c.prefix));
        ASSERT_TRUE(sevrin::FindSync(*scan.reader, scan.call));
        EXPECT_EQ(c.headerAt, scan.reader->GetFilePosition());
    }
    // A lone pattern with too few bytes behind it is no sector.
    Bytes cut = WithSector({});
    // The sync pattern is intact, but 2000 bytes are less than the 2352 of a sector.
    cut.resize(2000);
    Scan scan(cut);
    EXPECT_FALSE(sevrin::FindSync(*scan.reader, scan.call));
    // The run of eleven ones is followed by 0x55 to the end, so there is enough data but no
    // pattern in it.
    Bytes bad = eleven;
    bad.resize(3000, 0x55);
    Scan none(bad);
    EXPECT_FALSE(sevrin::FindSync(*none.reader, none.call));
}

TEST(Sync, CheckSyncStepsBackOnlyOverTheFailingLong) {
    Bytes good = WithSector({});
    struct Case {
        std::size_t damageAt;
        std::int64_t positionAfter;
    };
    // The 12 sync bytes are checked as three 4-byte longs, and on a mismatch the position is the
    // start of the long that failed. Damage at byte 5 lies in bytes 4 to 7, so the first long
    // stays consumed and the position is 4; damage at byte 10 gives 8.
    for (Case c : {Case{1, 0}, Case{5, 4}, Case{10, 8}}) {
        SCOPED_TRACE(c.damageAt);
        Bytes bytes = good;
        // 0x7E is neither 0x00 nor 0xFF, so it breaks the pattern at whichever byte it is put.
        bytes[c.damageAt] = 0x7E;
        Scan scan(bytes);
        EXPECT_FALSE(sevrin::CheckSync(*scan.reader, scan.call));
        EXPECT_EQ(c.positionAfter, scan.reader->GetFilePosition());
    }
    Scan whole(good);
    EXPECT_TRUE(sevrin::CheckSync(*whole.reader, whole.call));
    EXPECT_EQ(12, whole.reader->GetFilePosition());
    // A single missing byte at the sector's end is enough to fail the check, although the sync
    // pattern itself is whole.
    Bytes shortOne = good;
    shortOne.pop_back();
    Scan cut(shortOne);
    EXPECT_FALSE(sevrin::CheckSync(*cut.reader, cut.call));
}

TEST(Sync, KeptSectorsAreRealTimeForm2AudioOrVideoOfChannel1OrOfASuperVideoCd) {
    struct Case {
        std::uint32_t subheader;
        bool kept;
    };
    // The long holds file, channel, submode and coding, highest byte first: 0x0101620F is file 1,
    // channel 1, submode 0x62 (real time 0x40, Form 2 0x20, video 0x02), coding 0x0F. The file
    // number and further submode bits don't matter, as 0xFF01FF0F shows. The rejected ones each
    // break one condition: 0x42 lacks Form 2, 0x22 lacks real time, 0x60 is neither audio nor
    // video, and 0x0101627F pairs video with the audio coding.
    for (Case c : {Case{0x0101620F, true}, Case{0x0101647F, true}, Case{0xFF01FF0F, true},
                   Case{0x00016E7F, true}, Case{0x0100620F, false}, Case{0x0102620F, false},
                   Case{0x0101420F, false}, Case{0x0101220F, false}, Case{0x0101600F, false},
                   Case{0x0101627F, false}, Case{0x0101640F, false}, Case{0x0101620E, false},
                   Case{0x00006000, false},
                   // Super Video CD: coding 0x80 on audio and video sectors of
                   // any channel (a second audio stream, subtitles).
                   Case{0x01016280, true}, Case{0x01016480, true}, Case{0x0101E580, true},
                   Case{0x01026480, true}, Case{0x01026280, true}, Case{0x01006280, true},
                   Case{0x01FF6480, true}, Case{0x01006080, false}, Case{0x0102E080, false},
                   Case{0x01014280, false}, Case{0x01012280, false}, Case{0x01016080, false},
                   Case{0x01016281, false}, Case{0x01016400, false}}) {
        SCOPED_TRACE(c.subheader);
        EXPECT_EQ(c.kept, sevrin::IsKeptSector(c.subheader));
    }
}

// A segment item's stills (0x1F normal, 0x3F high resolution, in the
// still's channel) and the empty sectors among them are kept for the item
// alone; what a track keeps, the item keeps.
TEST(Sync, ASegmentItemAlsoKeepsItsStillsAndItsEmptySectors) {
    using sevrin::KeptRule;
    struct Case {
        std::uint32_t subheader;
        bool track;
        bool item;
    };
    // A still needs the video bit and both the real time and Form 2 bits, so 0x0102641F (audio)
    // and 0x0102421F (no Form 2) are dropped. An empty sector is real time and Form 2 with no
    // audio, video or data bit, whatever its coding: 0x01006080 is kept for the item, while
    // 0x01006800 has the data bit and is not. Video CD video outside channel 1 (0x0102620F) is
    // dropped by both rules.
    for (Case c : {Case{0x0102621F, false, true},  Case{0x0103623F, false, true},
                   Case{0x0102E21F, false, true},  Case{0x0101621F, false, true},
                   Case{0x01006000, false, true},  Case{0x0100E100, false, true},
                   Case{0x0101600F, false, true},  Case{0x0102641F, false, false},
                   Case{0x0103643F, false, false}, Case{0x0102421F, false, false},
                   Case{0x0102221F, false, false}, Case{0x0102622F, false, false},
                   Case{0x01006800, false, false}, Case{0x01004000, false, false},
                   Case{0x01002000, false, false}, Case{0x0101620F, true, true},
                   Case{0x0101647F, true, true},   Case{0x0102620F, false, false},
                   Case{0x01026280, true, true},   Case{0x01006080, false, true}}) {
        SCOPED_TRACE(c.subheader);
        EXPECT_EQ(c.track, sevrin::IsKeptSector(c.subheader, KeptRule::kTrack));
        EXPECT_EQ(c.item, sevrin::IsKeptSector(c.subheader, KeptRule::kSegmentItem));
    }
}

// The probe of a track's kind takes the first pack of a sector the walk
// keeps: the same channels, codings and subheader copies.
TEST(Sync, TheFirstPackProbeLooksOnlyAtSectorsTheWalkKeeps) {
    using sevrin::KeptRule;
    using sevrin::PackKind;
    // The pack's own layout decides the kind. The MPEG-2 pack carries an audio packet (0x1C0) yet
    // is also put in a video sector below, so the stream code need not match the subheader.
    const Bytes mpeg1 = datfix::MakePack(0x000001E0, Bytes{0x0F}, Bytes(16, 0x11));
    const Bytes mpeg2 = datfix::MakeMpeg2Pack(0x000001C0, Bytes{}, Bytes(16, 0x22));
    const Bytes none;
    const datfix::Subheader still{1, 1, 0x62, 0x1F};
    struct Case {
        const char* what;
        std::uint8_t mode;
        datfix::Subheader subheader;
        datfix::Subheader copy;
        // A reference, so the packs named above must live as long as the table of cases.
        const Bytes& data;
        PackKind track;
        PackKind item;
    };
    const Case cases[] = {
        {"Video CD video", 2, datfix::kVideoSubheader, datfix::kVideoSubheader, mpeg1,
         PackKind::kMpeg1, PackKind::kMpeg1},
        {"Super Video CD video", 2, datfix::kSvcdVideoSubheader, datfix::kSvcdVideoSubheader, mpeg2,
         PackKind::kMpeg2, PackKind::kMpeg2},
        {"second audio stream in channel 2",
         2,
         {1, 2, 0x64, 0x80},
         {1, 2, 0x64, 0x80},
         mpeg2,
         PackKind::kMpeg2,
         PackKind::kMpeg2},
        {"Video CD audio in channel 2",
         2,
         {1, 2, 0x64, 0x7F},
         {1, 2, 0x64, 0x7F},
         mpeg1,
         PackKind::kNone,
         PackKind::kNone},
        {"still", 2, still, still, mpeg1, PackKind::kNone, PackKind::kMpeg1},
        {"empty sector", 2, datfix::kEmptySubheader, datfix::kEmptySubheader, none, PackKind::kNone,
         PackKind::kNone},
        {"copies differ", 2, datfix::kVideoSubheader, still, mpeg1, PackKind::kNone,
         PackKind::kNone},
        {"Form 1",
         2,
         {1, 1, 0x08, 0x00},
         {1, 1, 0x08, 0x00},
         mpeg1,
         PackKind::kNone,
         PackKind::kNone},
        {"mode 1", 1, datfix::kVideoSubheader, datfix::kVideoSubheader, mpeg1, PackKind::kNone,
         PackKind::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datfix::SectorParts parts;
        parts.mode = c.mode;
        parts.subheader = c.subheader;
        // Set apart from the first copy so that the two can disagree; a sector whose copies differ
        // gives no kind under either rule.
        parts.subheaderCopy = c.copy;
        parts.data = c.data;
        const Bytes sector = datfix::MakeSector(parts, 0);
        EXPECT_EQ(c.track, sevrin::FirstPackKind(sector.data(), KeptRule::kTrack));
        EXPECT_EQ(c.item, sevrin::FirstPackKind(sector.data(), KeptRule::kSegmentItem));
    }
}

TEST(Progress, PercentageRoundsHalvesUpAndStaysInRange) {
    EXPECT_EQ(0, sevrin::PercentageOf(0, 1000));
    EXPECT_EQ(0, sevrin::PercentageOf(4, 1000));
    // 5 of 1000 is 0.5 percent and rounds up to 1, where 4 of 1000 rounds down to 0. At the upper
    // end 995 (99.5) already gives 100 and 994 gives 99.
    EXPECT_EQ(1, sevrin::PercentageOf(5, 1000));
    EXPECT_EQ(50, sevrin::PercentageOf(500, 1000));
    EXPECT_EQ(100, sevrin::PercentageOf(1000, 1000));
    EXPECT_EQ(100, sevrin::PercentageOf(995, 1000));
    EXPECT_EQ(99, sevrin::PercentageOf(994, 1000));
    // Beyond 4 GiB.
    EXPECT_EQ(93, sevrin::PercentageOf(std::int64_t(4200) << 20, std::int64_t(4500) << 20));
    // With no size to divide by, the result is 100.
    EXPECT_EQ(100, sevrin::PercentageOf(10, 0));
}

// The progress step reuses a percentage while the position stays in its
// span: the span must be exactly the positions of that percentage, its
// edges included, for sizes that do and do not divide evenly, above 4 GiB,
// and without a size.
TEST(Progress, PercentageSpanIsExactlyThePositionsOfItsPercentage) {
    // 0 and -1 stand for a missing size; the sum ending in 17 exceeds 32 bits.
    const std::int64_t ends[] = {
        1, 3, 7, 1000, 2352 * 1000 + 44, 320000044, (std::int64_t(4500) << 20) + 17, 0, -1};
    for (std::int64_t end : ends) {
        SCOPED_TRACE(end);
        // Includes positions past the end, and negative ones when the size is 0 or -1, so the
        // spans at both limits of the percentage are tested as well.
        std::vector<std::int64_t> positions = {0, 1, end / 3, end / 2, end - 1, end, end + 5};
        // Spreads 39 more positions over the size. The added i shifts them off even fractions, and
        // for sizes below 40, where end / 40 is 0, it alone makes them differ.
        for (int i = 1; i < 40; ++i)
            positions.push_back(end / 40 * i + i);
        for (std::int64_t position : positions) {
            SCOPED_TRACE(position);
            const sevrin::PercentageSpan span = sevrin::PercentageSpanOf(position, end);
            const std::uint8_t percent = sevrin::PercentageOf(position, end);
            EXPECT_EQ(percent, span.percent);
            EXPECT_TRUE(span.Holds(position, end));
            // A span belongs to the size it was computed for; once the size changes it must be
            // computed again, even at the same position.
            EXPECT_FALSE(span.Holds(position, end + 1));
            // The span is half open: `from` is its first position and `to` the first one after it.
            // For position 500 of 1000 that is 495 to 505, since 495 rounds up to 50 and 505 to
            // 51.
            EXPECT_EQ(percent, sevrin::PercentageOf(span.from, end));
            EXPECT_EQ(percent, sevrin::PercentageOf(span.to - 1, end));
            // The smallest value marks a span without a lower edge; there is no position before
            // it, and subtracting 1 would overflow. The largest value does the same for the upper
            // edge.
            if (span.from != std::numeric_limits<std::int64_t>::min()) {
                EXPECT_NE(percent, sevrin::PercentageOf(span.from - 1, end));
            }
            if (span.to != std::numeric_limits<std::int64_t>::max()) {
                EXPECT_NE(percent, sevrin::PercentageOf(span.to, end));
            }
        }
    }
}

namespace {

// Random bytes, runs of zeros (some longer than a block), runs of 8 to 12
// ones, and whole sync patterns.
Bytes Noise(unsigned seed, std::size_t size) {
    // Xorshift generator with a fixed seed, so a failing run can be repeated. A state of 0 would
    // stay 0 for good; none of the seeds 1 to 12 used here gives one.
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    Bytes b;
    while (b.size() < size) {
        switch (next() % 5) {
        case 0:
            for (int i = int(next() % 64); i > 0; --i)
                b.push_back(std::uint8_t(next()));
            break;
        case 1:
            b.insert(b.end(), next() % 3 == 0 ? next() % 20000 : next() % 16, 0x00);
            break;
        case 2:
            b.push_back(0x00);
            // No closing zero is added: whether ten ones become a sync pattern depends on the
            // first byte of the next piece.
            b.insert(b.end(), 8 + next() % 5, 0xFF);
            break;
        case 3: {
            Bytes sync = datfix::MakeSector({}, 0);
            // The 12 sync bytes without the rest of the sector, so patterns can follow each other
            // much closer than 2352 bytes.
            b.insert(b.end(), sync.begin(), sync.begin() + 12);
            break;
        }
        default:
            b.push_back(next() % 2 ? 0xFF : 0x00);
        }
    }
    // The last piece may run past the size; cutting it can leave a broken pattern at the very end.
    b.resize(size);
    return b;
}

} // namespace

TEST(Sync, FindSyncAgreesWithAPlainScanAcrossRefills) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const Bytes bytes = Noise(seed, 600000);
        Scan scan(bytes);
        std::size_t from = 0;
        int found = 0;
        for (;;) {
            // The model's plain byte-by-byte scan over the whole file.
            std::optional<std::size_t> expected = walkmodel::Search(bytes, from);
            // Continues from where the previous find left the reader, behind that pattern, while
            // the model restarts from the same offset in `from`. The two stay in step because each
            // found position is asserted equal first.
            bool ok = sevrin::FindSync(*scan.reader, scan.call);
            ASSERT_EQ(expected.has_value(), ok) << "from " << from;
            // The assertion above has shown that the model finds nothing more either, so both
            // searches end together.
            if (!ok)
                break;
            ASSERT_EQ(std::int64_t(*expected), scan.reader->GetFilePosition());
            from = *expected;
            ++found;
        }
        // Agreement would prove little on noise with hardly a pattern in it, so each seed must
        // yield more than ten.
        EXPECT_GT(found, 10);
    }
}
