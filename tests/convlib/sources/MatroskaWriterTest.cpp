// Our Matroska writer: the EBML coding at its length boundaries, the rule
// of the clusters, and a film of made-up units read back by ffprobe,
// mkvinfo and ffmpeg: every unit at its time (before its cluster's, and
// past what a block's 16 bits hold), every byte, the display aspect.
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

#include <filesystem>

#include "BlockWriter.h"
#include "DatWriter.h"
#include "Ebml.h"
#include "FileSizeLimit.h"
#include "FilmMuxer.h"
#include "FilmOutput.h"
#include "MatroskaWriter.h"
#include "StreamDiscs.h"
#include "sevrin/Sevrin.h"

using sevrin::film::CClusterRule;
using sevtest::TempDir;
namespace ebml = sevrin::film::ebml;

namespace {

TEST(Ebml, CodesSizesAtTheirShortestAcrossEveryLength) {
    struct Case {
        std::uint64_t size;
        ebml::Bytes coded;
    };
    // n bytes hold 7n bits, less the all-ones value of an unknown size.
    const Case cases[] = {
        {0, {0x80}},
        {126, {0xFE}},
        {127, {0x40, 0x7F}},
        {16382, {0x7F, 0xFE}},
        {16383, {0x20, 0x3F, 0xFF}},
        {(1u << 21) - 2, {0x3F, 0xFF, 0xFE}},
        {(1u << 21) - 1, {0x10, 0x1F, 0xFF, 0xFF}},
        {(1u << 28) - 1, {0x08, 0x0F, 0xFF, 0xFF, 0xFF}},
        {(std::uint64_t(1) << 35) - 1, {0x04, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}},
        {(std::uint64_t(1) << 42) - 1, {0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {(std::uint64_t(1) << 49) - 1, {0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {ebml::kMaxSize, {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ebml::Bytes out;
        ebml::PutSize(out, c.size);
        EXPECT_EQ(c.coded, out);
        EXPECT_EQ(int(c.coded.size()), ebml::SizeLength(c.size));
    }
    // Longer than needed where it is patched later.
    ebml::Bytes out;
    ebml::PutSize(out, 5, 8);
    EXPECT_EQ((ebml::Bytes{0x01, 0, 0, 0, 0, 0, 0, 5}), out);
}

TEST(Ebml, CodesIdsNumbersAndVoidsOfTheirLength) {
    ebml::Bytes out;
    ebml::PutUnsigned(out, 0xD7, 1);
    ebml::PutUnsigned(out, 0x2AD7B1, 1000000);
    ebml::PutUnsigned(out, 0x1F43B675, 0);
    EXPECT_EQ((ebml::Bytes{0xD7, 0x81, 0x01, 0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40, 0x1F, 0x43,
                           0xB6, 0x75, 0x81, 0x00}),
              out);
    out.clear();
    ebml::PutFloat(out, 0x4489, 1.5);
    EXPECT_EQ((ebml::Bytes{0x44, 0x89, 0x88, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), out);
    // A Void fills exactly the room it is given, whatever its size takes.
    for (std::size_t total : {2, 100, 128, 129, 137, 1000}) {
        SCOPED_TRACE(total);
        out.clear();
        ebml::PutVoid(out, total);
        ASSERT_EQ(total, out.size());
        EXPECT_EQ(0xEC, out[0]);
        // Its size, in one byte or in eight, counts the rest.
        std::uint64_t data = out[1] & 0x7F, head = 2;
        if (out[1] == 0x01) {
            data = 0;
            for (int k = 2; k < 9; ++k)
                data = data << 8 | out[std::size_t(k)];
            head = 9;
        }
        EXPECT_EQ(total, head + data);
    }
}

TEST(ClusterRule, OpensAtPicturesWhereDecodingStartsAndBefore16BitsOverflow) {
    struct Step {
        std::int64_t time;
        bool startsDecoding;
        std::size_t held;
        bool opens;
        std::int64_t clusterTime;
        int relative;
    };
    constexpr std::size_t kBig = CClusterRule::kMinBytes;
    const Step steps[] = {
        {80, false, 0, true, 80, 0},           // the first unit opens one
        {0, false, 10, false, 80, -80},        // shown before the cluster's time
        {200, true, kBig - 1, false, 80, 120}, // too little held yet
        {240, true, kBig, true, 240, 0},
        {240 + 32767, false, 10, false, 240, 32767},
        {240 + 32768, false, 10, true, 240 + 32768, 0},
        {240 + 32768 - 32768, false, 10, false, 240 + 32768, -32768},
        {240 + 32768 - 32769, false, 10, true, 240 - 1, 0},
        {500, false, CClusterRule::kMaxBytes, true, 500, 0},
    };
    CClusterRule rule;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        const auto place = rule.Place(s.time, s.startsDecoding, s.held);
        EXPECT_EQ(s.opens, place.opens);
        EXPECT_EQ(s.clusterTime, place.clusterTime);
        EXPECT_EQ(s.relative, place.relative);
        if (place.opens)
            rule.Opened(place.clusterTime);
    }
    // A film's first unit shown before its start: the cluster at 0.
    CClusterRule early;
    const auto place = early.Place(-5, true, 0);
    EXPECT_EQ(0, place.clusterTime);
    EXPECT_EQ(-5, place.relative);
}

// ffprobe's lines of the entries asked for, as they are.
std::vector<std::string> Probe(const std::string& file, const std::string& args) {
    std::vector<std::string> lines;
    std::istringstream text(
        sourcetest::Output("ffprobe -v error " + args + " -of csv=p=0 " + sevtest::Quote(file))
            .value_or(""));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The bytes held wrap around the end of the writer's ring and move to a
// larger one when a cluster outgrows it; patches land wherever the bytes
// are then: in the file, on both sides of where it ends, across the ring's end.
TEST(BlockWriter, KeepsEveryByteAndPatchAcrossItsRingAndItsGrowth) {
    TempDir dir;
    const std::string path = dir / "blocks";
    sevrin::CallContext call;
    sevrin::film::CFilmOutput output;
    ASSERT_TRUE(output.Create(path, call));
    sevrin::film::CBlockWriter writer(output);
    constexpr std::int64_t kBlock = sevrin::film::CBlockWriter::kBlockSize;
    std::vector<std::uint8_t> want;
    auto append = [&](std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::size_t k = 0; k < count; ++k)
            bytes[k] = std::uint8_t((want.size() + k) * 31 + ((want.size() + k) >> 11));
        writer.Append(bytes);
        want.insert(want.end(), bytes.begin(), bytes.end());
    };
    auto patch = [&](std::int64_t at, std::size_t count, std::uint8_t value) {
        const std::vector<std::uint8_t> bytes(count, value);
        std::fill_n(want.begin() + at, count, value);
        return writer.Patch(at, bytes);
    };
    append(300000);
    ASSERT_TRUE(writer.Flush(writer.Position()));
    // Held from the second block on, past twice a block.
    append(400000);
    ASSERT_TRUE(patch(2 * kBlock - 4, 8, 0xA1));
    ASSERT_TRUE(patch(kBlock - 3, 6, 0xB2));
    ASSERT_TRUE(patch(10, 4, 0xC3));
    // More than the ring holds, with no write between.
    append(1500000);
    ASSERT_TRUE(patch(2 * kBlock + 100, 3, 0xD4));
    ASSERT_TRUE(patch(std::int64_t(want.size()) - 5, 5, 0xE5));
    ASSERT_TRUE(writer.Flush(writer.Position() - 1000));
    append(777);
    ASSERT_TRUE(writer.FlushAll());
    output.End(true, call);
    ASSERT_FALSE(call.Failed());
    EXPECT_TRUE(want == datfix::ReadFileBytes(path));
}

TEST(MatroskaWriter, WritesEveryUnitAtItsTimeAndItsShape) {
    TempDir dir;
    const std::string path = dir / "film.mkv";
    sevrin::CallContext call;
    sevrin::film::CFilmOutput output;
    ASSERT_TRUE(output.Create(path, call));
    sevrin::film::CMatroskaWriter writer(output);
    // A Super Video CD's 480x576 at 4:3.
    sevrin::film::VideoFormat video;
    video.known = video.mpeg2 = true;
    video.width = 480;
    video.height = 576;
    video.aspectNum = 8;
    video.aspectDen = 5;
    sevrin::film::AudioFormat audio;
    audio.known = true;
    ASSERT_EQ(0, writer.AddVideo(video));
    ASSERT_EQ(1, writer.AddAudio(audio));
    ASSERT_TRUE(writer.Begin());
    struct Unit {
        int stream;
        std::int64_t pts; // 90 kHz ticks
        bool key;
        std::size_t size;
    };
    std::vector<Unit> units;
    // A layer II frame at 224 kbit/s, 44.1 kHz: its header, then silence.
    constexpr std::size_t kAudioFrame = 731;
    const std::uint8_t kAudioHeader[] = {0xFF, 0xFD, 0xB0, 0x00};
    // Groups of an I picture shown after the two B pictures that follow
    // it, some megabytes in all; then a jump of 40 s, past 16 bits of
    // milliseconds from the cluster's time.
    for (int group = 0; group < 8; ++group) {
        const std::int64_t at = group * 3 * 3600 + (group >= 6 ? 40 * 90000 : 0);
        // Past the jump the sound comes first: a unit where no picture
        // starts, in a cluster of its own.
        if (group >= 6)
            units.push_back({1, at + 1000, true, kAudioFrame});
        units.push_back({0, at + 2 * 3600, true, 300000 + std::size_t(group)});
        units.push_back({0, at, false, 200000});
        if (group < 6)
            units.push_back({1, at + 1000, true, kAudioFrame});
        units.push_back({0, at + 3600, false, 100001});
    }
    std::vector<std::uint8_t> expected;
    for (std::size_t n = 0; n < units.size(); ++n) {
        std::vector<std::uint8_t> bytes(units[n].size);
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = units[n].stream == 0      ? std::uint8_t(n * 7 + k * 13 + (k >> 9))
                       : k < sizeof kAudioHeader ? kAudioHeader[k]
                                                 : 0;
        if (units[n].stream == 0)
            expected.insert(expected.end(), bytes.begin(), bytes.end());
        ASSERT_TRUE(writer.Write(units[n].stream, bytes.data(), bytes.size(), units[n].pts,
                                 units[n].pts, 3600, units[n].key));
    }
    writer.AddChapter(0, 3600, "Chapter 1");
    ASSERT_TRUE(writer.Finish());
    output.End(true, call);
    ASSERT_FALSE(call.Failed());

    // The room reserved ahead of the writes is given back.
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_LE(std::int64_t(st.st_blocks) * 512, st.st_size + 65536);
    EXPECT_EQ(0, sevtest::RunQuiet("mkvmerge --identify " + sevtest::Quote(path)));
    std::vector<std::string> want;
    for (const Unit& u : units) {
        char line[64];
        std::snprintf(line, sizeof line, "%d,%.6f,%s", u.stream, double((u.pts + 45) / 90) / 1000.0,
                      u.key ? "K_" : "__");
        want.push_back(line);
    }
    EXPECT_EQ(want, Probe(path, "-show_entries packet=stream_index,pts_time,flags"));
    EXPECT_EQ(
        (std::vector<std::string>{"480,576,4:3"}),
        Probe(path, "-select_streams v -show_entries stream=width,height,display_aspect_ratio"));
    // The film ends where its last unit does.
    const auto end = Probe(path, "-show_entries format=duration");
    ASSERT_EQ(1u, end.size());
    EXPECT_NEAR((21 * 3600 + 40 * 90000 + 3 * 3600) / 90000.0, std::atof(end[0].c_str()), 0.001);
    EXPECT_TRUE(expected == sourcetest::FfmpegStream(path, "0:v:0", "mpeg2video", dir.Path()))
        << "the video units byte for byte";
}

// A write that fails (the file size limit stands in for a full disc)
// fails the film with MPEGERR_STREAM, and nothing is left under its name.
TEST(MatroskaWriter, AFailedWriteFailsTheFilmAndLeavesNothing) {
    TempDir dir;
    const std::string path = dir / "film.mkv";
    sevrin::CallContext call;
    {
        sevtest::FileSizeLimit limit(600 * 1024);
        sevrin::film::CFilmMuxer muxer;
        ASSERT_TRUE(muxer.Open(path, sevrin::FilmContainer::kMatroska, call));
        sevrin::film::VideoFormat video;
        video.known = true;
        video.width = 352;
        video.height = 288;
        ASSERT_EQ(0, muxer.AddVideo(video));
        ASSERT_TRUE(muxer.Begin());
        std::vector<std::uint8_t> picture(100000, 0x55);
        bool written = true;
        for (int n = 0; n < 20 && written; ++n)
            written = muxer.Write(0, picture, n * 3600, n * 3600, 3600, true);
        EXPECT_FALSE(written) << "the writes past the limit fail";
        muxer.End(true);
    }
    EXPECT_EQ(MPEGERR_STREAM, call.error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

} // namespace
