// Whole discs mastered by vcdxbuild (tests/fixtures/make-whole-discs): what
// their file systems say (kind, album, volume, norm, play lists), their
// segment items and entry points where vcd-info puts them, and each item's
// sectors converting to what vcdxrip extracts and what was mastered.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "DatWriter.h"
#include "DiscImage.h"
#include "IsoFileSystem.h"
#include "PsdLayout.h"
#include "TestSupport.h"
#include "Walks.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

using namespace sevrin::disc;
using datfix::Bytes;
using sevtest::TempDir;

namespace {

class WholeDiscs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string command =
            std::string(MAKE_WHOLE_DISCS) + " '" + dir_->Path().string() + "' >/dev/null 2>&1";
        made_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "ffmpeg or vcdxbuild failed: scripts/setup"; }
    static std::string At(const std::string& name) { return *dir_ / name; }

    static std::unique_ptr<CDiscImage> Open(const std::string& name) {
        auto opened = CDiscImage::Open(At(name));
        EXPECT_TRUE(opened) << opened.Error().message;
        return opened ? std::move(*opened) : nullptr;
    }

    static TempDir* dir_;
    static bool made_;
};
TempDir* WholeDiscs::dir_ = nullptr;
bool WholeDiscs::made_ = false;

Bytes ReadAll(sevrin::CSectorSource& source) {
    Bytes out(std::size_t(source.Size()));
    const std::int64_t got = source.ReadAt(0, out.data(), out.size());
    EXPECT_EQ(source.Size(), got);
    return out;
}

// What the library makes of a segment item's sectors: its system stream,
// or with kSelectVideo its video stream.
Bytes ConvertedOf(sevrin::CSectorSource& source, int select = -1) {
    TempDir out;
    sevrin::CallContext call;
    if (select < 0) {
        EXPECT_EQ(1, sevrin::ConvertSystemStream(source, out / "item.mpg", call));
        return datfix::ReadFileBytes(out / "item.mpg");
    }
    EXPECT_EQ(1, sevrin::ConvertElementaryStreams(source, out / "item", call, select));
    return datfix::ReadFileBytes(out / "item.vbs");
}

// The data fields of the real-time Form 2 sectors of raw sectors, whatever
// their coding and channel (the empty ones too, as vcdxrip keeps them).
Bytes MpegPayloadOf(const Bytes& raw) {
    Bytes payload;
    for (std::size_t at = 0; at + 2352 <= raw.size(); at += 2352) {
        const std::uint8_t submode = raw[at + 18];
        if ((submode & 0x60) == 0x60)
            payload.insert(payload.end(), raw.begin() + std::ptrdiff_t(at) + 24,
                           raw.begin() + std::ptrdiff_t(at) + 24 + 2324);
    }
    return payload;
}

struct Item {
    int number;
    const char* name;
    SegmentKind kind;
    int firstLsn; // as vcd-info lists them
    int sectors;
    const char* mastered;
    const char* video; // a still's video stream as ffmpeg copies it out
};

struct Entry {
    int track;
    int lsn; // as vcd-info lists them
    int index;
};

void ExpectEntries(const CDiscImage& disc, const std::vector<Entry>& expected) {
    ASSERT_EQ(expected.size(), disc.EntryPoints().size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const EntryPoint& entry = disc.EntryPoints()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(int(i) + 1, entry.number);
        EXPECT_EQ(expected[i].track, entry.track);
        EXPECT_EQ(expected[i].lsn, entry.lsn);
        EXPECT_EQ(expected[i].index, entry.index);
        EXPECT_EQ(entry.lsn - disc.FindTrack(entry.track)->firstLsn, entry.sectorInTrack);
    }
}

// What vcd-info lists of a disc: each "ENTRY[nn]: ... LSN n" and each
// "SEGMENT[nnnn]: ... LSN n ..., n sectors", as (LSN, sectors) pairs.
struct VcdInfoListing {
    std::vector<int> entries;
    std::vector<std::pair<int, int>> segments;
};

