// Disc images mastered by vcdimager from genuine ffmpeg streams, opened and
// read through libcdio: the track list, the raw sectors byte for byte
// against the BIN, the conversion of a track's sectors, and every way an
// image can be wrong.
#include <gtest/gtest.h>

#include <cdio/cdio.h>

#include <cstdlib>
#include <fstream>

#include "DatWriter.h"
#include "DiscImage.h"
#include "DiscSector.h"
#include "MasteredDiscs.h"
#include "SectorEdc.h"
#include "TestSupport.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceNames.h"

using namespace sevrin::disc;
using datfix::Bytes;
using sevtest::TempDir;

namespace {

class DiscImages : public MasteredDiscs {};

std::unique_ptr<CDiscImage> OpenOk(const std::string& path) {
    auto opened = CDiscImage::Open(path);
    EXPECT_TRUE(opened) << opened.Error().message;
    return opened ? std::move(*opened) : nullptr;
}

Bytes ReadTrack(sevrin::CSectorSource& source, std::size_t chunk) {
    Bytes out(std::size_t(source.Size()));
    std::int64_t offset = 0;
    while (offset < source.Size()) {
        const std::size_t want = std::min<std::size_t>(chunk, std::size_t(source.Size() - offset));
        const std::int64_t got = source.ReadAt(offset, out.data() + offset, want);
        if (got <= 0) {
            ADD_FAILURE() << "read failed at " << offset;
            break;
        }
        offset += got;
    }
    return out;
}

Bytes Slice(const Bytes& bin, const DiscTrack& track) {
    const auto from = bin.begin() + std::ptrdiff_t(track.firstLsn) * 2352;
    return Bytes(from, from + std::ptrdiff_t(track.Sectors()) * 2352);
}

struct Expected {
    int number;
    const char* name;
    TrackKind kind;
    int firstLsn;
};

void ExpectTracks(const CDiscImage& disc, const std::vector<Expected>& expected) {
    ASSERT_EQ(expected.size(), disc.Tracks().size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DiscTrack& track = disc.Tracks()[i];
        EXPECT_EQ(expected[i].number, track.number);
        EXPECT_EQ(expected[i].name, track.name);
        EXPECT_EQ(expected[i].kind, track.kind) << TrackKindName(track.kind);
        EXPECT_EQ(expected[i].firstLsn, track.firstLsn);
        // Tracks follow each other without a hole.
        if (i + 1 < expected.size()) {
            EXPECT_EQ(expected[i + 1].firstLsn - 1, track.lastLsn);
        }
    }
}

} // namespace

TEST_F(DiscImages, ListsVideoCdTracksWithTheirFileNames) {
    // The CUE's INDEX 01 lines: 00:00:00, 00:06:00, 00:10:73.
    const std::vector<Expected> expected = {{1, "TRACK01", TrackKind::kNone, 0},
                                            {2, "AVSEQ01", TrackKind::kVideoCd, 450},
                                            {3, "AVSEQ02", TrackKind::kVideoCd, 823}};
    for (const char* name : {"vcd.cue", "vcd.bin"}) {
        SCOPED_TRACE(name);
        auto disc = OpenOk(At(name));
        ASSERT_TRUE(disc);
        EXPECT_FALSE(disc->IsDrive());
        ExpectTracks(*disc, expected);
        const std::size_t binSectors = datfix::ReadFileBytes(At("vcd.bin")).size() / 2352;
        EXPECT_EQ(int(binSectors) - 1, disc->Tracks().back().lastLsn);
        EXPECT_EQ(&disc->Tracks()[1], disc->FindTrack(2));
        EXPECT_EQ(nullptr, disc->FindTrack(4));
    }
}

TEST_F(DiscImages, ListsSuperVideoCdTrackAsMpeg2) {
    auto disc = OpenOk(At("svcd.cue"));
    ASSERT_TRUE(disc);
    ExpectTracks(*disc, {{1, "TRACK01", TrackKind::kNone, 0},
                         {2, "AVSEQ01", TrackKind::kSuperVideoCd, 450}});
}

