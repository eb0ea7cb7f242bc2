// What a front end is given and what it converts: DAT files, images and
// their MPEG tracks, entry texts, and the disc module's errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "DeviceNode.h"
#include "DiscFixture.h"
#include "ScratchFolder.h"
#include "sevrin/SourceCatalog.h"

using namespace sevrin::sources;
using sevrin::disc::DiscError;
using sevrin::disc::TrackKind;
using sourcetest::DiscFixture;

namespace {

// The tests that need a disc image use this fixture for its At() paths. Those that only check how
// paths and names are cut use plain TEST, since they open no image.
class Catalog : public DiscFixture {};

// A raw sector takes 2352 bytes, so the file's size gives the count of sectors in the whole image,
// and a partial sector at the end is dropped. Subtracting a track's first sector gives its length
// only for the last track, which runs to the end of the file.
std::int64_t BinSectors(const std::string& bin) {
    return std::int64_t(std::filesystem::file_size(bin) / 2352);
}

} // namespace

TEST_F(Catalog, VideoCdImageGivesOneEntryForEachMpegTrack) {
    // The sheet and its data file must give the same listing. Only the texts and ids differ,
    // because they carry the path that was asked for, not that of the sheet behind it.
    for (const char* name : {"vcd.cue", "vcd.bin"}) {
        SCOPED_TRACE(name);
        CSourceCatalog catalog;
        auto listing = catalog.Describe(At(name));
        ASSERT_TRUE(listing) << listing.Error().message;
        EXPECT_EQ(SourceKind::kImage, listing->kind);
        // The file system track is listed but converts to nothing.
        ASSERT_EQ(3u, listing->tracks.size());
        // Entries skip track 1, so their index is not the track's: entries[0] is track 2 and
        // entries[1] is track 3.
        ASSERT_EQ(2u, listing->entries.size());
        const ConversionEntry& first = listing->entries[0];
        const ConversionEntry& second = listing->entries[1];
        EXPECT_EQ(At(name) + " \u00b7 AVSEQ01", first.text);
        EXPECT_EQ((EntryId{At(name), EntryKind::kTrack, 2}), first.id);
        EXPECT_EQ("AVSEQ01", first.name);
        EXPECT_EQ(TrackKind::kVideoCd, first.kind);
        // Track 2 starts at sector 450 and track 3 at 823, which leaves 373 sectors, or 877296
        // bytes.
        EXPECT_EQ(823 - 450, first.sectors);
        EXPECT_EQ(first.sectors * 2352, first.bytes);
        // Sectors play at 75 a second. Multiplying first keeps the part of a second that integer
        // division would lose: 373 * 100 / 75 is 497, or 4.97 seconds.
        EXPECT_EQ(first.sectors * 100 / 75, first.Hundredths());
        EXPECT_TRUE(first.IsTrack());
        // Both from the image's file name, whatever the disc calls itself.
        EXPECT_EQ("vcd", first.folder);
        EXPECT_EQ("vcd", second.folder);
        EXPECT_EQ(3, second.id.number);
        EXPECT_EQ("AVSEQ02", second.name);
        // The last track has no following track to end it, so its expected length comes from the
        // size of the data file.
        EXPECT_EQ(BinSectors(At("vcd.bin")) - 823, second.sectors);
        EXPECT_EQ(second.sectors * 2352, second.bytes);
    }
}

TEST_F(Catalog, SuperVideoCdImageGivesItsMpeg2Track) {
    CSourceCatalog catalog;
    auto listing = catalog.Describe(At("svcd.cue"));
    ASSERT_TRUE(listing) << listing.Error().message;
    ASSERT_EQ(1u, listing->entries.size());
    EXPECT_EQ("AVSEQ01", listing->entries[0].name);
    EXPECT_EQ(TrackKind::kSuperVideoCd, listing->entries[0].kind);
    // The only MPEG track starts at sector 450 and runs to the end of the data file.
    EXPECT_EQ(BinSectors(At("svcd.bin")) - 450, listing->entries[0].sectors);
}

