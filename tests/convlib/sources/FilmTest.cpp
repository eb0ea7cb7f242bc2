// Tracks and motion items of whole discs as films (Matroska and MP4): the
// streams come back out of them byte for byte, their times are what
// players need, their chapters lie at the entry points, and a cancel
// leaves no film.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "FilmClock.h"
#include "StartCodes.h"
#include "StreamDiscs.h"
#include "VideoPictures.h"
#include "sevrin/FilmJoin.h"
#include "sevrin/Sevrin.h"
#include "sevrin/SourceConversion.h"
#include "sevrin/TrackChapters.h"

using namespace sevrin::sources;
using sevtest::TempDir;

namespace {

class Films : public sourcetest::StreamDiscFixture {
protected:
    void SetUp() override {
        StreamDiscFixture::SetUp();
        sevtest::ResetLibraryState();
    }
    CSourceCatalog catalog_;
};

struct Piece {
    const char* cue;
    const char* name;
    const char* videoFormat; // ffmpeg's muxer of the video stream
    int audioStreams;
};
// Video CD PAL and NTSC, a motion item, Super Video CD, two audio streams.
const Piece kPieces[] = {
    {"vcd20.cue", "AVSEQ01", "mpeg1video", 1},
    {"vcd20.cue", "AVSEQ02", "mpeg1video", 1},
    {"vcd20.cue", "ITEM0003", "mpeg1video", 1},
    {"svcd.cue", "AVSEQ01", "mpeg2video", 1},
    {"svcd2a.cue", "AVSEQ01", "mpeg2video", 2},
    // Its audio plays on past its last picture.
    {"edge.cue", "ITEM0001", "mpeg1video", 1},
};
const OutputKind kFilms[] = {OutputKind::kMatroska, OutputKind::kMp4};

const char* ExtensionOf(OutputKind kind) {
    return kind == OutputKind::kMatroska ? ".mkv" : ".mp4";
}

// The start of the video stream, then of each audio stream.
std::vector<double> StreamStarts(const std::string& file);

// One value a line, as ffprobe prints the entries asked for.
std::vector<double> ProbeAll(const std::string& file, const std::string& args) {
    std::vector<double> values;
    const auto text =
        sourcetest::Output("ffprobe -v error " + args + " -of default=noprint_wrappers=1:nokey=1 " +
                           sevtest::Quote(file));
    std::istringstream lines(text.value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A")
            values.push_back(std::atof(line.c_str()));
    return values;
}

std::vector<double> StreamStarts(const std::string& file) {
    std::vector<double> starts =
        ProbeAll(file, "-select_streams v -show_entries stream=start_time");
    for (double start : ProbeAll(file, "-select_streams a -show_entries stream=start_time"))
        starts.push_back(start);
    return starts;
}

TEST_F(Films, GiveBackEveryStreamByteForByte) {
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(std::string(piece.cue) + " " + piece.name);
        TempDir dir;
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(piece.cue), piece.name);
        ASSERT_TRUE(entry);
        CSourceConverter converter(catalog_, nullptr);
        const std::string base = dir / piece.name;
        ASSERT_EQ(1, converter.Convert(entry->id, OutputKind::kAudioVideo, base));
        for (OutputKind kind : kFilms) {
            SCOPED_TRACE(ExtensionOf(kind));
            ASSERT_EQ(1, converter.Convert(entry->id, kind, base));
            const std::string film = base + ExtensionOf(kind);
            const datfix::Bytes video =
                sourcetest::FfmpegStream(film, "0:v:0", piece.videoFormat, dir.Path());
            ASSERT_FALSE(video.empty());
            EXPECT_TRUE(video == datfix::ReadFileBytes(base + ".vbs"));
            for (int n = 0; n < piece.audioStreams; ++n) {
                const std::string abs =
                    base + (n == 0 ? ".abs" : "-" + std::to_string(n + 1) + ".abs");
                const datfix::Bytes audio =
                    sourcetest::FfmpegStream(film, "0:a:" + std::to_string(n), "mp2", dir.Path());
                ASSERT_FALSE(audio.empty());
                EXPECT_TRUE(audio == datfix::ReadFileBytes(abs)) << "audio stream " << n;
            }
            EXPECT_EQ(std::size_t(piece.audioStreams),
                      ProbeAll(film, "-select_streams a -show_entries stream=index").size());
            if (kind == OutputKind::kMatroska) {
                EXPECT_EQ(0, sevtest::RunQuiet("mkvmerge --identify " + sevtest::Quote(film)));
            }
        }
    }
}

