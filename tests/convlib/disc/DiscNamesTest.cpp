// Names that tracks take from a disc's file system: only safe ones, never
// two of one name, and a crafted record never stops the disc from opening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DiscImage.h"
#include "IsoPatch.h"
#include "MasteredDiscs.h"
#include "TestSupport.h"
#include "sevrin/Escape.h"

using namespace sevrin::disc;
using datfix::Bytes;
using sevtest::TempDir;

namespace {

std::vector<DiscTrack> Tracks(const std::vector<std::string>& names) {
    std::vector<DiscTrack> tracks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        DiscTrack track;
        track.number = int(i) + 1;
        track.name = names[i];
        tracks.push_back(track);
    }
    return tracks;
}

std::vector<std::string> NamesOf(const std::vector<DiscTrack>& tracks) {
    std::vector<std::string> names;
    for (const DiscTrack& track : tracks)
        names.push_back(track.name);
    return names;
}

class CraftedDiscs : public MasteredDiscs {
protected:
    // The Video CD (AVSEQ01 in track 2, AVSEQ02 in track 3) with its
    // records changed by patch, opened.
    static std::unique_ptr<CDiscImage> Crafted(const std::string& stem,
                                               const std::function<bool(Bytes&)>& patch) {
        Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
        EXPECT_TRUE(patch(bin));
        EXPECT_TRUE(
            isopatch::WriteImage(dir_->Path().string(), stem, bin, At("vcd.cue"), "vcd.bin"));
        auto opened = CDiscImage::Open(At(stem + ".cue"));
        EXPECT_TRUE(opened) << opened.Error().message;
        return opened ? std::move(*opened) : nullptr;
    }
};

} // namespace

TEST(DiscNames, SafeNamesAreMadeOfIsoCharactersOnly) {
    for (const char* name : {"AVSEQ01", "A", "ITEM_0001", "A.B", "0"})
        EXPECT_TRUE(IsSafeDiscName(name)) << name;
    for (const char* name :
         {"", "avseq01", "A B", "A/B", "A\\B", "..", ".A", "A\x1b[2J", "A\nB",
          "A\xc2\xb7"
          "B",
          "A-B", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})
        EXPECT_FALSE(IsSafeDiscName(name)) << sevrin::EscapeForDisplay(name);
    EXPECT_FALSE(IsSafeDiscName(std::string("A\0B", 3)));
}

TEST(DiscNames, TracksThatWouldShareANameTakeTheirOwnNumbers) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> segments;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"distinct", {"TRACK01", "AVSEQ01", "AVSEQ02"}, {}, {"TRACK01", "AVSEQ01", "AVSEQ02"}},
        {"one_name_twice",
         {"TRACK01", "AVSEQ01", "AVSEQ01"},
         {},
         {"TRACK01", "TRACK02", "TRACK03"}},
        // Track 2 named as track 3 is by default, track 3 by a file.
        {"another_tracks_number",
         {"TRACK01", "TRACK03", "AVSEQ02"},
         {},
         {"TRACK01", "TRACK02", "TRACK03"}},
        // ... and by default: the case of a disc that named track 2 only.
        {"another_tracks_default",
         {"TRACK01", "TRACK03", "TRACK03"},
         {},
         {"TRACK01", "TRACK02", "TRACK03"}},
        {"own_number", {"TRACK01", "TRACK02", "AVSEQ02"}, {}, {"TRACK01", "TRACK02", "AVSEQ02"}},
        {"a_segment_items_name",
         {"TRACK01", "ITEM0001", "AVSEQ02"},
         {"ITEM0001"},
         {"TRACK01", "TRACK02", "AVSEQ02"}},
        // Falling back to TRACK02 meets a third track named TRACK02.
        {"in_rounds",
         {"TRACK01", "X", "X", "TRACK02"},
         {},
         {"TRACK01", "TRACK02", "TRACK03", "TRACK04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tracks = Tracks(c.before);
        std::vector<SegmentItem> segments;
        for (const std::string& name : c.segments)
            segments.push_back(SegmentItem{1, name});
        MakeNamesUnique(tracks, segments);
        EXPECT_EQ(c.after, NamesOf(tracks));
    }
}

