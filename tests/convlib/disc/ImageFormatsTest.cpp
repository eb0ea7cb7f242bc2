// Every image format of one Video CD, as vcdimager, vcdxbuild and the
// fixture writer lay it out, read by our own readers: the same tracks, the
// same raw sectors as its BIN/CUE (where the layout stores them all), and
// tracks that convert to the streams that went in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DatWriter.h"
#include "DiscImage.h"
#include "ImageLayouts.h"
#include "TestSupport.h"
#include "sevrin/Sevrin.h"

using namespace sevrin::disc;
using datfix::Bytes;
using sevtest::TempDir;

namespace {

class ImageFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string command = std::string(MAKE_DISC_IMAGES) + " '" + dir_->Path().string() +
                                    "' --long >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        layouts_ = new std::vector<imgfix::Layout>(imgfix::WriteImageLayouts(dir_->Path()));
        // What chdman writes of the BIN/CUEs and of a TOC.
        const std::string chd =
            std::string(MAKE_CHD_IMAGES) + " '" + dir_->Path().string() + "' >/dev/null 2>&1";
        if (std::system(chd.c_str()) != 0) {
            layouts_->clear();
            return;
        }
        for (const char* name : {"vcd", "vcd-cdzl", "vcd-cdlz", "vcd-cdfl", "vcd-none",
                                 "vcd-hs2448", "vcd-hs97920", "toc", "vcd-v4", "vcd-v3"})
            layouts_->push_back({std::string("chd/") + name + ".chd", true, ""});
        layouts_->push_back({"chd/vcd2336.chd", false, ""});
    }
    static void TearDownTestSuite() {
        delete layouts_;
        delete dir_;
        layouts_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(layouts_ && !layouts_->empty())
            << "ffmpeg, vcdimager, vcdxbuild or chdman failed";
    }
    static std::string At(const std::string& name) { return *dir_ / name; }

    static TempDir* dir_;
    static std::vector<imgfix::Layout>* layouts_;
};
TempDir* ImageFormats::dir_ = nullptr;
std::vector<imgfix::Layout>* ImageFormats::layouts_ = nullptr;

std::unique_ptr<CDiscImage> OpenOk(const std::string& path) {
    auto opened = CDiscImage::Open(path);
    EXPECT_TRUE(opened) << opened.Error().message;
    return opened ? std::move(*opened) : nullptr;
}

Bytes ReadTrack(CDiscImage& disc, const DiscTrack& track, std::size_t chunk) {
    auto source = disc.MakeTrackSource(track);
    Bytes out(std::size_t(source->Size()));
    for (std::int64_t at = 0; at < source->Size();) {
        const std::size_t want = std::min<std::size_t>(chunk, std::size_t(source->Size() - at));
        const std::int64_t got = source->ReadAt(at, out.data() + at, want);
        if (got <= 0) {
            ADD_FAILURE() << "read failed at " << at;
            break;
        }
        at += got;
    }
    EXPECT_TRUE(source->PassedOver().empty());
    return out;
}

// The system stream the track's sectors give, through a DAT file of them.
Bytes Converted(const Bytes& raw) {
    TempDir out;
    Bytes dat = datfix::MakeRiffHeader(std::uint32_t(raw.size()));
    dat.insert(dat.end(), raw.begin(), raw.end());
    std::ofstream(out / "track.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(dat.data()), std::streamsize(dat.size()));
    if (MCDDLL_MPEG1VCDSysExtractFromFile((out / "track.dat").c_str(), (out / "track.mpg").c_str(),
                                          nullptr) != 1)
        return {};
    return datfix::ReadFileBytes(out / "track.mpg");
}

} // namespace