TEST_F(Films, TimeTheirStreamsAsTheDiscDoes) {
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(std::string(piece.cue) + " " + piece.name);
        TempDir dir;
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(piece.cue), piece.name);
        ASSERT_TRUE(entry);
        CSourceConverter converter(catalog_, nullptr);
        const std::string base = dir / piece.name;
        ASSERT_EQ(1, converter.SysExtract(entry->id, base + ".mpg"));
        const double pictures =
            ProbeAll(base + ".mpg", "-count_frames -select_streams v -show_entries "
                                    "stream=nb_read_frames")
                .at(0);
        // Each stream's first time on the disc, less the track's first.
        const std::vector<double> discStarts = StreamStarts(base + ".mpg");
        const double discFirst = *std::min_element(discStarts.begin(), discStarts.end());
        sevrin::disc::CDiscImage* disc = catalog_.OpenDisc(entry->id.source);
        ASSERT_TRUE(disc);
        std::optional<sevrin::PlayTime> play;
        if (entry->IsTrack())
            play =
                sevrin::StreamPlayTime(*disc->MakeTrackSource(*disc->FindTrack(entry->id.number)));
        else
            play = SegmentPlayTimeOf(catalog_, entry->id);
        ASSERT_TRUE(play);
        for (OutputKind kind : kFilms) {
            SCOPED_TRACE(ExtensionOf(kind));
            ASSERT_EQ(1, converter.Convert(entry->id, kind, base));
            const std::string film = base + ExtensionOf(kind);
            EXPECT_EQ(pictures, ProbeAll(film, "-count_frames -select_streams v -show_entries "
                                               "stream=nb_read_frames")
                                    .at(0));
            const double duration = ProbeAll(film, "-show_entries format=duration").at(0);
            EXPECT_NEAR(play->Seconds(), duration, 0.05);
            const std::vector<double> starts = StreamStarts(film);
            ASSERT_EQ(discStarts.size(), starts.size());
            for (std::size_t s = 0; s < starts.size(); ++s)
                EXPECT_NEAR(discStarts[s] - discFirst, starts[s], 0.001) << "stream " << s;
            // Matroska holds no decode times: ffmpeg's reader guesses those
            // of an MPEG-1 stream without B pictures from its display times
            // and warns about its own guess (as it does for a film that
            // ffmpeg itself makes of the same stream). MP4 carries them.
            if (kind == OutputKind::kMatroska && std::string(piece.videoFormat) == "mpeg1video")
                continue;
            // Decode times only increase in each stream.
            for (std::size_t s = 0; s < starts.size(); ++s) {
                const std::vector<double> dts =
                    ProbeAll(film, "-select_streams " + std::string(s == 0 ? "v" : "a:") +
                                       (s == 0 ? "" : std::to_string(s - 1)) +
                                       " -show_entries packet=dts_time");
                ASSERT_FALSE(dts.empty());
                for (std::size_t k = 1; k < dts.size(); ++k)
                    ASSERT_LT(dts[k - 1], dts[k]) << "stream " << s << " packet " << k;
            }
            EXPECT_EQ("",
                      sourcetest::Output("ffmpeg -nostdin -v warning -i " + sevtest::Quote(film) +
                                         " -map 0 -c copy -f null - 2>&1")
                          .value_or("ffmpeg failed"));
        }
    }
}

TEST_F(Films, HaveAChapterAtEachEntryPoint) {
    for (const char* cue : {"vcdch.cue", "svcd.cue"}) {
        SCOPED_TRACE(cue);
        TempDir dir;
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(cue), "AVSEQ01");
        ASSERT_TRUE(entry);
        const auto times = TrackTimesOf(catalog_, entry->id);
        ASSERT_TRUE(times);
        ASSERT_GT(times->entries.size(), 2u);
        CSourceConverter converter(catalog_, nullptr);
        for (OutputKind kind : kFilms) {
            SCOPED_TRACE(ExtensionOf(kind));
            ASSERT_EQ(1, converter.Convert(entry->id, kind, dir / "AVSEQ01"));
            const std::string film = dir / (std::string("AVSEQ01") + ExtensionOf(kind));
            const std::vector<double> starts = ProbeAll(film, "-show_entries chapter=start_time");
            ASSERT_EQ(times->entries.size(), starts.size());
            // MP4's chapter track begins with the film: its first chapter
            // starts at 0 whatever its entry's picture time.
            for (std::size_t k = 0; k < starts.size(); ++k)
                EXPECT_NEAR(kind == OutputKind::kMp4 && k == 0 ? 0.0 : times->entries[k].Seconds(),
                            starts[k], 0.001);
            const auto titles = sourcetest::Output(
                "ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 " +
                sevtest::Quote(film));
            EXPECT_EQ("Chapter 1\nChapter 2\nChapter 3\n", titles.value_or("").substr(0, 30));
        }
    }
}

// A time as mkvinfo shows it (00:00:01.211000000), in nanoseconds.
std::int64_t MkvinfoTime(const std::string& line, const std::string& after) {
    const std::size_t at = line.find(after);
    if (at == std::string::npos)
        return -1;
    int h = 0, m = 0;
    long long s = 0, ns = 0;
    if (std::sscanf(line.c_str() + at + after.size(), "%d:%d:%lld.%lld", &h, &m, &s, &ns) != 4)
        return -1;
    return ((h * 60LL + m) * 60 + s) * 1000000000LL + ns;
}