// A record whose name has no bytes made libiso9660 dereference a null name
// inside the process; now the disc opens and the track keeps its number.
TEST_F(CraftedDiscs, ARecordWithoutANameIsPassedOver) {
    auto disc = Crafted("noname", [](Bytes& bin) {
        return isopatch::ForRecord(bin, "AVSEQ01.DAT;1",
                                   [](std::uint8_t* record) { record[32] = 0; }) == 1;
    });
    ASSERT_TRUE(disc);
    EXPECT_EQ("TRACK02", disc->Tracks()[1].name);
    EXPECT_EQ("", disc->TrackFileName(2));
    EXPECT_EQ("AVSEQ02", disc->Tracks()[2].name);
}

TEST_F(CraftedDiscs, NamesFromTheDiscAreSafeAndUnique) {
    struct Case {
        const char* stem;
        std::function<bool(Bytes&)> patch;
        const char* second; // the names of tracks 2 and 3
        const char* third;
        const char* secondOnDisc; // the file that named track 2, as recorded
    };
    using isopatch::Rename;
    const Case cases[] = {
        {"terminal", [](Bytes& b) { return Rename(b, "AVSEQ01.DAT;1", "A\x1b[2J\a.DAT;1"); },
         "TRACK02", "AVSEQ02", "A\x1b[2J\a.DAT"},
        {"lines", [](Bytes& b) { return Rename(b, "AVSEQ01.DAT;1", "A\nFAKE\rB.DAT;1"); },
         "TRACK02", "AVSEQ02", "A\nFAKE\rB.DAT"},
        {"slash", [](Bytes& b) { return Rename(b, "AVSEQ01.DAT;1", "../A.DAT;1"); }, "TRACK02",
         "AVSEQ02", "../A.DAT"},
        {"separator", [](Bytes& b) { return Rename(b, "AVSEQ01.DAT;1", "A \xc2\xb7 B.DAT;1"); },
         "TRACK02", "AVSEQ02", "A \xc2\xb7 B.DAT"},
        {"lower_case", [](Bytes& b) { return Rename(b, "AVSEQ01.DAT;1", "avseq01.dat;1"); },
         "TRACK02", "AVSEQ02", "avseq01.dat"},
        {"twice", [](Bytes& b) { return Rename(b, "AVSEQ02.DAT;1", "AVSEQ01.DAT;1"); }, "TRACK02",
         "TRACK03", "AVSEQ01.DAT"},
        // Track 2 named TRACK03, track 3 by no safe name: once two entries
        // of one name, of which the second converted track 2.
        {"a_later_tracks_default",
         [](Bytes& b) {
             return Rename(b, "AVSEQ01.DAT;1", "TRACK03.DAT;1") && Rename(b, "AVSEQ02.DAT;1",
                                                                          "AV\x1b"
                                                                          "EQ02.DAT;1");
         },
         "TRACK02", "TRACK03", "TRACK03.DAT"},
        // MPEGAV/AVSEQ01.DAT in track 2, MPEG2/AVSEQ01.MPG in track 3.
        {"two_folders",
         [](Bytes& b) {
             return Rename(b, "AVSEQ02.DAT;1", "AVSEQ02.OLD;1") && Rename(b, "VCD", "MPEG2") &&
                    Rename(b, "INFO.VCD;1", "AVSEQ01.MPG;1") &&
                    isopatch::SetExtent(b, "AVSEQ01.MPG;1", 823);
         },
         "TRACK02", "TRACK03", "AVSEQ01.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        auto disc = Crafted(c.stem, c.patch);
        ASSERT_TRUE(disc);
        ASSERT_EQ(3u, disc->Tracks().size());
        EXPECT_EQ(c.second, disc->Tracks()[1].name);
        EXPECT_EQ(c.third, disc->Tracks()[2].name);
        EXPECT_EQ(c.secondOnDisc, disc->TrackFileName(2));
    }
}

// What libcdio says of a bad sheet quotes its bytes: they reach the
// error's text escaped.
TEST_F(CraftedDiscs, ASheetsBytesInAnErrorAreEscaped) {
    std::filesystem::copy_file(At("vcd.bin"), At("sheet.bin"));
    std::ofstream(At("sheet.cue")) << "FILE \"sheet.bin\" BINARY\n  TRACK 01 MO\x1b[2J\aDE2/2352\n"
                                      "    INDEX 01 00:00:00\n";
    const auto opened = CDiscImage::Open(At("sheet.cue"));
    EXPECT_FALSE(opened);
    const std::string& error = opened.Error().message;
    EXPECT_NE(std::string::npos, error.find("MO\\x1b[2J\\x07DE2")) << error;
    EXPECT_EQ(std::string::npos, error.find('\x1b'));
    EXPECT_EQ(std::string::npos, error.find('\a'));
}
