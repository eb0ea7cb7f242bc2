// Sheets and tables that are wrong: each refused with its own reason,
// naming the sheet and what in it is wrong, bytes from the sheet escaped,
// nothing written, no read that waits; and what the sheet parsers make of
// gaps, several files and lengths, seen in their tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include "DiscImage.h"
#include "TestSupport.h"
#include "images/ImageReader.h"
#include "images/ImageTable.h"
#include "images/SheetText.h"
#include "images/Sheets.h"

using namespace sevrin::disc;
using sevtest::TempDir;

namespace {

// 1200 sectors of 2352 bytes are 2822400 bytes, or 00:16:00 at 75 sectors a second. The cases lean
// on this length: an INDEX at 00:06:00 (sector 450) lies inside the file, one at 00:20:00 (sector
// 1500) past its end. Change it and those cases may fail for another reason than the one they
// expect.
constexpr int kDataSectors = 1200;

// One sheet that must be refused, with the code and the wording expected of the refusal.
struct BadSheet {
    // Becomes the last part of the gtest test name, so it must be unique and hold nothing but
    // letters, digits and underscores. The test also compares it with "cue_device_as_bin" to
    // decide on a skip, so that case cannot be renamed here alone.
    const char* name;
    const char* sheet; // file name
    // A std::string rather than a C string, since the binary tables hold zero bytes that would end
    // a C string early. Such literals are built with an explicit length for the same reason.
    std::string contents;
    DiscError code;
    // Must occur somewhere in the message; it need not be the whole of it. It is compared after
    // escaping, so an escape byte in the sheet is awaited here as the four characters \x1b.
    const char* says;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BadSheet.
// Without it a failing case would be shown as a dump of the struct's bytes instead of its name.
void PrintTo(const BadSheet& c, std::ostream* os) {
    *os << c.name;
}

// Gives each case a folder of its own, filled with the same set of usable and unusable data files,
// so that a case differs from the others in nothing but its sheet.
class BadSheets : public ::testing::TestWithParam<BadSheet> {
protected:
    void SetUp() override {
        // A data file of zero sectors, a folder, a FIFO and a device node
        // where sheets may name their data files.
        std::ofstream(dir_ / "data.bin", std::ios::binary)
            << std::string(std::size_t(kDataSectors) * 2352, '\0');
        std::filesystem::create_directory(dir_ / "afolder.bin");
        // Nobody opens the other end, so a plain blocking open of this FIFO for reading would
        // never return. A reader that opens before it looks at the kind of file would hang the
        // test here rather than fail it.
        ASSERT_EQ(0, ::mkfifo((dir_ / "fifo.bin").c_str(), 0600));
        // The link's target is its own name, relative to the same folder, so resolving it never
        // ends and opening it fails with ELOOP. The case that uses it expects the C library's text
        // for that error.
        std::filesystem::create_symlink("loop.bin", dir_ / "loop.bin");
        // Making a device node usually takes privileges an ordinary user lacks, so failure is
        // remembered instead of asserted, and the one case that needs the node is skipped.
        hasDevice_ = ::mknod((dir_ / "device.bin").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    TempDir dir_;
    bool hasDevice_ = false;
};

std::string Cue(const std::string& file, const std::string& tracks) {
    return "FILE \"" + file + "\" BINARY\n" + tracks;
}

// Writes the low bytes of value, most significant first: Be(705600, 4) gives 00 0A C4 40. Higher
// bytes that do not fit are dropped without a word, so the caller picks a width that holds the
// value.
std::string Be(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(value >> (8 * i));
    return out;
}

// A disc-at-once Nero image of an audio CD of two tracks, its entries as
// Nero writes them: 09 30 07 00 00 01 (2352-byte sectors, mode 7).
std::string NeroAudioCd() {
    constexpr std::uint64_t kTrackBytes = 300 * 2352;
    // The audio itself is 2 * 705600 = 1411200 zero bytes; the tables come after it.
    std::string image(2 * kTrackBytes, '\0');
    // Taken before anything is appended, so it is the offset at which the DAOI chunk will begin,
    // 1411200. The footer must point there.
    const std::uint64_t chain = image.size();
    // A head of 4 + 14 + 2 + 2 = 22 bytes, followed by one entry of 30 bytes for each track, 82 in
    // all. The chunk's size is taken from the finished string, so it stays right if an entry
    // changes.
    std::string dao = Be(0, 4) + std::string(14, '\0') + Be(0, 2) + "\x01\x02";
    // Each entry ends in three offsets: 0, 0, 705600 for the first track and 705600, 705600,
    // 1411200 for the second, so each track ends where the next one or the tables begin. The six
    // bytes before them need their explicit length because of the zeros among them.
    for (std::uint64_t t = 0; t < 2; ++t)
        dao += std::string(12, '\0') + std::string("\x09\x30\x07\x00\x00\x01", 6) +
               Be(t * kTrackBytes, 4) + Be(t * kTrackBytes, 4) + Be((t + 1) * kTrackBytes, 4);
    // The footer, NERO and the chain's offset, has to be the last eight bytes of the image, behind
    // the empty END! chunk that closes the chain.
    image += "DAOI" + Be(dao.size(), 4) + dao + "END!" + Be(0, 4) + "NERO" + Be(chain, 4);
    return image;
}

// Track 1 takes sectors 0 to 449, track 2 the rest of the data file from sector 450. The text ends
// in a newline so that cases can append further lines to it.
const std::string kTwoTracks = "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                               "TRACK 02 MODE2/2352\nINDEX 01 00:06:00\n";

} // namespace

// Writes the case's sheet, opens it and checks the refusal: code, path, wording, printable bytes
// and an unchanged folder. The message is walked as unsigned char, since with a signed char bytes
// from 0x80 up would be negative and fail the comparison with 0x20.
TEST_P(BadSheets, ClearReasonNamingTheSheetNothingWritten) {
    const BadSheet& c = GetParam();
    if (std::string(c.name) == "cue_device_as_bin" && !hasDevice_)
        GTEST_SKIP() << "no device node can be made here";
    // The stream is a temporary, so the sheet is flushed and closed at the end of this statement,
    // before it is opened below.
    std::ofstream(dir_ / c.sheet, std::ios::binary) << c.contents;
    // Listed after the sheet is written, so that the sheet itself does not count as a new file in
    // the comparison at the end.
    const auto before = dir_.Files();
    const std::string path = dir_ / c.sheet;
    const auto opened = CDiscImage::Open(path);
    EXPECT_FALSE(opened);
    // A reference into opened, which must therefore outlive the checks below.
    const std::string& error = opened.Error().message;
    const DiscError code = opened.Error().code;
    EXPECT_EQ(c.code, code) << error;
    EXPECT_NE(std::string::npos, error.find(path)) << error;
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    // Nothing from a sheet reaches a terminal raw.
    for (unsigned char byte : error)
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << error;
    EXPECT_EQ(before, dir_.Files());
}

// Offsets in the cases follow from 75 sectors a second and 2352 bytes a sector. In
// cue_past_the_end, 00:20:00 is sector 1500, byte 3528000, beyond the 2822400 bytes of data.bin.
// In toc_past_the_end, track 2 starts at byte 1058400, sector 450, and asks for 1500 sectors where
// 750 are left. In cue_invalid_utf8_escaped, 0xC3 is not followed by a continuation byte, so it is
// escaped alone and the parenthesis after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSheets,
    ::testing::Values(
        BadSheet{"cue_unknown_command", "a.cue", Cue("data.bin", kTwoTracks + "BOGUS 1\n"),
                 DiscError::kMalformedSheet, "line 6: \"BOGUS\" is no CUE command"},
        BadSheet{"cue_garbage_escaped", "a.cue", Cue("data.bin", "\x1b[31mRED\x07\r\n"),
                 DiscError::kMalformedSheet, "\"\\x1b[31mRED\\x07\" is no CUE command"},
        BadSheet{"cue_invalid_utf8_escaped", "a.cue", Cue("data.bin", "\xc3\x28\xff\n"),
                 DiscError::kMalformedSheet, "\\xc3(\\xff"},
        BadSheet{"cue_open_quote", "a.cue", "FILE \"data.bin BINARY\n", DiscError::kMalformedSheet,
                 "line 1: a quote is left open"},
        BadSheet{"cue_missing_file_as_spelled", "a.cue", Cue("Movie (Track 1).bin", kTwoTracks),
                 DiscError::kMissingFile, "\"Movie (Track 1).bin\", which is missing"},
        BadSheet{"cue_past_the_end", "a.cue",
                 Cue("data.bin", kTwoTracks + "TRACK 03 MODE2/2352\nINDEX 01 00:20:00\n"),
                 DiscError::kImageTooShort, "track 3 begins at byte 3528000, past the end"},
        BadSheet{"cue_no_mode2_track", "a.cue",
                 Cue("data.bin", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nINDEX 01 00:06:00\n"),
                 DiscError::kNoMode2Track, "no Mode 2 track after the first"},
        BadSheet{"cue_zero_length_track", "a.cue",
                 Cue("data.bin", kTwoTracks + "TRACK 03 MODE2/2352\nINDEX 01 00:06:00\n"),
                 DiscError::kMalformedSheet, "track 2 has no sectors (zero length)"},
        BadSheet{"cue_index_goes_back_in_a_track", "a.cue",
                 Cue("data.bin", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 MODE2/2352\n"
                                 "INDEX 00 00:06:00\nINDEX 01 00:04:00\n"),
                 DiscError::kMalformedSheet, "INDEX 01 at 00:04:00 goes back"},
        BadSheet{"cue_index_goes_back_between_tracks", "a.cue",
                 Cue("data.bin", kTwoTracks + "TRACK 03 MODE2/2352\nINDEX 01 00:05:00\n"),
                 DiscError::kMalformedSheet, "the INDEX goes back"},
        BadSheet{"cue_first_track_91", "a.cue",
                 Cue("data.bin", "TRACK 91 MODE2/2352\nINDEX 01 00:00:00\n"
                                 "TRACK 92 MODE2/2352\nINDEX 01 00:06:00\n"),
                 DiscError::kMalformedSheet, "first track is numbered 91"},
        BadSheet{"cue_track_100", "a.cue", Cue("data.bin", "TRACK 100 MODE2/2352\n"),
                 DiscError::kMalformedSheet, "tracks are numbered 1 to 99"},
        BadSheet{"cue_wave_file", "a.cue", "FILE \"a.wav\" WAVE\n", DiscError::kMalformedSheet,
                 "only BINARY and MOTOROLA"},
        BadSheet{"cue_mode_not_read", "a.cue", Cue("data.bin", "TRACK 01 CDG\n"),
                 DiscError::kMalformedSheet, "track 1 is of mode CDG, which is not read"},
        BadSheet{"cue_folder_as_bin", "a.cue", Cue("afolder.bin", kTwoTracks),
                 DiscError::kNotRegularFile, "which is a folder, not a data file"},
        BadSheet{"cue_fifo_as_bin", "a.cue", Cue("fifo.bin", kTwoTracks),
                 DiscError::kNotRegularFile, "which is a FIFO, not a data file"},
        BadSheet{"cue_link_loop_as_bin", "a.cue", Cue("loop.bin", kTwoTracks),
                 DiscError::kUnreadableImage,
                 "\"loop.bin\", which cannot be opened: Too many levels of symbolic links"},
        BadSheet{"cue_device_as_bin", "a.cue", Cue("device.bin", kTwoTracks),
                 DiscError::kNotRegularFile, "which is a device, not a data file"},
        BadSheet{"cue_too_large", "a.cue", std::string(5 * 1024 * 1024, ' '),
                 DiscError::kSheetTooLarge, "larger than any sheet"},
        BadSheet{"cue_no_track", "a.cue", "REM nothing\n", DiscError::kMalformedSheet,
                 "lists no TRACK"},
        BadSheet{"toc_unknown_command", "a.toc", "CD_ROM_XA\nTRACK MODE2_RAW\nBOGUS\n",
                 DiscError::kMalformedSheet, "line 3: \"BOGUS\" is no TOC command"},
        BadSheet{"toc_missing_file", "a.toc", "TRACK MODE2_RAW\nDATAFILE \"gone.bin\"\n",
                 DiscError::kMissingFile, "\"gone.bin\", which is missing"},
        BadSheet{"toc_fifo", "a.toc", "TRACK MODE2_RAW\nFIFO \"fifo.bin\" 2352\n",
                 DiscError::kMalformedSheet, "a FIFO is no data file"},
        BadSheet{"toc_fifo_as_datafile", "a.toc", "TRACK MODE2_RAW\nDATAFILE \"fifo.bin\"\n",
                 DiscError::kNotRegularFile, "which is a FIFO"},
        BadSheet{"toc_broken_length", "a.toc", "TRACK MODE2_RAW\nDATAFILE \"data.bin\" 1000\n",
                 DiscError::kMalformedSheet, "no whole number of 2352-byte sectors"},
        BadSheet{"toc_past_the_end", "a.toc",
                 "TRACK MODE2_RAW\nDATAFILE \"data.bin\" 00:06:00\nTRACK MODE2_RAW\n"
                 "DATAFILE \"data.bin\" #1058400 00:20:00\n",
                 DiscError::kImageTooShort, "track 2 lies past the end of data file"},
        BadSheet{"toc_track_without_data", "a.toc", "TRACK MODE2_RAW\nTRACK MODE2_RAW\n",
                 DiscError::kMalformedSheet, "track 1 has no DATAFILE, FILE or ZERO"},
        BadSheet{"toc_mode_not_read", "a.toc", "TRACK MODE2_FORM2\n", DiscError::kMalformedSheet,
                 "of mode MODE2_FORM2, which is not read"},
        BadSheet{"nrg_no_footer", "a.nrg", std::string(4000, 'x'), DiscError::kMalformedSheet,
                 "no Nero footer"},
        BadSheet{"nrg_footer_past_the_end", "a.nrg",
                 std::string(100, '\0') + "NERO" + std::string("\x7f\0\0\0", 4),
                 DiscError::kMalformedSheet, "footer points past the end"},
        BadSheet{"nrg_chunk_past_the_end", "a.nrg",
                 std::string("DAOX\0\0\x10\0", 8) + "NERO" + std::string(4, '\0'),
                 DiscError::kMalformedSheet, "chunk \"DAOX\" runs past the table's end"},
        BadSheet{"nrg_audio_cd", "a.nrg", NeroAudioCd(), DiscError::kNoMode2Track,
                 "no Mode 2 track after the first"},
        BadSheet{"nrg_no_track_table", "a.nrg",
                 std::string("END!\0\0\0\0", 8) + "NERO" + std::string(4, '\0'),
                 DiscError::kMalformedSheet, "no track table"},
        BadSheet{"ccd_no_entries", "a.ccd", "[CloneCD]\nVersion=3\n", DiscError::kMissingFile,
                 "\"a.img\", which is missing"},
        BadSheet{"ccd_bad_value", "a.ccd", "[Entry 0]\nPoint=0x1g\n", DiscError::kMalformedSheet,
                 "Point=0x1g is no number"},
        BadSheet{"ccd_line_outside_a_section", "a.ccd", "Point=1\n", DiscError::kMalformedSheet,
                 "line 1: \"Point=1\" is no key=value line of a section"},
        BadSheet{"mds_no_signature", "a.mds", std::string(200, '\0'), DiscError::kMalformedSheet,
                 "does not begin with MEDIA DESCRIPTOR"},
        BadSheet{"bin_without_sync", "a.bin", std::string(20 * 2352, '\x01'),
                 DiscError::kMalformedSheet, "does not begin with a raw sector's sync"}),
    [](const auto& info) { return std::string(info.param.name); });

// A CloneCD control file over an image that is there, but with no track.
TEST(CloneCdSheet, WithoutTrackEntriesIsRefused) {
    TempDir dir;
    // The image has to exist, or the sheet would be refused as ccd_no_entries is above, with
    // kMissingFile, before its entries matter. The sheet does not name it: a.img goes with a.ccd
    // by its name.
    std::ofstream(dir / "a.img", std::ios::binary) << std::string(20 * 2352, '\0');
    // Point 0xa0 is an entry but stands for no track, so a section called Entry is present and the
    // sheet still lists nothing to play.
    std::ofstream(dir / "a.ccd") << "[CloneCD]\nVersion=3\n[Entry 0]\nPoint=0xa0\nPLBA=0\n";
    const auto opened = CDiscImage::Open(dir / "a.ccd");
    EXPECT_FALSE(opened);
    const std::string& error = opened.Error().message;
    const DiscError code = opened.Error().code;
    EXPECT_EQ(DiscError::kMalformedSheet, code);
    EXPECT_NE(std::string::npos, error.find("has no [Entry] of a track")) << error;
}

namespace {

using namespace sevrin::disc::images;

// Every name is a file of the given size.
class SizedFiles final : public CFileLookup {
public:
    explicit SizedFiles(std::int64_t size) : size_(size) {}
    // Finds whatever name it is asked for and leaves the second argument alone, so the parsers can
    // be tested on lengths and offsets without a file on disk.
    sevrin::Result<DataFile> Find(const std::string& spelled, std::vector<std::string>&) override {
        return DataFile{spelled, spelled, size_};
    }

private:
    std::int64_t size_;
};

// Where a track is expected: lsn is its index 1, after the pregap, while sectors counts the pregap
// too. So lsn - pregap + sectors is where the next track's pregap begins.
struct Placed {
    int number;
    std::int64_t lsn, pregap, sectors;
};

void ExpectPlaced(const ImageTable& table, const std::vector<Placed>& want) {
    // Keeps the loop inside both vectors. As an ASSERT in a helper it ends the helper alone, and
    // the calling test goes on.
    ASSERT_EQ(want.size(), table.tracks.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].number);
        EXPECT_EQ(want[i].number, table.tracks[i].number);
        EXPECT_EQ(want[i].lsn, table.tracks[i].lsn);
        EXPECT_EQ(want[i].pregap, table.tracks[i].pregap);
        EXPECT_EQ(want[i].sectors, table.tracks[i].Sectors());
    }
}

} // namespace

// PREGAP and POSTGAP add sectors no file stores; a second FILE starts its
// tracks at its own byte 0; a pregap at the end of one file and an index 1
// at the start of the next count to the track before.
TEST(CueSheet, GapsAndFilesPlaceTheTracks) {
    // Each FILE is 100 sectors long. Track 1 stores 40 sectors and gains 5 of postgap, so track 2
    // begins at 45 and its index 1, after 10 unstored sectors, at 55. It stores a.bin's sectors 40
    // to 99, so track 3 begins at 115 and runs 75 sectors, up to track 4's INDEX 00 at 00:01:00.
    SizedFiles files(100 * 2352);
    ImageTable table;
    const auto parsed = ParseCue("FILE a.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                                 "  POSTGAP 00:00:05\n"
                                 " TRACK 02 MODE2/2352\n  PREGAP 00:00:10\n  INDEX 01 00:00:40\n"
                                 " TRACK 03 MODE2/2352\n  INDEX 00 00:00:70\n"
                                 "FILE \"b.bin\" BINARY\n  INDEX 01 00:00:00\n"
                                 "TRACK 04 MODE2/2336\n  INDEX 00 00:01:00\n  INDEX 01 00:01:05\n",
                                 files, table);
    ASSERT_TRUE(parsed) << parsed.Error().message;
    ASSERT_EQ(2u, table.files.size());
    // Track 2 runs to the end of a.bin, track 3's pregap included.
    ExpectPlaced(table, {{1, 0, 0, 40 + 5},
                         {2, 45 + 10, 10, 10 + 60},
                         {3, 55 + 60, 0, 75},
                         {4, 115 + 75 + 5, 5, 5 + (25 * 2352 - 5 * 2336) / 2336}});
    // Track 3 in b.bin from byte 0, track 4 after its 75 sectors.
    EXPECT_EQ(0, table.tracks[2].pieces[1].offset);
    // The 75 sectors before track 4 are counted at track 3's 2352 bytes, giving byte 176400, not
    // at track 4's own 2336. The 58800 bytes left hold 25 whole sectors of 2336; the remainder is
    // dropped.
    EXPECT_EQ(75 * 2352, table.tracks[3].pieces[1].offset);
}

// cdrdao lengths: MSF in sectors, plain numbers in bytes (samples of four
// bytes in audio tracks); ZERO and START in a track.
TEST(TocSheet, LengthsAndGapsPlaceTheTracks) {
    SizedFiles files(1000 * 2352);
    ImageTable table;
    // Track 2 has 10 sectors of ZERO before START, hence a pregap of 10, then 24480 / 2448 = 10
    // stored ones. Track 4 has 4672 / 2336 = 2 sectors, the first of them pregap by START
    // 00:00:01. Track 6 starts at byte 4704, two sectors in, and so gets 998 of the file's 1000.
    const auto parsed =
        ParseToc("CD_ROM_XA // a comment\n"
                 "TRACK MODE2_RAW\n DATAFILE \"d.bin\" 00:01:00\n"
                 "TRACK MODE2_RAW RW_RAW\n ZERO MODE2_RAW 00:00:10\n START\n"
                 " DATAFILE \"e.bin\" #2448 24480\n"
                 "TRACK AUDIO\n FILE \"f.raw\" 588 00:00:20\n"
                 "TRACK MODE2_FORM_MIX\n DATAFILE \"g.bin\" #100 4672\n START 00:00:01\n"
                 "TRACK AUDIO\n FILE \"h.raw\" 00:00:10\n"
                 "TRACK MODE2_RAW\n DATAFILE \"i.bin\" #4704\n",
                 files, table);
    ASSERT_TRUE(parsed) << parsed.Error().message;
    // A start without a length: the rest of the file after the start.
    ExpectPlaced(table, {{1, 0, 0, 75},
                         {2, 85, 10, 20},
                         {3, 95, 0, 20},
                         {4, 116, 1, 2},
                         {5, 117, 0, 1000 - 10},
                         {6, 117 + 990, 0, 1000 - 2}});
    EXPECT_EQ(2448, table.tracks[1].sectorSize);
    // The ZERO gap is the track's first piece, so the data file is the second.
    EXPECT_EQ(2448, table.tracks[1].pieces[1].offset);
    // The sheet's 588 counts samples of four bytes, so the track starts at byte 2352, one sector
    // in.
    EXPECT_EQ(588 * 4, table.tracks[2].pieces[0].offset);
    EXPECT_EQ(2336, table.tracks[3].sectorSize);
    EXPECT_EQ(100, table.tracks[3].pieces[0].offset);
}

// The reader turns every stored sector size into the raw sector the walks
// read: a 2048-byte Mode 1 sector behind a Mode 1 header, a 2448-byte one
// without its subchannel; gaps no file stores are zeros; past the disc's
// end nothing reads.
TEST(ImageReader, GivesRawSectorsOfEverySize) {
    TempDir dir;
    std::string bytes;
    // Each sector is filled with a letter of its own, so a read from the wrong place shows up as
    // the wrong letter.
    for (int i = 0; i < 3; ++i)
        bytes += std::string(2048, char('a' + i));
    // The 96 bytes of '!' stand for the subchannel. A reader that stepped by 2352 instead of 2448
    // would meet them at the start of the second sector.
    for (int i = 0; i < 2; ++i)
        bytes += std::string(2352, char('x' + i)) + std::string(96, '!');
    std::ofstream(dir / "disc.bin", std::ios::binary) << bytes;
    ImageTable table;
    table.files.push_back({"disc.bin", dir / "disc.bin", std::int64_t(bytes.size())});
    ImageTrack mode1;
    mode1.number = 1;
    mode1.mode = TrackMode::kMode1;
    mode1.sectorSize = 2048;
    mode1.lsn = 0;
    mode1.pieces = {{0, 0, 3}};
    ImageTrack sub;
    sub.number = 2;
    sub.sectorSize = 2448;
    sub.pregap = 2;
    // Sectors 0 to 2 are track 1 and 3 to 4 the pregap, so index 1 is at 5.
    sub.lsn = 5;
    // A piece is a file's index in table.files, a byte offset and a count of sectors; index -1 is
    // a gap that no file stores. The stored part begins behind the three 2048-byte sectors, at
    // byte 6144.
    sub.pieces = {{-1, 0, 2}, {0, 3 * 2048, 2}};
    table.tracks = {mode1, sub};
    sevrin::Failure error;
    ASSERT_TRUE(CheckTable(table, error)) << error.message;
    std::vector<platform::File> files;
    // The open files go in the order of table.files, as the pieces name them by index.
    files.push_back(platform::File::OpenForReading(dir / "disc.bin"));
    CImageReader reader(table, std::move(files));
    // Filled with 0xEE so that the zeros expected below must have been written by the reader and
    // are not left over from the buffer.
    std::vector<std::uint8_t> out(7 * 2352, 0xEE);
    ASSERT_TRUE(reader.ReadRaw(0, 7, out.data()));
    const auto at = [&](int sector, int byte) {
        return out[std::size_t(sector) * 2352 + std::size_t(byte)];
    };
    for (int s = 0; s < 3; ++s) {
        // Byte 1 is checked because a sync pattern begins with 0x00, which a sector left at zero
        // would match as well.
        EXPECT_EQ(0xFF, at(s, 1));
        EXPECT_EQ(0x02, at(s, 13)); // 00:02:ss in BCD
        EXPECT_EQ(std::uint8_t(s), at(s, 14));
        EXPECT_EQ(1, at(s, 15)); // Mode 1
        EXPECT_EQ('a' + s, at(s, 16));
        EXPECT_EQ('a' + s, at(s, 16 + 2047));
        // The first byte after the user data, where a Mode 1 sector has its EDC, is zero: the
        // reader does not compute one.
        EXPECT_EQ(0, at(s, 16 + 2048));
    }
    for (int s = 3; s < 5; ++s)
        EXPECT_EQ(0, at(s, 0) | at(s, 1) | at(s, 1000) | at(s, 2351));
    for (int s = 5; s < 7; ++s) {
        EXPECT_EQ('x' + s - 5, at(s, 0));
        EXPECT_EQ('x' + s - 5, at(s, 2351));
    }
    // The disc has sectors 0 to 6, so 7 is the first one past its end. The target is the buffer's
    // first sector, which nothing below compares again.
    EXPECT_FALSE(reader.ReadRaw(7, 1, out.data()));
    // A span that begins and ends inside sectors, across the gap.
    std::vector<std::uint8_t> span(2 * 2352);
    // From byte 100 of sector 2 the span takes 2252 bytes of that sector, all 2352 of gap sector 3
    // and the first 100 of gap sector 4, 4704 in all. It must equal the same range of the whole
    // sectors read above.
    ASSERT_TRUE(reader.ReadBytes(2, 100, span.size(), span.data()));
    EXPECT_TRUE(std::equal(span.begin(), span.end(), out.begin() + 2 * 2352 + 100));
}

// CloneCD writes Point in hexadecimal: 0x10 is track 16, 0xa2 the lead-out,
// which ends the last track before the image does. Without MODE= lines,
// Control says a data track and point A0's PSec an XA disc.
TEST(CloneCdSheet, HexadecimalPointsReachTrack16AndTheLeadOut) {
    // 17 tracks, so that Point reaches two digits in hexadecimal: track 16 is written 0x10 and
    // track 17 0x11. Read as decimal they would be 10 and 11 and clash with earlier tracks.
    constexpr int kTracks = 17, kTrackSectors = 100, kLeadOut = kTracks * kTrackSectors;
    std::string ccd = "[CloneCD]\nVersion=3\n[Entry 0]\nPoint=0xa0\nControl=0x04\nPSec=32\n"
                      "PLBA=4350\n[Entry 1]\nPoint=0xa2\nControl=0x04\nPLBA=" +
                      std::to_string(kLeadOut) + "\n";
    // Entries 0 and 1 are points A0 and A2, so track t is entry t + 1. The last track has Control
    // 0, audio, the others 4, data.
    for (int t = 1; t <= kTracks; ++t) {
        char entry[96];
        std::snprintf(entry, sizeof entry, "[Entry %d]\nPoint=0x%02x\nControl=0x%02x\nPLBA=%d\n",
                      t + 1, t, t == kTracks ? 0 : 4, (t - 1) * kTrackSectors);
        ccd += entry;
    }
    // The image runs 300 sectors beyond the lead-out. Track 17 must still have 100 sectors; if the
    // file's end closed it, it would have 400.
    SizedFiles files((kLeadOut + 300) * 2352);
    ImageTable table;
    const auto parsed = ParseCcd(ccd, "a.img", files, table);
    ASSERT_TRUE(parsed) << parsed.Error().message;
    std::vector<Placed> want;
    for (int t = 1; t <= kTracks; ++t)
        want.push_back({t, (t - 1) * kTrackSectors, 0, kTrackSectors});
    ExpectPlaced(table, want);
    // Index 15 is track 16, a data track, and index 16 is track 17, the audio one.
    EXPECT_EQ(TrackMode::kMode2, table.tracks[15].mode);
    EXPECT_EQ(TrackMode::kAudio, table.tracks[16].mode);
}