std::int64_t MkvinfoPosition(const std::string& line) {
    const std::size_t at = line.rfind(" at ");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 4);
}

// Players seek through the Cues: each points at the cluster of a picture
// where decoding starts, at that picture's time, and every such cluster
// has one; the Segment's size ends it at the file's end (as mkvinfo reads
// them).
TEST_F(Films, MatroskaCuesLeadToEachGroupAndTheSegmentEndsTheFile) {
    TempDir dir;
    const auto plan = PlanJoin(catalog_, {At("saga1.cue"), At("saga2p.cue")});
    ASSERT_TRUE(plan) << plan.Error().message;
    const std::string film = dir / "saga.mkv";
    sevrin::CallContext call;
    ASSERT_EQ(
        1, JoinTracks(catalog_, *plan, film, sevrin::FilmContainer::kMatroska, call, {}, nullptr));
    const auto text = sourcetest::Output("mkvinfo -v -v " + sevtest::Quote(film));
    ASSERT_TRUE(text);
    std::int64_t segmentSize = -1, segmentData = -1, cluster = -1, cueTime = -1;
    std::map<std::int64_t, std::int64_t> firstKeyOfCluster;  // cluster -> time
    std::vector<std::pair<std::int64_t, std::int64_t>> cues; // time, cluster from the data
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("+ Segment: size ", 0) == 0)
            segmentSize = std::atoll(line.c_str() + 16);
        else if (segmentData < 0 && segmentSize >= 0 && line.rfind("|+ ", 0) == 0)
            segmentData = MkvinfoPosition(line);
        if (line.rfind("|+ Cluster at ", 0) == 0)
            cluster = MkvinfoPosition(line);
        else if (line.rfind("|+ ", 0) == 0)
            cluster = -1;
        if (cluster >= 0 && line.find("Simple block: key, track number 1,") != std::string::npos &&
            !firstKeyOfCluster.count(cluster))
            firstKeyOfCluster[cluster] = MkvinfoTime(line, "timestamp ");
        if (line.find("+ Cue time: ") != std::string::npos)
            cueTime = MkvinfoTime(line, "Cue time: ");
        if (line.find("+ Cue cluster position: ") != std::string::npos)
            cues.push_back({cueTime, std::atoll(line.c_str() + line.find(": ") + 2)});
    }
    ASSERT_GT(segmentData, 0);
    EXPECT_EQ(std::int64_t(std::filesystem::file_size(film)), segmentData + segmentSize);
    ASSERT_GT(firstKeyOfCluster.size(), 5u);
    ASSERT_EQ(firstKeyOfCluster.size(), cues.size());
    for (const auto& [time, position] : cues) {
        SCOPED_TRACE(position);
        const auto found = firstKeyOfCluster.find(segmentData + position);
        ASSERT_NE(firstKeyOfCluster.end(), found);
        EXPECT_EQ(found->second, time);
    }
}

// The time line runs on where the counter wraps at 33 bits and where a new
// clock starts: a stamp far from where its stream was expected is put there.
TEST(FilmClock, RunsOnAcrossAWrapAndANewClock) {
    constexpr std::int64_t kWrap = std::int64_t(1) << 33;
    sevrin::film::CFilmClock clock;
    clock.Start(kWrap - 45000, 0);
    EXPECT_EQ(3600, clock.Place(kWrap - 45000 + 3600, 3600));
    EXPECT_EQ(46800, clock.Place(1800, 46800)) << "wrapped";
    EXPECT_EQ(43200, clock.Place(kWrap - 1800, std::nullopt)) << "a stamp just before the wrap";
    EXPECT_EQ(50400, clock.Place(900000, 50400)) << "a new clock";
    EXPECT_EQ(54000, clock.Place(900000 + 3600, std::nullopt)) << "and on from it";
    EXPECT_EQ(54000 + 3 * 3600, clock.Place(900000 + 4 * 3600, 54000 + 3 * 3600));
}

