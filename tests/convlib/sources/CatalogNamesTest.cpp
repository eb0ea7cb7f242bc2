// The entries of a disc whose file system names two tracks alike: each
// entry is its own track under a name of its own.
#include <gtest/gtest.h>

#include "DiscFixture.h"
#include "IsoPatch.h"
#include "sevrin/SourceCatalog.h"

using namespace sevrin::sources;
using sourcetest::DiscFixture;

namespace {

class CatalogNames : public DiscFixture {};

} // namespace

TEST_F(CatalogNames, EachEntryOfACraftedDiscFindsItsOwnTrack) {
    struct Case {
        const char* stem;
        std::vector<std::pair<std::string, std::string>> renames;
    };
    // Track 2 named as track 3 is by default; and MPEGAV/AVSEQ01.DAT in
    // track 2 beside MPEG2/AVSEQ01.MPG in track 3.
    const Case cases[] = {
        {"later",
         {{"AVSEQ01.DAT;1", "TRACK03.DAT;1"},
          {"AVSEQ02.DAT;1", "AV\x1b"
                            "EQ02.DAT;1"}}},
        {"folders",
         {{"AVSEQ02.DAT;1", "AVSEQ02.OLD;1"}, {"VCD", "MPEG2"}, {"INFO.VCD;1", "AVSEQ01.MPG;1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        datfix::Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
        for (const auto& [from, to] : c.renames)
            ASSERT_TRUE(isopatch::Rename(bin, from, to)) << from;
        if (std::string(c.stem) == "folders") {
            ASSERT_TRUE(isopatch::SetExtent(bin, "AVSEQ01.MPG;1", 823));
        }
        sevtest::TempDir dir;
        ASSERT_TRUE(
            isopatch::WriteImage(dir.Path().string(), c.stem, bin, At("vcd.cue"), "vcd.bin"));
        const std::string cue = dir / (std::string(c.stem) + ".cue");
        CSourceCatalog catalog;
        auto listing = catalog.Describe(cue);
        ASSERT_TRUE(listing) << listing.Error().message;
        ASSERT_EQ(2u, listing->entries.size());
        for (int track : {2, 3}) {
            const ConversionEntry& entry = listing->entries[std::size_t(track - 2)];
            EXPECT_EQ("TRACK0" + std::to_string(track), entry.name);
            EXPECT_EQ(track, entry.id.number);
            EXPECT_EQ(cue + kTrackSeparator + entry.name, entry.text);
            auto found = catalog.Find(entry.id);
            ASSERT_TRUE(found) << found.Error().message;
            EXPECT_EQ(entry.name, found->name);
        }
    }
}