// The DAT file is made from a track of the image, so the disc's own entry supplies the expected
// kind, sectors and bytes.
TEST_F(Catalog, DatFileIsOneEntryWithItsSectorsAndKind) {
    sevtest::TempDir dir;
    CSourceCatalog catalog;
    auto disc = catalog.Describe(At("svcd.cue"));
    ASSERT_TRUE(disc) << disc.Error().message;
    const std::string path = dir / "avseq01.dat";
    // tracks[1] and entries[0] are the same track 2: the track list counts the file system track,
    // the entry list does not.
    ASSERT_TRUE(sourcetest::WriteBytes(path, TrackAsDat(At("svcd.bin"), disc->tracks[1])));

    auto listing = catalog.Describe(path);
    ASSERT_TRUE(listing) << listing.Error().message;
    EXPECT_EQ(SourceKind::kDatFile, listing->kind);
    EXPECT_TRUE(listing->tracks.empty());
    ASSERT_EQ(1u, listing->entries.size());
    const ConversionEntry& entry = listing->entries[0];
    EXPECT_EQ(path, entry.text);
    EXPECT_EQ((EntryId{path, EntryKind::kDatFile, 0}), entry.id);
    EXPECT_FALSE(entry.IsTrack());
    EXPECT_EQ("avseq01", entry.name);
    EXPECT_EQ(TrackKind::kSuperVideoCd, entry.kind);
    EXPECT_EQ(disc->entries[0].sectors, entry.sectors);
    // The size is that of the whole file, with the 44 bytes ahead of the sectors, while the sector
    // count leaves them out. Ten sectors would make 23520 + 44 = 23564 bytes.
    EXPECT_EQ(44 + disc->entries[0].bytes, entry.bytes);

    // A DAT file that is not there yet is still an entry: its conversion
    // says what is wrong, as it always has.
    listing = catalog.Describe(dir / "gone.dat");
    ASSERT_TRUE(listing);
    // With no file there is no size to report and nothing to probe. Code that adds up sizes has to
    // allow for the -1.
    EXPECT_EQ(-1, listing->entries[0].bytes);
    EXPECT_EQ(TrackKind::kNone, listing->entries[0].kind);
}