// A picture's start code is found wherever it lies against the scanner's
// blocks of 16 bytes and however the packets cut the stream; near misses
// (00 00 02, 00 01, 00 00 00 01 inside a picture) cut nothing extra.
TEST(FilmPictures, AreCutAtEveryPictureWhereverItsStartCodeLies) {
    using Bytes = std::vector<std::uint8_t>;
    const Bytes sequence = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0xC3, 0xFF, 0xFF, 0xE0, 0x18};
    const Bytes group = {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40};
    // Units of many lengths, so that the next start code falls at every
    // place of a block: the first with the sequence and group headers.
    std::vector<Bytes> units;
    for (std::size_t n = 0; n < 40; ++n) {
        Bytes unit = n % 13 == 0 ? sequence : Bytes{};
        if (n % 13 == 0)
            unit.insert(unit.end(), group.begin(), group.end());
        const std::uint8_t type = n % 13 == 0 ? 0x08 : 0x10; // I or P picture
        const Bytes picture = {0, 0, 1, 0x00, std::uint8_t(n >> 2), std::uint8_t(n << 6 | type)};
        unit.insert(unit.end(), picture.begin(), picture.end());
        const Bytes slice = {0, 0, 1, 0x01, 0x55};
        unit.insert(unit.end(), slice.begin(), slice.end());
        const Bytes misses = {0, 0, 2, 0, 1, 7, 0, 0, 0, 1, 0x02, 9};
        for (std::size_t k = 0; k < n + 17; ++k)
            unit.push_back(k % 29 < misses.size() && n % 2 ? misses[k % 29]
                                                           : std::uint8_t(0x80 | k));
        units.push_back(unit);
    }
    Bytes stream;
    for (const Bytes& unit : units)
        stream.insert(stream.end(), unit.begin(), unit.end());
    for (std::size_t chunk :
         {std::size_t(1), std::size_t(3), std::size_t(17), std::size_t(2324), stream.size()}) {
        SCOPED_TRACE(chunk);
        std::vector<Bytes> cut;
        std::vector<int> types;
        // Every other unit's storage comes back, to be filled again.
        sevrin::film::CVideoPictures pictures([&](sevrin::film::StreamUnit&& unit) {
            cut.push_back(unit.bytes);
            types.push_back(unit.pictureType);
            if (cut.size() % 2 == 0)
                pictures.GiveBack(std::move(unit.bytes));
        });
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            pictures.Add(stream.data() + at, std::min(chunk, stream.size() - at), {});
        pictures.Finish();
        EXPECT_TRUE(units == cut) << cut.size() << " units";
        ASSERT_EQ(units.size(), types.size());
        for (std::size_t n = 0; n < types.size(); ++n)
            EXPECT_EQ(n % 13 == 0 ? 1 : 2, types[n]) << n;
        EXPECT_EQ(352, pictures.Format().width);
        EXPECT_EQ(288, pictures.Format().height);
    }
}

// A start code that begins inside a picture's own (00 00 01 00 00 01 B3)
// is none: the picture is not cut there, wherever the packets end.
TEST(FilmPictures, TakeNoStartCodeInsideAPicturesOwn) {
    using Bytes = std::vector<std::uint8_t>;
    const Bytes first = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0xC3, 0xFF, 0xFF, 0xE0, 0x18,
                         0, 0, 1, 0x00, 0,    1,    0xB3, 0x16, 0x01, 0x20, 0xC3, 0x55,
                         0, 0, 1, 0x01, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    const Bytes second = {0, 0, 1, 0x00, 0x00, 0x50, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
    Bytes stream = first;
    stream.insert(stream.end(), second.begin(), second.end());
    for (std::size_t chunk = 1; chunk <= 20; ++chunk) {
        SCOPED_TRACE(chunk);
        std::vector<Bytes> cut;
        sevrin::film::CVideoPictures pictures(
            [&](sevrin::film::StreamUnit&& unit) { cut.push_back(unit.bytes); });
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            pictures.Add(stream.data() + at, std::min(chunk, stream.size() - at), {});
        pictures.Finish();
        EXPECT_TRUE((std::vector<Bytes>{first, second}) == cut) << cut.size() << " units";
    }
}

// Every scan that the processor runs finds the same start code: the first
// wanted one from where the scan begins, wherever it lies against the
// scan's registers, past slices, stuffing and near misses; none that
// begins before that place or at the end.
TEST(FilmStartCodes, AreFoundAlikeByEveryScan) {
    using sevrin::film::StartCodeScan;
    constexpr sevrin::film::CStartCodeSet kWanted{0x00, 0xB3};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> wanted; // where the wanted start codes begin
    };
    const Case kCases[] = {
        {"a picture", {0, 0, 1, 0x00}, {0}},
        {"after stuffing", {0, 0, 0, 0, 0, 0, 0, 1, 0xB3}, {5}},
        {"past a slice", {0, 0, 1, 0x05, 0x41, 0, 0, 1, 0xB3}, {5}},
        {"two in a row", {0, 0, 1, 0, 0, 1, 0xB3}, {0, 3}},
        {"near misses", {0, 0, 2, 0xB3, 0, 1, 0xB3, 0, 0, 0x81, 1, 0xB3}, {}},
        {"codes not wanted", {0, 0, 1, 0xB8, 0, 0, 1, 0xAF}, {}},
    };
    constexpr std::size_t kSize = 300;
    // Codes from kEnd on are not the scan's, though their bytes are there.
    constexpr std::size_t kEnd = kSize - 8;
    // Just before the scan's start where the case leaves room: not its.
    const std::vector<std::uint8_t> kBefore = {0, 0, 1, 0xB3};
    for (StartCodeScan scan : {StartCodeScan::kAvx512, StartCodeScan::kAvx2, StartCodeScan::kSse2,
                               StartCodeScan::kBytes}) {
        if (!sevrin::film::CanScan(scan))
            continue;
        SCOPED_TRACE(int(scan));
        // The case's bytes at `place`, scanned from `at` to `end`: what is
        // found, and where the first wanted code from `at` on begins.
        auto scanned = [&](const Case& c, std::size_t at, std::size_t end, std::size_t place) {
            std::vector<std::uint8_t> data(kSize, 0x80);
            if (at >= kBefore.size() && place >= at)
                std::copy(kBefore.begin(), kBefore.end(),
                          data.begin() + std::ptrdiff_t(at - kBefore.size()));
            std::copy(c.bytes.begin(), c.bytes.end(), data.begin() + std::ptrdiff_t(place));
            std::size_t expected = end;
            for (std::size_t code : c.wanted)
                if (place + code >= at && place + code < end) {
                    expected = place + code;
                    break;
                }
            return std::pair(expected, FindStartCodeBy(scan, data.data(), at, end, kWanted));
        };
        for (const Case& c : kCases) {
            // From every place of a round of the widest scan; the codes from
            // two places before it.
            for (std::size_t at = 0; at < 128; ++at)
                for (std::size_t place = at < 2 ? 0 : at - 2; place + c.bytes.size() <= kSize;
                     ++place) {
                    const auto [expected, found] = scanned(c, at, kEnd, place);
                    ASSERT_EQ(expected, found) << c.what << " at " << place << ", from " << at;
                }
            // Scans of fewer places than a round, or a few more.
            for (std::size_t at : {4, 5, 36, 67})
                for (std::size_t length = 0; length < 134; ++length)
                    for (std::size_t place = at; place <= at + length + 2; ++place) {
                        const auto [expected, found] = scanned(c, at, at + length, place);
                        ASSERT_EQ(expected, found) << c.what << " at " << place << ", from " << at
                                                   << " to " << at + length;
                    }
        }
    }
}

