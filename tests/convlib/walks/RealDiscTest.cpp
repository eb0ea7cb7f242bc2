// Discs mastered by vcdimager, a general-purpose mastering tool, from
// genuine ffmpeg streams: the subheaders it writes are those the walks
// keep, and the image's sectors, read as a track and wrapped as a DAT
// file, give back the packs and ffmpeg's own elementary streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "DatWriter.h"
#include "Ffmpeg.h"
#include "TestSources.h"
#include "TestSupport.h"
#include "Walks.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;

namespace {

std::uint32_t LongAt(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct Disc {
    const char* target;      // ffmpeg's -target
    const char* video;       // size and rate of the test pattern
    const char* kind;        // vcdimager's -t
    const char* videoFormat; // ffmpeg's muxer of the elementary video stream
    std::uint8_t videoCoding, audioCoding;
};

void PrintTo(const Disc& d, std::ostream* os) {
    *os << d.kind;
}

class RealDisc : public ::testing::TestWithParam<Disc> {};

} // namespace

TEST_P(RealDisc, MasteredSectorsAreKeptAndConvertAsTrackAndAsDat) {
    sevrin::CallContext call;
    const Disc disc = GetParam();
    TempDir dir;
    const std::string mpg = dir / "avseq01.mpg";
    ASSERT_TRUE(MakeStream(disc.target, disc.video, mpg));
    ASSERT_EQ(0, RunQuiet("cd " + Quote(dir.Path().string()) + " && vcdimager -t " + disc.kind +
                          " -c disc.cue -b disc.bin avseq01.mpg"))
        << "vcdimager (scripts/setup installs it) cannot master a " << disc.kind << " image";
    const Bytes stream = datfix::ReadFileBytes(mpg);
    const Bytes bin = datfix::ReadFileBytes(dir / "disc.bin");
    ASSERT_EQ(0u, stream.size() % datfix::kDataFieldSize);
    ASSERT_EQ(0u, bin.size() % datfix::kSectorSize);

    // Every sector that holds a pack of the stream is kept, with the coding
    // byte of its disc's kind; no other sector is.
    Bytes kept;
    int audio = 0, video = 0;
    for (std::size_t at = 0; at < bin.size(); at += datfix::kSectorSize) {
        const std::uint32_t subheader = LongAt(bin, at + 16);
        ASSERT_EQ(subheader, LongAt(bin, at + 20));
        const std::size_t field = at + datfix::kDataFieldOffset;
        const bool pack = bin[15 + at] == 2 && bin[at + 17] == 1 && LongAt(bin, field) == 0x1BA;
        EXPECT_EQ(pack, sevrin::IsKeptSector(subheader)) << "sector " << at / datfix::kSectorSize;
        if (!pack)
            continue;
        const std::uint8_t submode = bin[at + 18], coding = bin[at + 19];
        EXPECT_EQ((submode & 0x04) ? disc.audioCoding : disc.videoCoding, coding);
        ++((submode & 0x04) ? audio : video);
        kept.insert(kept.end(), bin.begin() + std::ptrdiff_t(field),
                    bin.begin() + std::ptrdiff_t(field + datfix::kDataFieldSize));
    }
    EXPECT_GT(audio, 0);
    EXPECT_GT(video, 0);

    // The whole image as one track (its first track's file system and
    // gaps are no MPEG sectors), and the same sectors as a DAT file.
    MemorySource track(bin, false);
    EXPECT_EQ(1, sevrin::ConvertSystemStream(track, dir / "track.mpg", call));
    EXPECT_EQ(1, sevrin::ConvertElementaryStreams(track, dir / "track", call, 0));
    datfix::DatWriter dat;
    dat.Garbage(bin);
    ASSERT_TRUE(dat.WriteTo(dir / "avseq01.dat"));
    const std::string datPath = dir / "avseq01.dat";
    EXPECT_EQ(
        1, MCDDLL_MPEG1VCDSysExtractFromFile(datPath.c_str(), (dir / "dat.mpg").c_str(), nullptr));
    EXPECT_EQ(1, MCDDLL_MPEG1VCDDemuxFromFile(datPath.c_str(), (dir / "dat").c_str(), nullptr, 0));
    EXPECT_EQ(0, call.error);

    const Bytes system = datfix::ReadFileBytes(dir / "track.mpg");
    EXPECT_EQ(kept, system);
    EXPECT_EQ(system, datfix::ReadFileBytes(dir / "dat.mpg"));
    // The mastering tool keeps the packs whole and in order.
    EXPECT_EQ(WithoutEmptyPacks(stream), system);

    const Reference ref = Demultiplexed(mpg, disc.videoFormat, dir.Path().string());
    const Bytes& refVideo = ref.video;
    const Bytes& refAudio = ref.audio;
    ASSERT_FALSE(refVideo.empty());
    ASSERT_FALSE(refAudio.empty());
    EXPECT_EQ(refVideo, datfix::ReadFileBytes(dir / "track.vbs"));
    EXPECT_EQ(refAudio, datfix::ReadFileBytes(dir / "track.abs"));
    EXPECT_EQ(refVideo, datfix::ReadFileBytes(dir / "dat.vbs"));
    EXPECT_EQ(refAudio, datfix::ReadFileBytes(dir / "dat.abs"));
}

INSTANTIATE_TEST_SUITE_P(
    Mastered, RealDisc,
    ::testing::Values(Disc{"pal-vcd", "352x288:rate=25", "vcd2", "mpeg1video", 0x0F, 0x7F},
                      Disc{"pal-svcd", "480x576:rate=25", "svcd", "mpeg2video", 0x80, 0x80}),
    [](const ::testing::TestParamInfo<Disc>& info) { return std::string(info.param.kind); });
