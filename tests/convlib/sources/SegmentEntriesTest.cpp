// Segment items of whole discs (tests/fixtures/make-whole-discs) as entries
// of the catalog: listed after the tracks, found by their id, converted as
// tracks are to what was mastered.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DatWriter.h"
#include "DiscImage.h"
#include "TestSupport.h"
#include "platform/Messages.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceConversion.h"

using namespace sevrin::sources;
using sevrin::disc::SegmentKind;
using sevrin::disc::TrackKind;
using sevtest::TempDir;

namespace {

// The constructor runs the mastering command into its own folder and waits for it. A nonzero
// status leaves `made` false instead of throwing, so whoever uses the files must look at `made`
// first.
struct WholeDiscs {
    TempDir dir;
    bool made = false;
    WholeDiscs() {
        const std::string command =
            std::string(MAKE_WHOLE_DISCS) + " '" + dir.Path().string() + "' >/dev/null 2>&1";
        made = std::system(command.c_str()) == 0;
    }
    std::string operator/(const std::string& name) const { return dir / name; }
};

// The local static is built at the first call and then shared by the tests of this program, so the
// discs are mastered once. It is const: tests write their output to folders of their own.
const WholeDiscs& Discs() {
    static WholeDiscs discs;
    return discs;
}

class SegmentEntries : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so the bodies can use
        // the disc files without asking again.
        ASSERT_TRUE(Discs().made) << "ffmpeg or vcdxbuild failed: scripts/setup";
        sevtest::ResetLibraryState();
        platform::InstallMessagePump(nullptr, nullptr);
    }
};

struct Listed {
    EntryKind kind;
    int number;
    const char* name;
    SegmentKind segment;
    std::int64_t sectors;
};

} // namespace

TEST_F(SegmentEntries, AreListedAfterTheTracks) {
    const std::string cue = Discs() / "vcd20.cue";
    CSourceCatalog catalog;
    auto listing = catalog.Describe(cue);
    ASSERT_TRUE(listing) << listing.Error().message;
    // Entry numbers and names count differently for tracks: number 2 is AVSEQ01, because track 1
    // holds the segment items and is not listed. A track's length is written as the next start
    // less its own, so 1305 - 858 = 447 sectors.
    const Listed expected[] = {
        {EntryKind::kTrack, 2, "AVSEQ01", SegmentKind::kUnknown, 1305 - 858},
        {EntryKind::kTrack, 3, "AVSEQ02", SegmentKind::kUnknown, 1678 - 1305},
        {EntryKind::kSegment, 1, "ITEM0001", SegmentKind::kStill, 13},
        {EntryKind::kSegment, 2, "ITEM0002", SegmentKind::kHighResStill, 17},
        {EntryKind::kSegment, 3, "ITEM0003", SegmentKind::kMotion, 148},
    };
    // This must be fatal, since the loop indexes the listing by the expected table's positions.
    ASSERT_EQ(std::size(expected), listing->entries.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ConversionEntry& entry = listing->entries[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].kind, entry.id.kind);
        EXPECT_EQ(expected[i].number, entry.id.number);
        EXPECT_EQ(cue, entry.id.source);
        EXPECT_EQ(expected[i].name, entry.name);
        EXPECT_EQ(cue + kTrackSeparator + expected[i].name, entry.text);
        EXPECT_EQ(TrackKind::kVideoCd, entry.kind);
        EXPECT_EQ(expected[i].segment, entry.segment);
        EXPECT_EQ(expected[i].sectors, entry.sectors);
        // Sizes count whole raw sectors of 2352 bytes, not the payload that a conversion keeps: 13
        // sectors give 30576 bytes.
        EXPECT_EQ(entry.sectors * 2352, entry.bytes);
        EXPECT_TRUE(entry.IsOnDisc());
        EXPECT_EQ(expected[i].kind == EntryKind::kTrack, entry.IsTrack());
        auto found = catalog.Find(entry.id);
        ASSERT_TRUE(found) << found.Error().message;
        EXPECT_EQ(entry.name, found->name);
    }
    // A segment item resolves to the run of the first track that its file
    // covers, with the rule that keeps its stills.
    const sevrin::disc::CDiscImage* disc = catalog.OpenDisc(cue);
    ASSERT_TRUE(disc);
    const sevrin::disc::SegmentItem& first = disc->Segments().front();
    auto item = catalog.Resolve({cue, EntryKind::kSegment, first.number});
    ASSERT_TRUE(item) << item.Error().message;
    EXPECT_EQ(sevrin::KeptRule::kSegmentItem, item->rule);
    EXPECT_EQ(disc->Tracks().front().number, item->run.number);
    EXPECT_EQ(first.firstLsn, item->run.firstLsn);
    EXPECT_EQ(first.LastLsn(), item->run.lastLsn);
    // Finding and resolving entries must not add to the listing: it still has two tracks and three
    // items. Number 4 below is the first one past the last item.
    EXPECT_EQ(5u, catalog.EntriesOf(cue).entries.size());
    const auto missing = catalog.Find({cue, EntryKind::kSegment, 4});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string::npos, missing.Error().message.find("has no segment item 4"))
        << missing.Error().message;
}

// A Super Video CD's still and clip, and a Video CD's clip, converted from
// the catalog's entries, are what went into vcdxbuild.
TEST_F(SegmentEntries, ConvertToWhatWasMastered) {
    struct Case {
        const char* image;
        int number;
        const char* mastered;
    };
    const Case cases[] = {
        {"svcd.cue", 1, "sstill.mpg"}, {"svcd.cue", 2, "sclip.mpg"}, {"vcd20.cue", 3, "clip.mpg"}};
    CSourceCatalog catalog;
    CSourceConverter converter(catalog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mastered);
        // Each case has a fresh folder, so the file compared can't be left from the case before.
        TempDir out;
        const EntryId id{Discs() / c.image, EntryKind::kSegment, c.number};
        ASSERT_EQ(1, converter.SysExtract(id, out / "item.mpg"))
            << converter.LastSourceFailure().message;
        EXPECT_EQ(0, converter.LastErrorCode());
        EXPECT_TRUE(datfix::ReadFileBytes(Discs() / c.mastered) ==
                    datfix::ReadFileBytes(out / "item.mpg"));
        ASSERT_NE(nullptr, converter.LastTrack());
        EXPECT_TRUE(converter.LastTrack()->passedOver.empty());
    }
    TempDir out;
    // The same converter has just succeeded three times, so this also shows that a failed call
    // replaces the error code of 0. The item is looked up before the output is created, which
    // leaves the folder empty.
    EXPECT_EQ(
        0, converter.SysExtract({Discs() / "svcd.cue", EntryKind::kSegment, 7}, out / "item.mpg"));
    EXPECT_EQ(MPEGERR_OPEN, converter.LastErrorCode());
    EXPECT_TRUE(out.Files().empty());
}