// A track of two streams one after the other, the second with its clock
// started again (as a DAT of two ffmpeg streams holds them), is one film
// of both.
TEST_F(Films, CarryOnAcrossANewClock) {
    TempDir dir;
    datfix::Bytes stream = datfix::ReadFileBytes(At("avseq01.mpg"));
    const std::size_t once = stream.size();
    stream.insert(stream.end(), stream.begin(), stream.begin() + std::ptrdiff_t(once));
    datfix::DatWriter dat;
    ASSERT_TRUE(dat.EmptySectors(2).LayPacks(stream).EmptySectors(2).WriteTo(dir / "twice.dat"));
    const EntryId entry{dir / "twice.dat"};
    CSourceConverter converter(catalog_, nullptr);
    ASSERT_EQ(1, converter.Convert(entry, OutputKind::kVideo, dir / "twice"));
    const double pictures =
        ProbeAll(At("avseq01.mpg"), "-count_frames -select_streams v -show_entries "
                                    "stream=nb_read_frames")
            .at(0);
    const double play = ProbeAll(At("avseq01.mpg"), "-show_entries format=duration").at(0);
    for (OutputKind kind : kFilms) {
        SCOPED_TRACE(ExtensionOf(kind));
        ASSERT_EQ(1, converter.Convert(entry, kind, dir / "twice"));
        const std::string film = dir / (std::string("twice") + ExtensionOf(kind));
        EXPECT_TRUE(datfix::ReadFileBytes(dir / "twice.vbs") ==
                    sourcetest::FfmpegStream(film, "0:v:0", "mpeg1video", dir.Path()));
        EXPECT_EQ(2 * pictures, ProbeAll(film, "-count_frames -select_streams v -show_entries "
                                               "stream=nb_read_frames")
                                    .at(0));
        const double duration = ProbeAll(film, "-show_entries format=duration").at(0);
        EXPECT_NEAR(2 * play, duration, 0.1);
        const auto listed = DatPlayTimeOf(dir / "twice.dat");
        ASSERT_TRUE(listed);
        EXPECT_NEAR(duration, listed->Seconds(), 0.05);
        if (kind == OutputKind::kMp4) {
            const std::vector<double> dts =
                ProbeAll(film, "-select_streams v -show_entries packet=dts_time");
            for (std::size_t k = 1; k < dts.size(); ++k)
                ASSERT_LT(dts[k - 1], dts[k]) << k;
            EXPECT_EQ("",
                      sourcetest::Output("ffmpeg -nostdin -v warning -i " + sevtest::Quote(film) +
                                         " -map 0 -c copy -f null - 2>&1")
                          .value_or("ffmpeg failed"));
        }
    }
}