VcdInfoListing VcdInfo(const std::string& cue) {
    VcdInfoListing listing;
    const std::string command = "vcd-info --no-banner -i '" + cue + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return listing;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        int lsn = 0, sectors = 0;
        const char* at = std::strstr(line, "LSN");
        if (std::strstr(line, " ENTRY[") && at && std::sscanf(at, "LSN %d", &lsn) == 1)
            listing.entries.push_back(lsn);
        if (std::strstr(line, " SEGMENT[") && at && std::strstr(line, "sectors") &&
            std::sscanf(std::strrchr(line, ',') + 1, " %d sectors", &sectors) == 1 &&
            std::sscanf(at, "LSN %d", &lsn) == 1)
            listing.segments.emplace_back(lsn, sectors);
    }
    ::pclose(pipe);
    return listing;
}

} // namespace

TEST_F(WholeDiscs, VideoCdTellsItsKindAlbumVolumeAndNorm) {
    auto disc = Open("vcd20.cue");
    ASSERT_TRUE(disc);
    const DiscInfo& info = disc->Info();
    EXPECT_TRUE(info.hasFileSystem);
    EXPECT_EQ(DiscKind::kVideoCd20, info.kind);
    EXPECT_STREQ("Video CD 2.0", DiscKindName(info.kind));
    EXPECT_EQ("VIDEO_CD", info.systemId);
    EXPECT_EQ("MOVIE", info.albumId);
    EXPECT_EQ("MOVIE", info.volumeId);
    EXPECT_EQ(1, info.volumeNumber);
    EXPECT_EQ(2, info.volumeCount);
    // A PAL track and an NTSC one.
    EXPECT_EQ(VideoNorm::kMixed, info.norm);
    // One play list and the end list that it leads to.
    EXPECT_EQ(1, info.lists.playLists);
    EXPECT_EQ(1, info.lists.endLists);
    EXPECT_EQ(0, info.lists.selectionLists);
    EXPECT_EQ(1, info.listIds);
    EXPECT_EQ("AVSEQ01", disc->Tracks()[1].name);
    EXPECT_EQ("AVSEQ01.DAT", disc->TrackFileName(2));
    EXPECT_EQ("TRACK01", disc->Tracks()[0].name);
    EXPECT_EQ("", disc->TrackFileName(1));
}

TEST_F(WholeDiscs, SuperVideoCdTellsItsKindAlbumVolumeAndNorm) {
    auto disc = Open("svcd.cue");
    ASSERT_TRUE(disc);
    const DiscInfo& info = disc->Info();
    EXPECT_EQ(DiscKind::kSuperVideoCd, info.kind);
    EXPECT_EQ("SUPERVCD", info.systemId);
    EXPECT_EQ("SHOW", info.albumId);
    EXPECT_EQ(2, info.volumeNumber);
    EXPECT_EQ(2, info.volumeCount);
    EXPECT_EQ(VideoNorm::kPal, info.norm);
    EXPECT_EQ(1, info.lists.playLists);
    EXPECT_EQ("AVSEQ01", disc->Tracks()[1].name);
    EXPECT_EQ("AVSEQ01.MPG", disc->TrackFileName(2));
}

TEST_F(WholeDiscs, EntryPointsLieWhereVcdInfoPutsThem) {
    auto vcd = Open("vcd20.cue");
    ASSERT_TRUE(vcd);
    ExpectEntries(*vcd, {{2, 858, 1}, {2, 972, 2}, {2, 1016, 3}, {3, 1305, 1}, {3, 1419, 2}});
    auto svcd = Open("svcd.cue");
    ASSERT_TRUE(svcd);
    ExpectEntries(*svcd, {{2, 676, 1}, {2, 725, 2}, {2, 751, 3}});
}

