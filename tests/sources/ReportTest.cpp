// The track table of --list and the report of sectors passed over.
#include <gtest/gtest.h>

#include "DiscFixture.h"
#include "sevrin/SourceReport.h"

using namespace sevrin::sources;
using sevrin::disc::PassedSector;
using sourcetest::DiscFixture;

namespace {

const TableTexts kEnglish{"Track",    "Name",     "Kind",           "Sectors",
                          "Duration", "Video CD", "Super Video CD", "-"};

class Table : public DiscFixture {};

} // namespace

TEST(Durations, AreMinutesSecondsAndHundredthsAtSeventyFiveSectorsASecond) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00.00"},    {1, "0:00.01"},       {74, "0:00.98"},
        {75, "0:01.00"},   {373, "0:04.97"},     {4499, "0:59.98"},
        {4500, "1:00.00"}, {333000, "74:00.00"}, {-5, "0:00.00"},
    };
    for (const auto& [sectors, text] : cases)
        EXPECT_EQ(text, FormatDuration(sectors)) << sectors;
}

TEST_F(Table, ListsEveryTrackOfADisc) {
    CSourceCatalog catalog;
    std::string error;
    const SourceListing* listing = catalog.Describe(At("vcd.cue"), error);
    ASSERT_TRUE(listing) << error;
    const std::int64_t last = listing->tracks[2].Sectors();
    const std::string lastSectors = std::to_string(last);
    const std::string expected = "Track  Name     Kind      Sectors  Duration\n"
                                 "    1  TRACK01  -             450   0:06.00\n"
                                 "    2  AVSEQ01  Video CD      373   0:04.97\n"
                                 "    3  AVSEQ02  Video CD  " +
                                 std::string(7 - lastSectors.size(), ' ') + lastSectors + "  " +
                                 std::string(8 - FormatDuration(last).size(), ' ') +
                                 FormatDuration(last) + "\n";
    EXPECT_EQ(expected, FormatTrackTable(*listing, kEnglish));
}

TEST(TrackTable, MeasuresColumnsInCharactersAndListsADatFileWithoutNumber) {
    SourceListing dat;
    dat.kind = SourceKind::kDatFile;
    ConversionEntry entry;
    entry.name = "avseq01";
    entry.kind = sevrin::disc::TrackKind::kSuperVideoCd;
    entry.sectors = 150;
    dat.entries.push_back(entry);
    const TableTexts french{"Piste", "Nom",      "Type",           "Secteurs",
                            "Durée", "Vidéo CD", "Super Vidéo CD", "-"};
    EXPECT_EQ("Piste  Nom      Type            Secteurs    Durée\n"
              "    -  avseq01  Super Vidéo CD       150  0:02.00\n",
              FormatTrackTable(dat, french));
}

TEST(PassedOver, ConsecutiveSectorsMakeOneRange) {
    const std::vector<PassedSector> passed = {
        {2, 500, 50}, {2, 460, 10}, {2, 461, 11}, {2, 462, 12}, {2, 461, 11}, {3, 900, 0},
    };
    const std::vector<PassedRange> expected = {
        {2, 10, 12, 460, 462}, {2, 50, 50, 500, 500}, {3, 0, 0, 900, 900}};
    const std::vector<PassedRange> ranges = PassedRanges(passed);
    EXPECT_EQ(expected, ranges);
    EXPECT_EQ(3, ranges[0].Count());
}