// A track whose clock starts again (two ffmpeg streams one after the
// other), jumps on (64 s, over a second at once) or wraps at 33 bits plays
// as long as its film, and its entries lie where the film's chapters do:
// both are timed on the film's time line.
TEST_F(Films, ListTheirTimesAcrossAJumpAsTheirFilmHasThem) {
    struct Case {
        const char* cue;
        const char* name;
        std::size_t entries;
    };
    for (const Case& c : {Case{"jumps.cue", "AVSEQ01", 3}, Case{"jumps.cue", "AVSEQ02", 1},
                          Case{"edge.cue", "AVSEQ01", 1}}) {
        SCOPED_TRACE(std::string(c.cue) + " " + c.name);
        TempDir dir;
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(c.cue), c.name);
        ASSERT_TRUE(entry);
        const auto times = TrackTimesOf(catalog_, entry->id);
        ASSERT_TRUE(times);
        ASSERT_TRUE(times->play);
        ASSERT_EQ(c.entries, times->entries.size());
        CSourceConverter converter(catalog_, nullptr);
        for (OutputKind kind : kFilms) {
            SCOPED_TRACE(ExtensionOf(kind));
            ASSERT_EQ(1, converter.Convert(entry->id, kind, dir / c.name));
            const std::string film = dir / (std::string(c.name) + ExtensionOf(kind));
            EXPECT_NEAR(times->play->Seconds(),
                        ProbeAll(film, "-show_entries format=duration").at(0), 0.05);
            const std::vector<double> starts = ProbeAll(film, "-show_entries chapter=start_time");
            ASSERT_EQ(times->entries.size(), starts.size());
            for (std::size_t k = 0; k < starts.size(); ++k)
                EXPECT_NEAR(kind == OutputKind::kMp4 && k == 0 ? 0.0 : times->entries[k].Seconds(),
                            starts[k], 0.001)
                    << "chapter " << k;
        }
    }
}

// Cut at its entry points, a track gives one film a part, whose video
// streams one after the other are the track's.
TEST_F(Films, PartsAtTheEntryPointsAreFilmsThatJoinIntoTheTrack) {
    TempDir dir;
    const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At("vcdch.cue"), "AVSEQ01");
    ASSERT_TRUE(entry);
    CSourceConverter converter(catalog_, nullptr);
    ASSERT_EQ(1, converter.Convert(entry->id, OutputKind::kVideo, dir / "AVSEQ01"));
    std::vector<std::string> written;
    sevrin::CallContext call;
    ASSERT_EQ(1, SplitEntry(catalog_, entry->id, dir / "AVSEQ01", call, &written, {},
                            OutputKind::kMatroska));
    ASSERT_EQ(4u, written.size());
    datfix::Bytes joined;
    for (std::size_t k = 0; k < written.size(); ++k) {
        EXPECT_EQ(dir / ("AVSEQ01-0" + std::to_string(k + 1) + ".mkv"), written[k]);
        const datfix::Bytes part =
            sourcetest::FfmpegStream(written[k], "0:v:0", "mpeg1video", dir.Path());
        ASSERT_FALSE(part.empty());
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(joined == datfix::ReadFileBytes(dir / "AVSEQ01.vbs"));
}

