// Every stream of a Super Video CD track with two audio streams, by image
// and by DAT file, against vcdxrip, what was mastered, and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "StreamDiscs.h"
#include "sevrin/SourceConversion.h"
#include "sevrin/StreamTimes.h"
#include "sevrin/TrackChapters.h"

using namespace sevrin::sources;
using datfix::Bytes;
using sevtest::TempDir;
using sourcetest::FfmpegStream;

namespace {

class TwoAudioStreams : public sourcetest::StreamDiscFixture {
protected:
    void SetUp() override {
        StreamDiscFixture::SetUp();
        sevtest::ResetLibraryState();
    }
    CSourceCatalog catalog_;
};

} // namespace

TEST_F(TwoAudioStreams, EveryStreamIsKeptAndEachAudioStreamHasItsFile) {
    TempDir dir;
    const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At("svcd2a.cue"), "AVSEQ01");
    ASSERT_TRUE(entry);
    const sevrin::disc::DiscTrack* track =
        catalog_.OpenDisc(entry->id.source)->FindTrack(entry->id.number);
    ASSERT_TRUE(track);
    const std::string dat = dir / "AVSEQ01.DAT";
    ASSERT_TRUE(
        sourcetest::WriteBytes(dat, sourcetest::DiscFixture::TrackAsDat(At("svcd2a.bin"), *track)));
    const Bytes mastered = datfix::ReadFileBytes(At("svcd2a.mpg"));
    const Bytes ripped = datfix::ReadFileBytes(At("rip-svcd2a/avseq01.mpg"));
    const Bytes audio0 = FfmpegStream(At("svcd2a.mpg"), "0:a:0", "mp2", dir.Path());
    const Bytes audio1 = FfmpegStream(At("svcd2a.mpg"), "0:a:1", "mp2", dir.Path());
    const Bytes video = FfmpegStream(At("svcd2a.mpg"), "0:v", "mpeg2video", dir.Path());
    ASSERT_FALSE(audio0.empty());
    ASSERT_FALSE(audio1.empty());
    ASSERT_NE(audio0, audio1);

    CSourceConverter converter(catalog_, nullptr);
    for (const EntryId& source : {entry->id, DatFileEntry(dat).id}) {
        SCOPED_TRACE(source.source);
        const std::string out = dir / "out";
        std::filesystem::create_directory(out);
        ASSERT_EQ(1, converter.SysExtract(source, out + "/AVSEQ01.mpg"));
        const Bytes stream = datfix::ReadFileBytes(out + "/AVSEQ01.mpg");
        EXPECT_TRUE(stream == mastered);
        EXPECT_TRUE(stream == ripped);

        ASSERT_EQ(1, converter.Convert(source, OutputKind::kAudioVideo, out + "/AVSEQ01"));
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01.abs") == audio0);
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01-2.abs") == audio1);
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01.vbs") == video);
        EXPECT_FALSE(std::filesystem::exists(out + "/AVSEQ01-3.abs"));
        std::filesystem::remove_all(out);

        // The audio alone: the same two files, no video.
        std::filesystem::create_directory(out);
        ASSERT_EQ(1, converter.Convert(source, OutputKind::kAudio, out + "/AVSEQ01"));
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01-2.abs") == audio1);
        EXPECT_FALSE(std::filesystem::exists(out + "/AVSEQ01.vbs"));
        std::filesystem::remove_all(out);
    }
}

class StillPictures : public TwoAudioStreams {};

// A still with two pictures (video streams 0xE1 and 0xE2 in one item): each
// picture is a file of its own, in the order ffmpeg numbers the streams.
TEST_F(StillPictures, EachHasItsFileAsFfmpegNumbersTheStreams) {
    TempDir dir;
    CSourceConverter converter(catalog_, nullptr);
    const EntryId item{At("svcdhi.cue"), EntryKind::kSegment, 1};
    ASSERT_EQ(1, converter.SysExtract(item, dir / "ITEM0001.mpg"));
    const Bytes low = FfmpegStream(dir / "ITEM0001.mpg", "0:v:0", "mpeg2video", dir.Path());
    const Bytes high = FfmpegStream(dir / "ITEM0001.mpg", "0:v:1", "mpeg2video", dir.Path());
    ASSERT_FALSE(low.empty());
    ASSERT_FALSE(high.empty());
    for (OutputKind kind : {OutputKind::kVideo, OutputKind::kAudioVideo}) {
        SCOPED_TRACE(int(kind));
        const std::string out = dir / "out";
        std::filesystem::create_directory(out);
        ASSERT_EQ(1, converter.Convert(item, kind, out + "/ITEM0001"));
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/ITEM0001.vbs") == low);
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/ITEM0001-2.vbs") == high);
        EXPECT_EQ(2u, std::distance(std::filesystem::directory_iterator(out), {}))
            << "no audio, no third picture";
        std::filesystem::remove_all(out);
    }
}