TEST_F(DiscImages, TrackSourceGivesTheBinBytesOfEachTrack) {
    for (const char* image : {"vcd.cue", "svcd.cue"}) {
        SCOPED_TRACE(image);
        auto disc = OpenOk(At(image));
        ASSERT_TRUE(disc);
        const std::string bin = std::string(image).replace(std::string(image).size() - 3, 3, "bin");
        const Bytes bytes = datfix::ReadFileBytes(At(bin));
        for (const auto& track : disc->Tracks()) {
            auto source = disc->MakeTrackSource(track);
            EXPECT_FALSE(source->HasRiffHeader());
            EXPECT_EQ(std::int64_t(track.Sectors()) * 2352, source->Size());
            // The reader's buffer size, and an odd size that cuts sectors.
            EXPECT_TRUE(Slice(bytes, track) == ReadTrack(*source, 262144)) << track.number;
            EXPECT_TRUE(Slice(bytes, track) == ReadTrack(*source, 7001)) << track.number;
            EXPECT_TRUE(source->PassedOver().empty());
            EXPECT_FALSE(source->NothingRead());
        }
    }
}

// Our reader of a BIN/CUE gives the bytes of libcdio's own raw reads of
// it, sector by sector, and for spans that start and end inside sectors.
TEST_F(DiscImages, BinCueImagesReadAsLibcdioReadsThem) {
    for (const char* image : {"vcd.cue", "svcd.cue"}) {
        SCOPED_TRACE(image);
        auto disc = OpenOk(At(image));
        ASSERT_TRUE(disc);
        CdIo_t* cdio = cdio_open(At(image).c_str(), DRIVER_BINCUE);
        ASSERT_NE(nullptr, cdio);
        const int sectors = disc->Tracks().back().lastLsn + 1;
        Bytes want(std::size_t(sectors) * 2352), got(want.size());
        for (int lsn = 0; lsn < sectors; lsn += 40) {
            const int count = std::min(40, sectors - lsn);
            ASSERT_EQ(DRIVER_OP_SUCCESS,
                      cdio_read_audio_sectors(cdio, want.data() + std::size_t(lsn) * 2352,
                                              lsn_t(lsn), std::uint32_t(count)));
            ASSERT_TRUE(disc->Reader().ReadRaw(lsn, count, got.data() + std::size_t(lsn) * 2352));
        }
        cdio_destroy(cdio);
        EXPECT_TRUE(want == got);
        for (std::size_t within : {std::size_t(0), std::size_t(1), std::size_t(2351)}) {
            Bytes span(7001);
            ASSERT_TRUE(disc->Reader().ReadBytes(3, within, span.size(), span.data()));
            EXPECT_TRUE(
                std::equal(span.begin(), span.end(), want.begin() + 3 * 2352 + long(within)));
        }
        // Past the end of the BIN: no bytes to rely on.
        Bytes beyond(2352);
        EXPECT_FALSE(disc->Reader().ReadBytes(sectors - 1, 1, beyond.size(), beyond.data()));
        EXPECT_FALSE(disc->Reader().ReadRaw(sectors, 1, beyond.data()));
    }
}

// What a drive that takes no READ CD gives: the 2336 bytes after the
// header, sync and header rebuilt from the address.
TEST_F(DiscImages, Mode2ReadsWithRebuiltHeadersEqualTheRawSectors) {
    CdIo_t* cdio = cdio_open(At("vcd.cue").c_str(), DRIVER_BINCUE);
    ASSERT_NE(nullptr, cdio);
    CCdioReader rebuilt(cdio, RawReadKind::kMode2Rebuilt);
    const Bytes bin = datfix::ReadFileBytes(At("vcd.bin"));
    const int sectors = int(bin.size() / 2352);
    Bytes got(bin.size());
    for (int lsn = 0; lsn < sectors; lsn += 50) {
        const int count = std::min(50, sectors - lsn);
        ASSERT_TRUE(rebuilt.ReadRaw(lsn, count, got.data() + std::size_t(lsn) * 2352)) << lsn;
    }
    cdio_destroy(cdio);
    EXPECT_TRUE(bin == got);
}