// Tracks and discs joined into one film: the video streams one after the
// other (a repeated opening once), chapters at each track's start and entry
// point, the discs of a set in their volumes' order.
TEST_F(Films, JoinTracksAndDiscsIntoOneFilm) {
    struct Case {
        std::vector<const char*> discs;
        // The tracks' .vbs in the film's order, and how many opening
        // groups of pictures (15 pictures) of the second one are dropped.
        std::vector<std::pair<const char*, const char*>> tracks;
        std::size_t droppedGroups;
        const char* note; // a part of the plan's note, or none
    };
    const Case cases[] = {
        {{"saga1.cue"}, {{"saga1.cue", "AVSEQ01"}, {"saga1.cue", "AVSEQ02"}}, 0, nullptr},
        {{"saga2.cue", "saga1.cue"},
         {{"saga1.cue", "AVSEQ01"}, {"saga1.cue", "AVSEQ02"}, {"saga2.cue", "AVSEQ01"}},
         1,
         nullptr},
        {{"saga1.cue", "saga2p.cue"},
         {{"saga1.cue", "AVSEQ01"}, {"saga1.cue", "AVSEQ02"}, {"saga2p.cue", "AVSEQ01"}},
         0,
         nullptr},
        {{"vcdch.cue", "saga1.cue"},
         {{"vcdch.cue", "AVSEQ01"}, {"saga1.cue", "AVSEQ01"}, {"saga1.cue", "AVSEQ02"}},
         0,
         "not one set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.discs.front()) + " +" + std::to_string(c.discs.size() - 1));
        TempDir dir;
        std::vector<std::string> paths;
        for (const char* disc : c.discs)
            paths.push_back(At(disc));
        const auto plan = PlanJoin(catalog_, paths);
        ASSERT_TRUE(plan) << plan.Error().message;
        // Named after the film's first disc.
        EXPECT_EQ(std::filesystem::path(c.tracks.front().first).stem().string(), plan->name);
        EXPECT_EQ(c.note != nullptr, !plan->notes.empty());
        if (c.note && !plan->notes.empty()) {
            EXPECT_NE(std::string::npos, plan->notes.front().find(c.note)) << plan->notes.front();
        }
        for (OutputKind kind : kFilms) {
            SCOPED_TRACE(ExtensionOf(kind));
            const std::string film = dir / (plan->name + ExtensionOf(kind));
            std::vector<std::string> notes;
            sevrin::CallContext call;
            ASSERT_EQ(1, JoinTracks(catalog_, *plan, film,
                                    kind == OutputKind::kMatroska ? sevrin::FilmContainer::kMatroska
                                                                  : sevrin::FilmContainer::kMp4,
                                    call, {}, &notes));
            // What the film should hold, and where each track should start:
            // where the one before ends by its stamps (ffprobe's duration).
            datfix::Bytes expected;
            std::vector<double> trackStarts;
            double at = 0, dropped = 0;
            CSourceConverter converter(catalog_, nullptr);
            for (std::size_t k = 0; k < c.tracks.size(); ++k) {
                const ConversionEntry* entry =
                    sourcetest::TrackNamed(catalog_, At(c.tracks[k].first), c.tracks[k].second);
                ASSERT_TRUE(entry);
                const std::string base = dir / ("t" + std::to_string(k));
                ASSERT_EQ(1, converter.Convert(entry->id, OutputKind::kVideo, base));
                ASSERT_EQ(1, converter.SysExtract(entry->id, base + ".mpg"));
                const datfix::Bytes video = datfix::ReadFileBytes(base + ".vbs");
                // The test streams' pictures are all of one size.
                const double pictures =
                    ProbeAll(base + ".vbs", "-count_frames -show_entries stream=nb_read_frames")
                        .at(0);
                // The second disc's track (the third) is the one that may
                // repeat the end of the first.
                const double groups = k == 2 ? double(c.droppedGroups) : 0.0;
                const auto drop = std::size_t(double(video.size()) * groups * 15.0 / pictures);
                expected.insert(expected.end(), video.begin() + std::ptrdiff_t(drop), video.end());
                trackStarts.push_back(at);
                at += ProbeAll(base + ".mpg", "-show_entries format=duration").at(0);
                if (drop > 0) {
                    // The disc's own times of what is dropped.
                    const std::vector<double> shown =
                        ProbeAll(base + ".mpg", "-select_streams v -show_entries packet=pts_time");
                    const auto group = std::ptrdiff_t(15.0 * groups);
                    dropped = *std::min_element(shown.begin() + group, shown.end()) -
                              *std::min_element(shown.begin(), shown.begin() + group);
                }
            }
            const datfix::Bytes got =
                sourcetest::FfmpegStream(film, "0:v:0", "mpeg1video", dir.Path());
            EXPECT_TRUE(expected == got) << expected.size() << " bytes expected, " << got.size();
            // Times run on: MP4 keeps the decode times (see above).
            if (kind == OutputKind::kMp4) {
                EXPECT_EQ("", sourcetest::Output("ffmpeg -nostdin -v warning -i " +
                                                 sevtest::Quote(film) +
                                                 " -map 0 -c copy -f null - 2>&1")
                                  .value_or("ffmpeg failed"));
            }
            EXPECT_EQ(c.droppedGroups > 0, !notes.empty());
            if (!notes.empty()) {
                EXPECT_NEAR(dropped, std::atof(notes.front().c_str()), 0.005) << notes.front();
            }
            // A chapter at each track's start, titled by its name, and one
            // at an entry point inside it.
            const std::vector<double> starts = ProbeAll(film, "-show_entries chapter=start_time");
            const auto titles = sourcetest::Output("ffprobe -v error -show_entries "
                                                   "chapter_tags=title -of csv=p=0 " +
                                                   sevtest::Quote(film));
            std::vector<std::string> names;
            std::istringstream lines(titles.value_or(""));
            for (std::string line; std::getline(lines, line);)
                names.push_back(line);
            ASSERT_EQ(starts.size(), names.size());
            std::size_t track = 0;
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (names[k].rfind("Chapter ", 0) == 0)
                    continue;
                ASSERT_LT(track, c.tracks.size());
                EXPECT_EQ(c.tracks[track].second, names[k]);
                EXPECT_NEAR(trackStarts[track], starts[k], 0.05) << names[k];
                ++track;
            }
            EXPECT_EQ(c.tracks.size(), track);
            // saga1's entry point at 1.2 s, and vcdch's at 1, 2 and 3 s.
            const std::size_t inside = std::string(c.tracks.front().first) == "vcdch.cue" ? 4 : 1;
            EXPECT_EQ(c.tracks.size() + inside, names.size()) << titles.value_or("");
        }
    }
}