namespace {

class EntryPoints : public sourcetest::StreamDiscFixture {
protected:
    void SetUp() override {
        StreamDiscFixture::SetUp();
        sevtest::ResetLibraryState();
    }
    CSourceCatalog catalog_;
};

std::vector<double> Lines(const std::string& text) {
    std::vector<double> values;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            values.push_back(std::atof(text.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return values;
}

} // namespace

// The entry points that vcdxbuild mastered, as vcd-info lists them (at the
// sectors where picture groups begin, as vcdxbuild places them): their
// times go into a chapter file that ffmpeg muxes into a film, each within
// 20 ms of one of the film's keyframes; the play time is ffprobe's, and
// the track cut at them gives parts that play alone and join into the
// whole.
TEST_F(EntryPoints, GiveChaptersAndPartsThatFfmpegTakes) {
    struct Case {
        const char* cue;
        std::size_t entries;
    };
    for (const Case& c : {Case{"vcdch.cue", 4}, Case{"svcd.cue", 3}}) {
        SCOPED_TRACE(c.cue);
        TempDir dir;
        const std::vector<int> lsns = sourcetest::VcdInfoEntries(At(c.cue));
        ASSERT_EQ(c.entries, lsns.size());
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(c.cue), "AVSEQ01");
        ASSERT_TRUE(entry);
        sevrin::disc::CDiscImage* disc = catalog_.OpenDisc(entry->id.source);
        const sevrin::disc::DiscTrack* track = disc->FindTrack(entry->id.number);
        ASSERT_TRUE(track);
        std::vector<std::int64_t> sectors;
        for (int lsn : lsns)
            sectors.push_back(lsn - track->firstLsn);

        auto source = disc->MakeTrackSource(*track);
        const std::vector<sevrin::EntryTime> times = sevrin::EntryTimes(*source, sectors);
        ASSERT_EQ(c.entries, times.size());
        // The first entry is the track's start, before its first pack.
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_EQ(sectors[i], times[i].pictureSector) << "an intra picture begins at an entry";
            EXPECT_GT(times[i].ticks, times[i - 1].ticks);
        }

        CSourceConverter converter(catalog_, nullptr);
        const std::string whole = dir / "AVSEQ01.mpg";
        ASSERT_EQ(1, converter.SysExtract(entry->id, whole));
        const auto play = sevrin::StreamPlayTime(*source);
        ASSERT_TRUE(play);
        const auto duration = sourcetest::Probe(whole, "format=duration");
        ASSERT_TRUE(duration);
        EXPECT_NEAR(*duration, play->Seconds(), 0.1);

        auto fromCatalog = TrackTimesOf(catalog_, entry->id);
        ASSERT_TRUE(fromCatalog) << fromCatalog.Error().message;
        EXPECT_EQ(sectors, fromCatalog->entrySectors);
        ASSERT_EQ(times.size(), fromCatalog->entries.size());
        EXPECT_EQ(times.back().ticks, fromCatalog->entries.back().ticks);
        EXPECT_EQ(play->Ticks(), fromCatalog->play->Ticks());

        ASSERT_TRUE(
            sevrin::WriteTextFile(dir / "AVSEQ01.ffmeta", sevrin::ChapterMetadata(times, play)));
        ASSERT_EQ(0, sevtest::RunQuiet("cd " + sevtest::Quote(dir.Path().string()) + " && " +
                                       sevtest::kFfmpeg +
                                       " -fflags +genpts -i AVSEQ01.mpg -i AVSEQ01.ffmeta -map 0 "
                                       "-map_metadata 1 -map_chapters 1 -c copy movie.mkv"));
        const auto starts =
            sourcetest::Output("ffprobe -v error -show_entries chapter=start_time -of "
                               "default=noprint_wrappers=1:nokey=1 " +
                               sevtest::Quote(dir / "movie.mkv"));
        ASSERT_TRUE(starts);
        const std::vector<double> chapters = Lines(*starts);
        ASSERT_EQ(times.size(), chapters.size());
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i].Seconds(), chapters[i], 1e-6) << "chapter " << i + 1;
        const auto packets = sourcetest::Output("ffprobe -v error -select_streams v -show_entries "
                                                "packet=pts_time,flags -of csv=p=0 " +
                                                sevtest::Quote(dir / "movie.mkv"));
        ASSERT_TRUE(packets);
        std::vector<double> keyframes;
        std::istringstream rows(*packets);
        for (std::string row; std::getline(rows, row);)
            if (row.find(",K") != std::string::npos)
                keyframes.push_back(std::atof(row.c_str()));
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            double nearest = 1e9;
            for (double keyframe : keyframes)
                nearest = std::min(nearest, std::abs(keyframe - chapters[i]));
            EXPECT_LE(nearest, 0.020) << "chapter " << i + 1 << " at " << chapters[i];
        }

        TrackReport report;
        std::vector<std::string> written;
        sevrin::CallContext call;
        ASSERT_EQ(1, SplitTrack(disc->Reader(), *track, sectors, dir / "AVSEQ01", call, {}, &report,
                                &written));
        ASSERT_EQ(c.entries, written.size());
        Bytes joined;
        double frames = 0;
        for (std::size_t k = 0; k < written.size(); ++k) {
            SCOPED_TRACE(written[k]);
            EXPECT_EQ(dir / sevrin::SplitPartName("AVSEQ01", int(k)), written[k]);
            const Bytes part = datfix::ReadFileBytes(written[k]);
            ASSERT_GE(part.size(), 4u);
            EXPECT_EQ(0xBA, part[3]) << "a part begins with a pack";
            joined.insert(joined.end(), part.begin(), part.end());
            // A cut between sectors may cut a frame of each stream in two,
            // which a decoder passes over.
            EXPECT_EQ(0, sevtest::RunQuiet(std::string(sevtest::kFfmpeg) + " -i " +
                                           sevtest::Quote(written[k]) + " -f null -"));
            const auto partFrames = sourcetest::Probe(written[k], "stream=nb_read_frames",
                                                      "-count_frames -select_streams v");
            ASSERT_TRUE(partFrames);
            EXPECT_GT(*partFrames, 0);
            frames += *partFrames;
        }
        EXPECT_TRUE(joined == datfix::ReadFileBytes(whole));
        const auto wholeFrames =
            sourcetest::Probe(whole, "stream=nb_read_frames", "-count_frames -select_streams v");
        ASSERT_TRUE(wholeFrames);
        // At each cut a frame cut in two may decode on both sides, and the
        // B-frames before a part's first I-frame, which refer to the part
        // before, not at all (ffmpeg's pictures go I B B P ...).
        const double cuts = double(written.size() - 1);
        EXPECT_GE(frames, *wholeFrames - 2 * cuts);
        EXPECT_LE(frames, *wholeFrames + cuts);
    }
}