TEST(DiscSector, RebuildsSyncAndHeaderFromTheAddress) {
    // Addresses across minute and second boundaries, in BCD.
    for (int lsn : {0, 74, 75, 4349, 4350, 44999, 333000}) {
        datfix::SectorParts parts;
        parts.data.assign(datfix::kDataFieldSize, 0x5A);
        const Bytes sector = datfix::MakeSector(parts, lsn);
        Bytes rebuilt(2352, 0xEE);
        RebuildRawSector(lsn, sector.data() + 16, rebuilt.data());
        EXPECT_EQ(sector, rebuilt) << lsn;
        EXPECT_TRUE(HasAddress(sector.data(), lsn));
        EXPECT_FALSE(HasAddress(sector.data(), lsn + 1));
    }
}

// A track's raw sectors wrapped as a DAT file convert with the exports: the
// reference that a conversion of the track itself must equal.
TEST_F(DiscImages, VideoCdTrackAsDatConvertsToItsStream) {
    auto disc = OpenOk(At("vcd.cue"));
    ASSERT_TRUE(disc);
    for (int number : {2, 3}) {
        const DiscTrack* track = disc->FindTrack(number);
        ASSERT_NE(nullptr, track);
        auto source = disc->MakeTrackSource(*track);
        const Bytes raw = ReadTrack(*source, 262144);
        Bytes dat = datfix::MakeRiffHeader(std::uint32_t(raw.size()));
        dat.insert(dat.end(), raw.begin(), raw.end());
        TempDir out;
        {
            std::ofstream file(out / "track.dat", std::ios::binary);
            file.write(reinterpret_cast<const char*>(dat.data()), std::streamsize(dat.size()));
        }
        ASSERT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile((out / "track.dat").c_str(),
                                                       (out / "track.mpg").c_str(), nullptr));
        const std::string stream = number == 2 ? "avseq01.mpg" : "avseq02.mpg";
        EXPECT_TRUE(datfix::ReadFileBytes(At(stream)) == datfix::ReadFileBytes(out / "track.mpg"))
            << number;
    }
}

// vcdimager's Super Video CD sectors (channel 1, real-time Form 2 video and
// audio, coding 0x80) carry the ffmpeg stream whole, one pack a sector.
TEST_F(DiscImages, SuperVideoCdTrackCarriesItsStreamInChannelOneSectors) {
    auto disc = OpenOk(At("svcd.cue"));
    ASSERT_TRUE(disc);
    auto source = disc->MakeTrackSource(*disc->FindTrack(2));
    const Bytes raw = ReadTrack(*source, 262144);
    Bytes stream;
    for (std::size_t at = 0; at + 2352 <= raw.size(); at += 2352) {
        const std::uint8_t* sub = raw.data() + at + 16;
        const bool realTimeForm2 = (sub[2] & 0x60) == 0x60 && (sub[2] & 0x06) != 0;
        if (sub[1] == 1 && realTimeForm2) {
            EXPECT_EQ(0x80, sub[3]) << "sector " << at / 2352;
            stream.insert(stream.end(), raw.begin() + std::ptrdiff_t(at) + 24,
                          raw.begin() + std::ptrdiff_t(at) + 24 + 2324);
        }
    }
    EXPECT_TRUE(datfix::ReadFileBytes(At("svcd01.mpg")) == stream);
}

struct BadImage {
    const char* name;
    // Written into the image folder before the open; "" writes nothing.
    const char* file;
    const char* contents;
    const char* opened; // the path given to Open
    // libcdio reads the BIN named after the CUE: this name is made a link
    // to the Video CD's BIN ("" makes none).
    const char* linkToBin;
    DiscError code;
    const char* says; // a piece of the error text
};

void PrintTo(const BadImage& c, std::ostream* os) {
    *os << c.name;
}

class BadImages : public DiscImages, public ::testing::WithParamInterface<BadImage> {};