TEST_F(ImageFormats, EveryLayoutGivesTheTracksAndSectorsOfTheBinCue) {
    auto reference = OpenOk(At("vcd.cue"));
    ASSERT_TRUE(reference);
    std::vector<Bytes> raw;
    for (const DiscTrack& track : reference->Tracks())
        raw.push_back(ReadTrack(*reference, track, 262144));
    const Bytes streams[] = {
        {}, datfix::ReadFileBytes(At("avseq01.mpg")), datfix::ReadFileBytes(At("avseq02.mpg"))};
    for (const imgfix::Layout& layout : *layouts_) {
        SCOPED_TRACE(layout.sheet);
        auto disc = OpenOk(At(layout.sheet));
        if (!disc)
            continue;
        ASSERT_EQ(reference->Tracks().size(), disc->Tracks().size());
        for (std::size_t i = 0; i < disc->Tracks().size(); ++i) {
            const DiscTrack& want = reference->Tracks()[i];
            const DiscTrack& got = disc->Tracks()[i];
            SCOPED_TRACE(got.number);
            EXPECT_EQ(want.number, got.number);
            EXPECT_EQ(want.name, got.name);
            EXPECT_EQ(want.kind, got.kind);
            EXPECT_EQ(want.firstLsn, got.firstLsn);
            // A lone BIN's last track, and images of more than the disc,
            // end where their data does.
            EXPECT_EQ(want.lastLsn, got.lastLsn);
            // An odd read size cuts sectors and crosses pieces and files.
            const Bytes bytes = ReadTrack(*disc, got, 7001);
            if (layout.sameBytes) {
                EXPECT_TRUE(raw[i] == bytes);
            }
            if (got.kind != TrackKind::kNone) {
                EXPECT_TRUE(streams[i] == Converted(bytes));
            }
        }
    }
}

// Where a layout says a raw sector lies in its data file, the file holds
// that sector's bytes there; layouts of other sector sizes, or compressed,
// say nothing.
TEST_F(ImageFormats, FileOffsetsOfSectorsHoldTheirBytes) {
    int placed = 0;
    for (const imgfix::Layout& layout : *layouts_) {
        SCOPED_TRACE(layout.sheet);
        auto disc = OpenOk(At(layout.sheet));
        if (!disc || layout.data.empty() || disc->Tracks().size() < 2)
            continue;
        const Bytes file = datfix::ReadFileBytes(At(layout.data));
        const DiscTrack& track = disc->Tracks()[1];
        // (Its last sectors may be the next track's pregap, in that
        // track's file.)
        for (int lsn : {track.firstLsn, (track.firstLsn + track.lastLsn) / 2}) {
            const std::int64_t at = disc->Reader().FileOffsetOf(lsn);
            if (at < 0)
                continue;
            ++placed;
            Bytes sector(2352);
            ASSERT_TRUE(disc->Reader().ReadRaw(lsn, 1, sector.data()));
            ASSERT_LE(std::size_t(at) + sector.size(), file.size()) << lsn;
            EXPECT_TRUE(std::equal(sector.begin(), sector.end(), file.begin() + at)) << lsn;
        }
    }
    EXPECT_GT(placed, 0);
    auto rebuilt = OpenOk(At("long2336.cue"));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(-1, rebuilt->Reader().FileOffsetOf(rebuilt->Tracks().back().firstLsn));
}

// The fixture's Nero track entries hold the bytes Nero itself writes for
// a Mode 2 track of raw sectors: size 09 30, mode 06, then 00 00 01.
TEST_F(ImageFormats, NeroTrackEntriesAreWrittenAsNeroWritesThem) {
    const Bytes image = datfix::ReadFileBytes(At("nero/dao.nrg"));
    const std::string text(image.begin(), image.end());
    const std::size_t chunk = text.rfind("DAOX");
    ASSERT_NE(std::string::npos, chunk);
    const std::size_t first = chunk + 8 + 22;
    for (std::size_t track = 0; track < 2; ++track) {
        const std::string entry = text.substr(first + track * 42, 42);
        EXPECT_EQ(std::string("\x09\x30\x06\x00\x00\x01", 6), entry.substr(12, 6));
    }
}