// The entry points and segment items of each disc are those vcd-info lists.
TEST_F(WholeDiscs, EntriesAndItemsAreThoseOfVcdInfo) {
    for (const char* image : {"vcd20.cue", "svcd.cue", "svcd2a.cue", "vcd11.cue", "hqvcd.cue"}) {
        SCOPED_TRACE(image);
        auto disc = Open(image);
        ASSERT_TRUE(disc);
        const VcdInfoListing listed = VcdInfo(At(image));
        ASSERT_FALSE(listed.entries.empty()) << "vcd-info lists no entry";
        std::vector<int> entries;
        for (const EntryPoint& entry : disc->EntryPoints())
            entries.push_back(entry.lsn);
        EXPECT_EQ(listed.entries, entries);
        std::vector<std::pair<int, int>> segments;
        for (const SegmentItem& item : disc->Segments())
            segments.emplace_back(item.firstLsn, item.sectors);
        EXPECT_EQ(listed.segments, segments);
    }
}

// Each item is the run of sectors its file covers: its MPEG sectors carry
// vcdxrip's itemNNNN.mpg and the stream that was mastered, and converted by
// the segment item's rule it gives them (a still's empty sectors included),
// and a still's video stream as ffmpeg copies it out; the last item too
// when it ends with the first track's last sector.
TEST_F(WholeDiscs, SegmentItemsConvertToWhatWasMastered) {
    struct Disc {
        const char* image;
        const char* rip;
        std::vector<Item> items;
        bool lastEndsFirstTrack;
    };
    const std::vector<Disc> discs = {
        {"vcd20.cue",
         "rip-vcd20",
         {{1, "ITEM0001", SegmentKind::kStill, 225, 13, "still.mpg", "still.m1v"},
          {2, "ITEM0002", SegmentKind::kHighResStill, 375, 17, "hires.mpg", "hires.m1v"},
          {3, "ITEM0003", SegmentKind::kMotion, 525, 148, "clip.mpg", nullptr}},
         false},
        {"svcd.cue",
         "rip-svcd",
         {{1, "ITEM0001", SegmentKind::kStill, 225, 11, "sstill.mpg", "sstill.m2v"},
          {2, "ITEM0002", SegmentKind::kMotion, 375, 104, "sclip.mpg", nullptr}},
         false},
        {"pregap/edge.toc",
         "rip-edge",
         {{1, "ITEM0001", SegmentKind::kMotion, 225, 150, "edgeclip.mpg", nullptr}},
         true},
    };
    for (const Disc& d : discs) {
        SCOPED_TRACE(d.image);
        auto disc = Open(d.image);
        ASSERT_TRUE(disc);
        ASSERT_EQ(d.items.size(), disc->Segments().size());
        EXPECT_EQ(d.lastEndsFirstTrack,
                  disc->Segments().back().LastLsn() == disc->Tracks().front().lastLsn);
        for (std::size_t i = 0; i < d.items.size(); ++i) {
            const Item& want = d.items[i];
            const SegmentItem& item = disc->Segments()[i];
            SCOPED_TRACE(want.name);
            EXPECT_EQ(want.number, item.number);
            EXPECT_EQ(want.name, item.name);
            EXPECT_EQ(want.kind, item.kind) << int(item.kind);
            EXPECT_TRUE(item.pal);
            EXPECT_EQ(want.firstLsn, item.firstLsn);
            EXPECT_EQ(want.sectors, item.sectors);
            EXPECT_EQ(&item, disc->FindSegment(want.number));
            auto source = disc->MakeSegmentSource(item);
            EXPECT_EQ(std::int64_t(want.sectors) * 2352, source->Size());
            const Bytes mastered = datfix::ReadFileBytes(At(want.mastered));
            const std::string ripped =
                std::string(d.rip) + "/item000" + std::to_string(want.number) + ".mpg";
            EXPECT_TRUE(datfix::ReadFileBytes(At(ripped)) == mastered);
            EXPECT_TRUE(MpegPayloadOf(ReadAll(*source)) == mastered);
            EXPECT_TRUE(ConvertedOf(*source) == mastered);
            if (want.video) {
                const Bytes video = ConvertedOf(*source, sevrin::kSelectVideo);
                EXPECT_FALSE(video.empty());
                EXPECT_TRUE(datfix::ReadFileBytes(At(want.video)) == video);
            }
            EXPECT_TRUE(source->PassedOver().empty());
        }
        EXPECT_EQ(nullptr, disc->FindSegment(0));
        EXPECT_EQ(nullptr, disc->FindSegment(int(d.items.size()) + 1));
    }
}