TEST(SplitParts, RunFromEachEntryToTheNextAndCoverTheWholeTrack) {
    using Parts = std::vector<std::pair<std::int64_t, std::int64_t>>;
    struct Case {
        std::int64_t sectors;
        std::vector<std::int64_t> entries;
        Parts parts;
    };
    const Case cases[] = {
        {100, {0, 40, 70}, {{0, 40}, {40, 70}, {70, 100}}},
        // Any order, repeated, out of the track: left out.
        {100, {70, 40, 40, 0, 100, 150, -3}, {{0, 40}, {40, 70}, {70, 100}}},
        // The sectors before the first entry go with it (a pregap).
        {100, {50}, {{0, 100}}},
        {100, {30, 60}, {{0, 60}, {60, 100}}},
        {100, {}, {{0, 100}}},
        {100, {0, 99}, {{0, 99}, {99, 100}}},
        {0, {0}, {}},
    };
    for (const Case& c : cases) {
        Parts got;
        for (const SplitPart& part : SplitParts(c.sectors, c.entries))
            got.emplace_back(part.first, part.end);
        EXPECT_EQ(c.parts, got);
    }
}

namespace {
class PlayTimes : public sourcetest::DiscFixture {
protected:
    CSourceCatalog catalog_;
};
} // namespace