// A 2336-byte sector gets its sync and header from its address: past the
// first minute the seconds wrap at 60 (BCD 0x59 then 0x00), as the 2352-byte
// image vcdimager wrote of the same disc has them.
TEST_F(ImageFormats, RebuiltHeadersOfATrackThatCrossesAMinute) {
    auto raw = OpenOk(At("long.cue"));
    auto rebuilt = OpenOk(At("long2336.cue"));
    ASSERT_TRUE(raw && rebuilt);
    ASSERT_EQ(2u, rebuilt->Tracks().size());
    const DiscTrack& track = rebuilt->Tracks()[1];
    ASSERT_GT(track.lastLsn + 150, 60 * 75) << "the track must cross a minute";
    const Bytes bytes = ReadTrack(*rebuilt, track, 262144);
    const Bytes reference = ReadTrack(*raw, raw->Tracks()[1], 262144);
    EXPECT_TRUE(reference == bytes);
    // The sector at 01:00:00 and the one before it.
    const std::size_t minute = std::size_t(60 * 75 - 150 - track.firstLsn);
    EXPECT_EQ(0x01, bytes[minute * 2352 + 12]);
    EXPECT_EQ(0x00, bytes[minute * 2352 + 13]);
    EXPECT_EQ(0x00, bytes[(minute - 1) * 2352 + 12]);
    EXPECT_EQ(0x59, bytes[(minute - 1) * 2352 + 13]);
    EXPECT_EQ(0x74, bytes[(minute - 1) * 2352 + 14]);
    // vcdimager rewrites some packs of a long stream: the reference is its
    // 2352-byte image, not the stream that went in.
    const Bytes stream = Converted(bytes);
    EXPECT_GT(stream.size(), 9000000u);
    EXPECT_TRUE(Converted(reference) == stream);
}

// cdrdao itself takes every TOC the fixture writer lays out (less a byte
// order mark, which it does not read), and its toc2cue turns a one-BIN
// layout into a CUE that gives the same tracks.
TEST_F(ImageFormats, CdrdaoReadsTheTocLayouts) {
    for (const imgfix::Layout& layout : *layouts_) {
        if (layout.sheet.size() < 4 || layout.sheet.substr(layout.sheet.size() - 4) != ".toc")
            continue;
        SCOPED_TRACE(layout.sheet);
        const std::string folder = std::filesystem::path(At(layout.sheet)).parent_path();
        std::string name = std::filesystem::path(layout.sheet).filename();
        const Bytes sheet = datfix::ReadFileBytes(At(layout.sheet));
        if (sheet.size() > 3 && sheet[0] == 0xEF && sheet[1] == 0xBB && sheet[2] == 0xBF) {
            name = "without-mark.toc";
            std::ofstream(folder + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(sheet.data() + 3),
                       std::streamsize(sheet.size() - 3));
        }
        EXPECT_EQ(
            0,
            std::system(
                ("cd '" + folder + "' && cdrdao show-toc '" + name + "' >/dev/null 2>&1").c_str()));
    }
    ASSERT_EQ(
        0,
        std::system(
            ("cd '" + At("toctext") + "' && toc2cue vcd.toc cdrdao.cue >/dev/null 2>&1").c_str()));
    auto converted = OpenOk(At("toctext/cdrdao.cue"));
    auto reference = OpenOk(At("vcd.cue"));
    ASSERT_TRUE(converted && reference);
    ASSERT_EQ(reference->Tracks().size(), converted->Tracks().size());
    for (std::size_t i = 0; i < reference->Tracks().size(); ++i) {
        EXPECT_EQ(reference->Tracks()[i].firstLsn, converted->Tracks()[i].firstLsn);
        EXPECT_EQ(reference->Tracks()[i].name, converted->Tracks()[i].name);
    }
}

// A sheet's data file outside its folder, or named by an absolute path, is
// read, and said in the disc's notes.
TEST_F(ImageFormats, DataFilesOutsideTheSheetsFolderAreReadAndNoted) {
    std::filesystem::create_directories(At("outside"));
    const std::string tracks = "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 MODE2/2352\n    INDEX 01 00:06:00\n";
    for (const std::string& file : {std::string("../vcd.bin"), At("vcd.bin")}) {
        SCOPED_TRACE(file);
        std::ofstream(At("outside/disc.cue")) << "FILE \"" << file << "\" BINARY\n" << tracks;
        auto disc = OpenOk(At("outside/disc.cue"));
        ASSERT_TRUE(disc);
        EXPECT_EQ(450, disc->Tracks()[1].firstLsn);
        ASSERT_EQ(1u, disc->Notes().size());
        EXPECT_EQ("data file \"" + file + "\" lies outside the sheet's folder", disc->Notes()[0]);
    }
    // Within the folder, nothing to say.
    std::filesystem::copy_file(At("vcd.bin"), At("outside/inside.bin"));
    std::ofstream(At("outside/disc.cue")) << "FILE \"./inside.bin\" BINARY\n" << tracks;
    auto disc = OpenOk(At("outside/disc.cue"));
    ASSERT_TRUE(disc);
    EXPECT_TRUE(disc->Notes().empty());
}