TEST_F(Catalog, DiscsThatCannotBeOpenedGiveTheDiscModulesText) {
    sevtest::TempDir dir;
    std::filesystem::copy_file(At("vcd.cue"), dir / "lone.cue");
    {
        // The inner scope closes the stream, so the text is on disk before the catalog reads it.
        std::ofstream junk(dir / "junk.bin");
        junk << "no sectors here";
    }
    struct Case {
        std::string path;
        DiscError code;
        const char* says;
    };
    // Each path fails at a different step: a sheet that can be read but names an absent file, a
    // data file with no sheet to describe it, and a sheet that does not exist itself.
    const Case cases[] = {
        {dir / "lone.cue", DiscError::kMissingFile, "\"vcd.bin\", which is missing"},
        {dir / "junk.bin", DiscError::kMalformedSheet, "no sheet lies beside it"},
        {dir / "gone.cue", DiscError::kCannotOpen, "gone.cue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CSourceCatalog catalog;
        const auto listing = catalog.Describe(c.path);
        EXPECT_FALSE(listing);
        const std::string& error = listing.Error().message;
        EXPECT_EQ(c.code, listing.Error().code);
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        // This asks the catalog that has just failed to describe the path: a failed open must
        // leave no disc behind to be handed out.
        EXPECT_EQ(nullptr, catalog.OpenDisc(c.path));
    }
}

TEST(SourceKinds, AreTakenFromTheExtensionOrTheDevice) {
    // Case does not matter, and only the file name's own extension counts: "/m/cue" has no dot,
    // the dot of "/m.cue/file" is in its folder, and that of "/m/.cue" is a leading one. What is
    // neither an image nor a device falls to kDatFile, .MPG included. A path under /dev is a drive
    // even when no such node exists.
    const std::pair<const char*, SourceKind> cases[] = {
        {"/m/movie.cue", SourceKind::kImage},     {"/m/MOVIE.CUE", SourceKind::kImage},
        {"/m/movie.bin", SourceKind::kImage},     {"/m/movie.nrg", SourceKind::kImage},
        {"/m/movie.toc", SourceKind::kImage},     {"/m/AVSEQ01.DAT", SourceKind::kDatFile},
        {"/m/AVSEQ01.MPG", SourceKind::kDatFile}, {"/m/cue", SourceKind::kDatFile},
        {"/m.cue/file", SourceKind::kDatFile},    {"movie.cue", SourceKind::kImage},
        {"/m/movie.img", SourceKind::kImage},     {"/m/movie.MDF", SourceKind::kImage},
        {"/m/movie.ccd", SourceKind::kImage},     {"/m/movie.mds", SourceKind::kImage},
        {"/m/.cue", SourceKind::kDatFile},        {"/dev/no-such-drive", SourceKind::kDrive},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(kind, KindOfPath(path)) << path;
    // A block device anywhere is a drive: the test's own node, never one of
    // the system's.
    testfix::ScratchFolder scratch("catalog-kinds");
    // The node is named like a sheet on purpose: going by its extension alone would give kImage,
    // so the device check has to win.
    const std::string device = (scratch / "movie.cue").string();
    // Making a block device usually needs privileges. Where it is refused, this check is skipped
    // and the test still passes.
    if (testfix::MakeBlockDevice(device)) {
        EXPECT_EQ(SourceKind::kDrive, KindOfPath(device)) << device;
    }
}

// The one cut rule of a source's name: the extension is from the file
// name's last "." that is not one of its leading dots.
TEST(SourceNames, OneCutRuleGivesTheExtensionTheStemAndTheDatRule) {
    struct Case {
        const char* path;
        const char* extension;
        const char* stem;
        bool dat;
    };
    // The extension comes back in lower case while the stem keeps its case. In "..x.y.dat" the two
    // leading dots are passed over and the last dot cuts, giving "..x.y" and ".dat". A name of
    // only leading dots and letters, such as ".dat", is all stem, and a dot at the very end gives
    // the extension ".".
    const Case cases[] = {
        {"/m/movie.part1.dat", ".dat", "movie.part1", true},
        {"/cd/MPEGAV/AVSEQ01.DAT", ".dat", "AVSEQ01", true},
        {"a.b.DaT", ".dat", "a.b", true},
        {"/m/.hidden.dat", ".dat", ".hidden", true},
        {"/m/..x.y.dat", ".dat", "..x.y", true},
        {"/m/.dat", "", ".dat", false},
        {"/m/..dat", "", "..dat", false},
        {"/m/.hidden", "", ".hidden", false},
        {"/m/movie.dat.mpg", ".mpg", "movie.dat", false},
        {"/m.dat/movie", "", "movie", false},
        {"/m/bdat", "", "bdat", false},
        {"/m/x.", ".", "x", false},
        {"/m/", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.extension, ExtensionOf(c.path)) << c.path;
        EXPECT_EQ(c.stem, StemOf(c.path)) << c.path;
        EXPECT_EQ(c.dat, IsDatName(c.path)) << c.path;
    }
    // Four bytes are needed and must match in case; what follows them is ignored.
    EXPECT_TRUE(IsRiffHead("RIFF\x10", 5));
    EXPECT_FALSE(IsRiffHead("RIF", 3));
    EXPECT_FALSE(IsRiffHead("riff", 4));
}

// The texts list the images from the one table, in its order.
TEST(SourceNames, TheImageExtensionsAreListedFromTheirTable) {
    // The order is spelled out here, so adding or moving an extension in the table means changing
    // both of these strings too.
    EXPECT_EQ(".cue, .toc, .nrg, .ccd, .mds, .chd, .bin, .img, .mdf", ImageExtensionList(", "));
    EXPECT_EQ("*.cue *.toc *.nrg *.ccd *.mds *.chd *.bin *.img *.mdf", ImageExtensionList(" ", "*"));
    for (const ImageExtension& image : kImageExtensions) {
        const ImageExtension* found = FindImageExtension(std::string("/m/A") + image.extension);
        ASSERT_NE(nullptr, found) << image.extension;
        EXPECT_STREQ(image.extension, found->extension);
        // A data file's sheets are images too.
        for (const char* sheet : image.sheets) {
            // Unused places in a row's list of sheets are null and must be skipped before a string
            // is built from them.
            if (sheet) {
                EXPECT_EQ(ImageRole::kSheet, FindImageExtension(std::string("x") + sheet)->role)
                    << sheet;
            }
        }
    }
    EXPECT_EQ(nullptr, FindImageExtension("/m/movie.dat"));
}

TEST(DiscFolders, AreTheImagesNameOrTheDrivesVolumeIdWhenItIsSafe) {
    struct Case {
        const char* path;
        SourceKind kind;
        // A std::string and not a C string, so that the case with a NUL inside keeps its three
        // bytes. Cut at the NUL it would be plain "A", and the case would test nothing.
        std::string volumeId;
        const char* folder;
    };
    // An image ignores the volume id and gives its stem. A drive gives its volume id only if that
    // can serve as a folder name: empty ids, "." and "..", slashes, spaces, lower case, control
    // bytes and non-ASCII bytes all fall back to the node's name. That name is kept whole, so
    // "/run/drive.cue" as a drive gives "drive.cue", not "drive".
    const Case cases[] = {
        {"/media/movie-cd1.cue", SourceKind::kImage, "MOVIE_CD2", "movie-cd1"},
        {"/media/movie.part1.bin", SourceKind::kImage, "", "movie.part1"},
        {"/m/..cue", SourceKind::kImage, "", "..cue"},
        {"/m/.cue", SourceKind::kImage, "", ".cue"},
        {"movie", SourceKind::kImage, "", "movie"},
        {"/dev/sr0", SourceKind::kDrive, "MOVIE_CD1", "MOVIE_CD1"},
        {"/dev/sr0", SourceKind::kDrive, "VOL.1_2", "VOL.1_2"},
        {"/dev/sr0", SourceKind::kDrive, "", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, ".", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "..", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "../../ETC", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "A/B", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "MOVIE CD1", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "movie", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "A\x1b[2J", "sr0"},
        {"/dev/sr0", SourceKind::kDrive, std::string("A\0B", 3), "sr0"},
        {"/dev/sr0", SourceKind::kDrive, "FILM\xc3\xa9", "sr0"},
        {"/run/drive.cue", SourceKind::kDrive, "", "drive.cue"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, DiscFolderName(c.path, c.kind, c.volumeId))
            << c.path << " " << ::testing::PrintToString(c.volumeId);
}

// The text is for showing. A file may bear such a name itself, so entries are looked up by their
// EntryId and not by this text.
TEST(EntryTexts, ATrackShowsItsDiscAndName) {
    EXPECT_EQ("/m/movie.cue \u00b7 AVSEQ01", TrackEntryText("/m/movie.cue", "AVSEQ01"));
}

// What the front ends list or convert for the sources they are given.
TEST_F(Catalog, SourcesGiveTheirEntries) {
    sevtest::TempDir dir;
    CopyVideoCd(dir.Path().string(), "movie");
    CSourceCatalog catalog;
    // A DAT file is its path, read by nothing: a missing one fails at its
    // conversion.
    SourceEntries dat = catalog.EntriesOf(dir / "MPEGAV/AVSEQ01.DAT");
    EXPECT_EQ(DiscError::kNone, dat.failure.code);
    ASSERT_EQ(1u, dat.entries.size());
    EXPECT_EQ(dir / "MPEGAV/AVSEQ01.DAT", dat.entries[0].text);
    EXPECT_EQ(EntryKind::kDatFile, dat.entries[0].id.kind);
    EXPECT_EQ("AVSEQ01", dat.entries[0].name);

    // The file system track is no entry.
    SourceEntries disc = catalog.EntriesOf(dir / "movie.cue");
    EXPECT_EQ(DiscError::kNone, disc.failure.code) << disc.failure.message;
    std::vector<std::string> names;
    for (const ConversionEntry& entry : disc.entries) {
        EXPECT_EQ(dir / "movie.cue", entry.id.source);
        names.push_back(entry.name);
    }
    EXPECT_EQ((std::vector<std::string>{"AVSEQ01", "AVSEQ02"}), names);

    // A source that fails gives no entries and says why in failure, so a caller has to look there
    // to tell it from a disc without MPEG tracks.
    SourceEntries gone = catalog.EntriesOf(dir / "gone.cue");
    EXPECT_TRUE(gone.entries.empty());
    EXPECT_EQ(DiscError::kCannotOpen, gone.failure.code);
    EXPECT_NE(std::string::npos, gone.failure.message.find("gone.cue")) << gone.failure.message;
}

TEST_F(Catalog, FindsTheEntryOfAnId) {
    sevtest::TempDir dir;
    // The test works on its own copy because it renames the data file further down.
    CopyVideoCd(dir.Path().string(), "movie");
    CSourceCatalog catalog;
    const auto track = [&](int number) {
        return EntryId{dir / "movie.cue", EntryKind::kTrack, number};
    };
    // The disc is opened at the first entry that needs it, and then kept.
    auto entry = catalog.Find(track(3));
    ASSERT_TRUE(entry) << entry.Error().message;
    EXPECT_EQ("AVSEQ02", entry->name);
    sevrin::disc::CDiscImage* disc = catalog.OpenDisc(dir / "movie.cue");
    ASSERT_TRUE(disc);
    // The same pointer twice shows that the catalog keeps the disc and lends it out, and does not
    // open it for each call.
    EXPECT_EQ(disc, catalog.OpenDisc(dir / "movie.cue"));

    const auto missing = catalog.Find(track(9));
    EXPECT_FALSE(missing);
    EXPECT_EQ(DiscError::kNoSuchEntry, missing.Error().code);
    EXPECT_NE(std::string::npos, missing.Error().message.find("9")) << missing.Error().message;
    // The file system track converts to nothing: it is no entry.
    EXPECT_FALSE(catalog.Find(track(1)));
    // A disc is converted by its tracks, never whole.
    const auto whole = catalog.Find(EntryId{dir / "movie.cue"});
    EXPECT_FALSE(whole);
    EXPECT_FALSE(whole.Error().message.empty());
    // From here on a fresh open would fail, since the sheet names a file that has moved. The
    // lookups below can succeed only through the disc already open, so this must stay after the
    // first Find.
    std::filesystem::rename(dir / "movie.bin", dir / "moved.bin");
    EXPECT_TRUE(catalog.Find(track(2))) << "kept open";
    // An id resolves to its open disc and its sectors in one call, without
    // opening the disc again.
    auto on = catalog.Resolve(track(3));
    ASSERT_TRUE(on) << on.Error().message;
    EXPECT_EQ(disc, on->disc);
    // Resolve must agree with Find on the entry, and adds the run of sectors and the rule for
    // which of them are kept.
    EXPECT_EQ(*entry, on->entry);
    EXPECT_EQ(3, on->run.number);
    EXPECT_EQ(disc->FindTrack(3)->firstLsn, on->run.firstLsn);
    EXPECT_EQ(sevrin::KeptRule::kTrack, on->rule);
    EXPECT_FALSE(catalog.Resolve(track(9)));
    // A DAT file lies on no disc, so there is no open disc or run to give back; Find is the call
    // for such an id.
    const auto dat = catalog.Resolve(EntryId{dir / "MPEGAV/AVSEQ01.DAT"});
    EXPECT_FALSE(dat);
    EXPECT_FALSE(dat.Error().message.empty());

    // A DAT file is its path, even one that looks like a track's text.
    const std::string odd = dir / "movie.cue \u00b7 AVSEQ01";
    ASSERT_TRUE(sourcetest::WriteBytes(odd, datfix::MakeRiffHeader(0)));
    entry = catalog.Find(EntryId{odd});
    ASSERT_TRUE(entry) << entry.Error().message;
    EXPECT_FALSE(entry->IsTrack());
    EXPECT_EQ(odd, entry->text);
}