// The tracks of vcdimager's two-track Video CD (the second track's pregap
// ends the first) and of its Super Video CD play as long as ffprobe says
// their streams do.
TEST_F(PlayTimes, AreFfprobesDurationsWithinATenthOfASecond) {
    struct Case {
        const char* cue;
        const char* track;
        const char* stream;
    };
    for (const Case& c :
         {Case{"vcd.cue", "AVSEQ01", "avseq01.mpg"}, Case{"vcd.cue", "AVSEQ02", "avseq02.mpg"},
          Case{"svcd.cue", "AVSEQ01", "svcd01.mpg"}}) {
        SCOPED_TRACE(std::string(c.cue) + " " + c.track);
        const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At(c.cue), c.track);
        ASSERT_TRUE(entry);
        auto times = TrackTimesOf(catalog_, entry->id);
        ASSERT_TRUE(times) << times.Error().message;
        ASSERT_TRUE(times->play);
        const auto duration = sourcetest::Probe(At(c.stream), "format=duration");
        ASSERT_TRUE(duration);
        EXPECT_NEAR(*duration, times->play->Seconds(), 0.1);
        // One entry point a track, at its first picture: where ffprobe
        // starts its video, from the first stamp of any stream.
        ASSERT_EQ(1u, times->entries.size());
        const auto video =
            sourcetest::Probe(At(c.stream), "stream=start_time", "-select_streams v");
        const auto start = sourcetest::Probe(At(c.stream), "format=start_time");
        ASSERT_TRUE(video && start);
        EXPECT_NEAR(*video - *start, times->entries[0].Seconds(), 0.001);
    }
}

namespace {

// Requests a cancel when the split's `part`th part (from 1) reports
// `percent` or more: a part after the first begins with a report of 0.
class CancelInPart : public sevrin::CProgressSink {
public:
    CancelInPart(sevrin::CCancelToken& token, int part, int percent)
        : token_(token), part_(part), percent_(percent) {}

protected:
    void Report(std::uint8_t percent) override {
        if (percent == 0)
            ++seen_;
        if (seen_ == part_ && percent >= percent_ && !requested_) {
            token_.Request();
            requested_ = true;
        }
    }

private:
    sevrin::CCancelToken& token_;
    int part_;
    int percent_;
    int seen_ = 1;
    bool requested_ = false;
};

} // namespace

// A cancel during a split ends it, wherever in a part it comes (its start,
// its middle, after its last sector): the parts before are whole, and no
// part after is written.
TEST_F(EntryPoints, ACancelEndsTheSplitWithThePartItCameIn) {
    const ConversionEntry* entry = sourcetest::TrackNamed(catalog_, At("vcdch.cue"), "AVSEQ01");
    ASSERT_TRUE(entry);
    sevrin::disc::CDiscImage* disc = catalog_.OpenDisc(entry->id.source);
    const sevrin::disc::DiscTrack* track = disc->FindTrack(entry->id.number);
    ASSERT_TRUE(track);
    std::vector<std::int64_t> sectors;
    for (const sevrin::disc::EntryPoint& point : disc->EntryPoints())
        sectors.push_back(point.sectorInTrack);
    ASSERT_EQ(4u, sectors.size());
    TempDir whole;
    sevrin::CallContext plain;
    std::vector<std::string> parts;
    ASSERT_EQ(1, SplitTrack(disc->Reader(), *track, sectors, whole / "AVSEQ01", plain, {}, nullptr,
                            &parts));
    ASSERT_EQ(4u, parts.size());

    struct Case {
        int part;
        int percent;
    };
    for (const Case& c : {Case{1, 1}, Case{1, 100}, Case{2, 0}, Case{3, 50}}) {
        SCOPED_TRACE(::testing::Message() << "part " << c.part << " at " << c.percent << "%");
        TempDir dir;
        sevrin::CCancelToken token;
        CancelInPart sink(token, c.part, c.percent);
        sevrin::CallContext call{&sink, &token};
        std::vector<std::string> written;
        SplitTrack(disc->Reader(), *track, sectors, dir / "AVSEQ01", call, {}, nullptr, &written);
        EXPECT_LE(written.size(), std::size_t(c.part));
        for (int k = 0; k < 4; ++k) {
            const std::string name = dir / sevrin::SplitPartName("AVSEQ01", k);
            if (k + 1 < c.part) {
                EXPECT_TRUE(datfix::ReadFileBytes(name) == datfix::ReadFileBytes(parts[k])) << k;
            } else if (k + 1 > c.part) {
                EXPECT_FALSE(std::filesystem::exists(name)) << name;
            }
        }
    }
}