// A raw Mode 1 BIN alone (vcdimager's file system, its data behind a
// Mode 1 header, without the MPEG tracks it names) is refused for what it
// holds: no MPEG track, not a missing descriptor.
TEST_F(ImageFormats, RawMode1BinAloneIsRefusedForItsFileSystem) {
    const Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
    constexpr std::size_t kRaw = 2352, kMode2Data = 24, kMode1Data = 16, kUserData = 2048;
    constexpr std::size_t kFileSystemSectors = 300; // track 1 before its pregap
    ASSERT_GE(bin.size(), kFileSystemSectors * kRaw);
    Bytes mode1(kFileSystemSectors * kRaw, 0);
    for (std::size_t s = 0; s < kFileSystemSectors; ++s) {
        const auto from = bin.begin() + std::ptrdiff_t(s * kRaw);
        const auto to = mode1.begin() + std::ptrdiff_t(s * kRaw);
        std::copy(from, from + 15, to); // sync and address
        to[15] = 1;
        std::copy(from + kMode2Data, from + kMode2Data + kUserData, to + kMode1Data);
    }
    std::ofstream(At("mode1.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(mode1.data()), std::streamsize(mode1.size()));
    const auto opened = CDiscImage::Open(At("mode1.bin"));
    EXPECT_FALSE(opened);
    const std::string& error = opened.Error().message;
    EXPECT_NE(std::string::npos, error.find("its file system names no MPEG track file")) << error;
}

// A BIN the user names whose sheet beside it names a data file that is
// missing: the sheet's layout is read over the BIN, with a note. The sheet
// named itself still fails, and so does one that names another file too.
TEST_F(ImageFormats, ANamedBinIsReadThroughItsSheetThatLostItsDataFile) {
    std::filesystem::create_directories(At("renamed"));
    std::filesystem::copy_file(At("vcd.bin"), At("renamed/p1.bin"));
    std::ifstream in(At("vcd.cue"));
    std::string cue((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    cue.replace(cue.find("vcd.bin"), 7, "BOING.BIN");
    std::ofstream(At("renamed/p1.cue")) << cue;
    auto reference = OpenOk(At("vcd.cue"));
    auto disc = OpenOk(At("renamed/p1.bin"));
    ASSERT_TRUE(reference && disc);
    ASSERT_EQ(reference->Tracks().size(), disc->Tracks().size());
    for (std::size_t i = 0; i < disc->Tracks().size(); ++i) {
        EXPECT_EQ(reference->Tracks()[i].firstLsn, disc->Tracks()[i].firstLsn);
        EXPECT_EQ(reference->Tracks()[i].lastLsn, disc->Tracks()[i].lastLsn);
        EXPECT_EQ(reference->Tracks()[i].kind, disc->Tracks()[i].kind);
    }
    ASSERT_EQ(1u, disc->Notes().size());
    EXPECT_EQ("data file \"BOING.BIN\" is missing; read p1.bin, the file named, in its place",
              disc->Notes()[0]);

    auto sheet = CDiscImage::Open(At("renamed/p1.cue"));
    ASSERT_FALSE(sheet);
    EXPECT_EQ(DiscError::kMissingFile, sheet.Error().code);
    EXPECT_NE(std::string::npos, sheet.Error().message.find("\"BOING.BIN\", which is missing"))
        << sheet.Error().message;
    // A second file named: which one the BIN stands for is no longer plain.
    std::filesystem::copy_file(At("vcd.bin"), At("renamed/other.bin"));
    std::ofstream(At("renamed/p1.cue"), std::ios::app)
        << "FILE \"other.bin\" BINARY\n  TRACK 04 MODE2/2352\n    INDEX 01 00:00:00\n";
    auto two = CDiscImage::Open(At("renamed/p1.bin"));
    ASSERT_FALSE(two);
    EXPECT_EQ(DiscError::kMissingFile, two.Error().code);
}