// Asks for a cancel at the first report past a percentage.
struct CancellingProgress : sevrin::CProgressSink {
    sevrin::CCancelToken* cancel = nullptr;
    unsigned at = 50;
    void Report(std::uint8_t percent) override {
        if (percent >= at) {
            cancel->Request();
            at = 1000;
        }
    }
};

// What cannot be one film is refused before anything is written, and a
// cancelled film leaves nothing.
TEST_F(Films, JoinRefusesMixedDiscsAndACancelLeavesNothing) {
    const auto mixed = PlanJoin(catalog_, {At("vcd20.cue"), At("svcd.cue")});
    ASSERT_FALSE(mixed);
    EXPECT_NE(std::string::npos, mixed.Error().message.find("cannot be one film"))
        << mixed.Error().message;
    EXPECT_FALSE(PlanJoin(catalog_, {At("saga1.cue"), At("still.mpg")}));

    TempDir dir;
    const auto plan = PlanJoin(catalog_, {At("saga1.cue"), At("saga2.cue")});
    ASSERT_TRUE(plan) << plan.Error().message;
    CancellingProgress progress;
    sevrin::CCancelToken cancel;
    progress.cancel = &cancel;
    progress.at = 50;
    sevrin::CallContext call{&progress, &cancel};
    EXPECT_EQ(0, JoinTracks(catalog_, *plan, dir / "saga1.mkv", sevrin::FilmContainer::kMatroska,
                            call, {}, nullptr));
    EXPECT_EQ(1000u, progress.at) << "the cancel came during the call";
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A still item's pictures, each decoded and shown with square pixels at
// its 4:3 display aspect; a normal and a high-resolution still give both.
TEST_F(Films, StillsBecomePicturesAtTheirDisplayAspect) {
    struct Picture {
        const char* coded; // the picture's video stream, as ffmpeg copies it out
        int width, height;
    };
    struct Case {
        const char* cue;
        const char* item;
        std::vector<Picture> pictures;
    };
    const Case cases[] = {
        {"vcd20.cue", "ITEM0001", {{"still.m1v", 384, 288}}},
        {"vcd20.cue", "ITEM0002", {{"hires.m1v", 768, 576}}},
        {"svcd.cue", "ITEM0001", {{"sstill.m2v", 768, 576}}},
        {"lohi.cue", "ITEM0001", {{"still.m1v", 384, 288}, {"hires.m1v", 768, 576}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cue) + " " + c.item);
        TempDir dir;
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(c.cue), c.item);
        ASSERT_TRUE(entry);
        CSourceConverter converter(catalog_, nullptr);
        ASSERT_EQ(1, converter.Convert(entry->id, OutputKind::kMatroska, dir / c.item));
        for (std::size_t n = 0; n < c.pictures.size(); ++n) {
            const Picture& want = c.pictures[n];
            const std::string png =
                dir / (c.item + (n == 0 ? std::string() : "-" + std::to_string(n + 1)) + ".png");
            SCOPED_TRACE(png);
            EXPECT_EQ((std::vector<double>{double(want.width), double(want.height)}),
                      ProbeAll(png, "-show_entries stream=width,height"));
            // The picture is ffmpeg's decoding of the still, scaled alike.
            const auto psnr = sourcetest::Output(
                "ffmpeg -nostdin -i " + sevtest::Quote(At(want.coded)) + " -i " +
                sevtest::Quote(png) + " -lavfi \"[0:v]scale=" + std::to_string(want.width) + ":" +
                std::to_string(want.height) +
                ":flags=bicubic,format=rgb24[a];[a][1:v]psnr\" -f null - 2>&1 | grep -o "
                "'average:[0-9.inf]*'");
            ASSERT_TRUE(psnr);
            const std::string value = psnr->substr(psnr->find(':') + 1);
            EXPECT_TRUE(value.rfind("inf", 0) == 0 || std::atof(value.c_str()) > 35.0) << *psnr;
        }
        EXPECT_FALSE(std::filesystem::exists(
            dir / (c.item + std::string("-") + std::to_string(c.pictures.size() + 1) + ".png")));
        EXPECT_FALSE(std::filesystem::exists(dir / (c.item + std::string(".mkv"))));
    }
}

TEST_F(Films, CancelledLeaveNothingUnderTheirNames) {
    TempDir dir;
    const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At("svcd.cue"), "AVSEQ01");
    ASSERT_TRUE(entry);
    for (OutputKind kind : kFilms) {
        SCOPED_TRACE(ExtensionOf(kind));
        CancellingProgress progress;
        CSourceConverter converter(catalog_, &progress);
        progress.cancel = &converter.CancelToken();
        converter.Convert(entry->id, kind, dir / "AVSEQ01");
        EXPECT_EQ(1000u, progress.at) << "the cancel came during the call";
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

} // namespace