TEST_P(BadImages, ClearErrorNamingTheFileAndNothingWritten) {
    const BadImage& c = GetParam();
    if (*c.file) {
        std::ofstream file(At(c.file), std::ios::binary);
        file << c.contents;
    }
    if (*c.linkToBin) {
        std::error_code ignored;
        std::filesystem::create_symlink(At("vcd.bin"), At(c.linkToBin), ignored);
    }
    const auto before = dir_->Files();
    const std::string path = At(c.opened);
    const auto opened = CDiscImage::Open(path);
    EXPECT_FALSE(opened);
    const std::string& error = opened.Error().message;
    const DiscError code = opened.Error().code;
    EXPECT_EQ(c.code, code) << error;
    EXPECT_NE(std::string::npos, error.find(path)) << error;
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    EXPECT_EQ(before, dir_->Files());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadImages,
    ::testing::Values(
        BadImage{"cue_missing_bin", "lost.cue",
                 "FILE \"lost.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
                 "lost.cue", "", DiscError::kMissingFile, "\"lost.bin\", which is missing"},
        // vcd.bin holds 1122 sectors; the CUE puts track 3 at sector 1200.
        BadImage{"bin_shorter_than_cue", "short.cue",
                 "FILE \"short.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                 "  TRACK 02 MODE2/2352\n    INDEX 01 00:06:00\n"
                 "  TRACK 03 MODE2/2352\n    INDEX 01 00:16:00\n",
                 "short.cue", "short.bin", DiscError::kImageTooShort, "past the end"},
        BadImage{"one_track_only", "single.cue",
                 "FILE \"single.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
                 "single.cue", "single.bin", DiscError::kNoMode2Track,
                 "no Mode 2 track after the first"},
        BadImage{"audio_after_first", "audio.cue",
                 "FILE \"audio.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                 "  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n",
                 "audio.cue", "audio.bin", DiscError::kNoMode2Track,
                 "no Mode 2 track after the first"},
        BadImage{"bin_without_cue_or_sectors", "alone.bin", "raw", "alone.bin", "",
                 DiscError::kMalformedSheet, "too short for a disc image of raw sectors"},
        BadImage{"neither", "notes.txt", "hello", "notes.txt", "", DiscError::kNotDisc,
                 "neither a disc image"},
        BadImage{"missing_path", "", "", "nothing.cue", "", DiscError::kCannotOpen, "No such file"},
        BadImage{"a_folder", "", "", "toc", "", DiscError::kNotDisc, "neither a disc image"},
        BadImage{"not_a_nero_image", "fake.nrg", "not a Nero image", "fake.nrg", "",
                 DiscError::kMalformedSheet, "no Nero footer"}),
    [](const auto& info) { return std::string(info.param.name); });

// What is no disc says which images are, from their one table.
TEST_F(DiscImages, WhatIsNoDiscNamesEveryImageExtension) {
    std::ofstream(At("notes.txt")) << "hello";
    const auto opened = CDiscImage::Open(At("notes.txt"));
    EXPECT_FALSE(opened);
    const std::string& error = opened.Error().message;
    EXPECT_NE(std::string::npos,
              error.find(": neither a disc image (" + sevrin::sources::ImageExtensionList(", ") +
                         ") nor a CD drive"))
        << error;
    EXPECT_NE(std::string::npos, error.find(".mdf")) << error;
}

// vcdimager records a real EDC in every Form 2 sector of the MPEG tracks:
// each matches, until one byte of the sector changes.
TEST_F(DiscImages, VcdimagersForm2SectorsMatchTheirEdc) {
    for (const char* bin : {"vcd.bin", "svcd.bin"}) {
        SCOPED_TRACE(bin);
        Bytes image = datfix::ReadFileBytes(At(bin));
        ASSERT_EQ(0u, image.size() % 2352);
        int matches = 0;
        std::size_t firstForm2 = 0;
        for (std::size_t at = 0; at < image.size(); at += 2352) {
            switch (CheckForm2Edc(image.data() + at)) {
            case Form2Edc::kMatches:
                if (matches++ == 0)
                    firstForm2 = at;
                break;
            case Form2Edc::kWrong:
                ADD_FAILURE() << "sector " << at / 2352;
                break;
            case Form2Edc::kNone:
            case Form2Edc::kNotForm2:
                break;
            }
        }
        EXPECT_GT(matches, 300);
        image[firstForm2 + 1000] ^= 0x01;
        EXPECT_EQ(Form2Edc::kWrong, CheckForm2Edc(image.data() + firstForm2));
    }
}