// A disc mastered by vcdimager without segment items or play lists.
TEST_F(WholeDiscs, TwoAudioStreamDiscHasNoItemsAndOneEntry) {
    auto disc = Open("svcd2a.cue");
    ASSERT_TRUE(disc);
    EXPECT_EQ(DiscKind::kSuperVideoCd, disc->Info().kind);
    EXPECT_EQ("LANGUAGES", disc->Info().albumId);
    EXPECT_EQ(1, disc->Info().volumeCount);
    EXPECT_TRUE(disc->Segments().empty());
    ASSERT_EQ(1u, disc->EntryPoints().size());
    EXPECT_EQ(disc->Tracks()[1].firstLsn, disc->EntryPoints()[0].lsn);
}

// vcdimager puts a Super Video CD's second audio stream in channel 2: the
// probe of a track's kind and the walk agree that those sectors are MPEG.
TEST_F(WholeDiscs, ASecondAudioStreamInChannel2IsMpegToTheProbeAndTheWalk) {
    auto disc = Open("svcd2a.cue");
    ASSERT_TRUE(disc);
    auto source = disc->MakeTrackSource(disc->Tracks()[1]);
    const Bytes track = ReadAll(*source);
    int channel2 = 0;
    for (std::size_t at = 0; at + sevrin::kSectorSize <= track.size(); at += sevrin::kSectorSize) {
        const std::uint8_t* sector = track.data() + at;
        const bool pack = sevrin::FirstPackKind(sector) == sevrin::PackKind::kMpeg2;
        EXPECT_EQ(pack, sevrin::IsKeptRawSector(sector)) << "sector " << at / sevrin::kSectorSize;
        channel2 += pack && sector[17] == 2;
    }
    EXPECT_GT(channel2, 0);
}

// Discs of every kind vcdimager masters, told apart by their INFO file.
TEST_F(WholeDiscs, EveryKindOfDiscIsToldApart) {
    const std::pair<const char*, DiscKind> discs[] = {{"vcd11.cue", DiscKind::kVideoCd11},
                                                      {"vcd20.cue", DiscKind::kVideoCd20},
                                                      {"svcd.cue", DiscKind::kSuperVideoCd},
                                                      {"hqvcd.cue", DiscKind::kHqVideoCd}};
    for (const auto& [image, kind] : discs) {
        SCOPED_TRACE(image);
        auto disc = Open(image);
        ASSERT_TRUE(disc);
        EXPECT_EQ(kind, disc->Info().kind) << DiscKindName(disc->Info().kind);
        EXPECT_EQ("AVSEQ01", disc->Tracks()[1].name);
    }
}

namespace {

// A file of a disc's first track, as its bytes.
Bytes DiscFile(CDiscImage& disc, const char* folder, const char* name) {
    const UserDataRead read = UserDataOf(disc.Reader());
    IsoVolume volume;
    Bytes bytes;
    EXPECT_EQ(IsoStatus::kOk, ReadIsoVolume(read, volume));
    const IsoFile* file = volume.Find(folder, name);
    EXPECT_TRUE(file) << folder << "/" << name;
    if (file) {
        EXPECT_TRUE(ReadIsoFile(read, *file, 1 << 20, bytes));
    }
    return bytes;
}

} // namespace

// The PSD and LOT files vcdxbuild wrote for the menus of make-whole-discs
// are byte for byte what the published layout says of those menus (so the
// layout fixture is true), and the disc reads them as those menus.
TEST_F(WholeDiscs, MenusAreWhatThePublishedLayoutSays) {
    using psdfix::kOff;
    // menu.xml: a selection list, two play lists (one rejected), an end
    // list; in PSD_X the selection list is extended, with empty areas.
    psdfix::Psd::Selection menu;
    menu.prev = 7, menu.next = 4, menu.back = 9, menu.byDefault = 7, menu.timeoutLink = 4;
    menu.timeout = 5, menu.loop = 0x83, menu.item = 1000, menu.choices = {4, 7, 0};
    psdfix::Psd psd;
    psd.SelectionList(menu)
        .PlayList(2, 0, 7, 0, 68, 61, 80, {2, 101})
        .PlayList(0x8003, kOff, 9, 0, 0, 255, 0, {3})
        .EndList();
    menu.type = 0x1A, menu.prev = 10, menu.next = 7, menu.back = 12, menu.byDefault = 10;
    menu.timeoutLink = 7, menu.choices = {7, 10, 0};
    menu.areas.assign(7, psdfix::Area{});
    psdfix::Psd extended;
    extended.SelectionList(menu)
        .PlayList(2, 0, 10, 0, 68, 61, 80, {2, 101})
        .PlayList(0x8003, kOff, 12, 0, 0, 255, 0, {3})
        .EndList();
    // smenu.xml: a Super Video CD's selection list carries its areas and
    // its default is by entry point, number keys off; the end list leads
    // to disc 2.
    psdfix::Psd::Selection smenu;
    smenu.flags = 1, smenu.prev = 9, smenu.next = 6, smenu.back = 11, smenu.byDefault = 0xFFFD;
    smenu.timeoutLink = 6, smenu.timeout = 66, smenu.loop = 2, smenu.item = 2;
    smenu.choices = {6, 9};
    smenu.areas = {{}, {1, 2, 3, 4}, {}, {}, {10, 20, 100, 120}, {}};
    psdfix::Psd super;
    super.SelectionList(smenu)
        .PlayList(2, 0, 9, 0, 68, 61, 80, {2, 101})
        .PlayList(0x8003, kOff, 11, 0, 0, 255, 0, {3})
        .EndList(2, 1000);

    auto vcd = Open("menu.cue");
    auto svcd = Open("smenu.cue");
    ASSERT_TRUE(vcd && svcd);
    EXPECT_EQ(psd.bytes, DiscFile(*vcd, "VCD", "PSD.VCD"));
    EXPECT_EQ(psdfix::Lot({{1, 0}, {2, 4}, {4, 9}}), DiscFile(*vcd, "VCD", "LOT.VCD"));
    EXPECT_EQ(extended.bytes, DiscFile(*vcd, "EXT", "PSD_X.VCD"));
    EXPECT_EQ(psdfix::Lot({{1, 0}, {2, 7}, {4, 12}}), DiscFile(*vcd, "EXT", "LOT_X.VCD"));
    EXPECT_EQ(super.bytes, DiscFile(*svcd, "SVCD", "PSD.SVD"));
    EXPECT_EQ(psdfix::Lot({{1, 0}, {2, 6}, {4, 11}}), DiscFile(*svcd, "SVCD", "LOT.SVD"));

    // Read from the disc: its files named, entries placed in their tracks.
    const DiscInfo& info = vcd->Info();
    ASSERT_TRUE(info.playback && info.extendedPlayback);
    EXPECT_EQ("VCD/PSD.VCD", info.playback->psdFile);
    EXPECT_EQ("EXT/PSD_X.VCD", info.extendedPlayback->psdFile);
    ASSERT_EQ(4u, info.playback->lists.size());
    EXPECT_EQ(PsdListKind::kExtendedSelectionList, info.extendedPlayback->lists[0].kind);
    const PlayItem entry = info.playback->lists[1].items[1];
    EXPECT_EQ(PlayItemKind::kEntry, entry.kind);
    EXPECT_EQ(2, entry.track);
    EXPECT_EQ(2, entry.index);
    ASSERT_TRUE(svcd->Info().playback);
    EXPECT_EQ("SVCD/PSD.SVD", svcd->Info().playback->psdFile);
    EXPECT_FALSE(svcd->Info().extendedPlayback);
    EXPECT_EQ(PsdLinkKind::kMultiDefaultNoNumbers,
              svcd->Info().playback->lists[0].defaultLink.kind);
    // A disc without a PSD has no playback control.
    auto plain = Open("svcd2a.cue");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->Info().playback);
}
