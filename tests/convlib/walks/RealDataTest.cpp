// Genuine Video CD (MPEG-1) and Super Video CD (MPEG-2) streams from ffmpeg,
// laid into sectors as a mastering tool does, converted back: the system
// stream must come out byte for byte, and the elementary streams must equal
// what ffmpeg itself extracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "DatWriter.h"
#include "Ffmpeg.h"
#include "TestSupport.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;

namespace {

// Empty sectors laid on both sides of the stream. The expected system stream has no bytes for
// them, so a walk that let one through would fail the byte comparison.
constexpr int kMargin = 8;

// Passes when ffprobe exits with 0. The format is forced with -f, so ffprobe reads the file as
// that format and does not guess another one.
bool Probe(const std::string& path, const std::string& format) {
    return RunQuiet("ffprobe -v error -f " + format + " -show_streams " + Quote(path)) == 0;
}

} // namespace

struct Target {
    const char* name;  // ffmpeg's -target
    const char* video; // size and rate of the test pattern
    datfix::Disc disc;
    const char* videoFormat; // ffmpeg's muxer of the elementary video stream
};

// GoogleTest finds this by argument-dependent lookup and prints the target's name in its messages
// in place of the struct's raw bytes.
void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

class RealData : public ::testing::TestWithParam<Target> {};

TEST_P(RealData, ConvertsStreamsExactly) {
    const Target target = GetParam();
    TempDir dir;
    const std::string source = dir / "source.mpg";
    ASSERT_TRUE(MakeStream(target.name, target.video, source))
        << "ffmpeg cannot make a " << target.name << " stream";
    const Bytes stream = datfix::ReadFileBytes(source);
    // A (Super) Video CD stream is made of whole 2324-byte packs.
    ASSERT_FALSE(stream.empty());
    // A stream with a partial pack at its end could not be laid one pack to a sector, so the test
    // stops here and does not go on to blame the converter.
    ASSERT_EQ(0u, stream.size() % datfix::kDataFieldSize);

    datfix::DatWriter dat;
    dat.EmptySectors(kMargin).LayPacks(stream, target.disc).EmptySectors(kMargin);
    ASSERT_TRUE(dat.WriteTo(dir / "avseq01.dat"));

    const std::string dat_path = dir / "avseq01.dat";
    EXPECT_EQ(
        1, MCDDLL_MPEG1VCDSysExtractFromFile(dat_path.c_str(), (dir / "out.mpg").c_str(), nullptr));
    // The output name has no extension: the call adds .vbs for video and .abs for audio, which are
    // read back below.
    EXPECT_EQ(1, MCDDLL_MPEG1VCDDemuxFromFile(dat_path.c_str(), (dir / "out").c_str(), nullptr, 0));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
    // The converted stream lacks the source's empty packs, so they are taken out of the expected
    // bytes too.
    EXPECT_EQ(WithoutEmptyPacks(stream), datfix::ReadFileBytes(dir / "out.mpg"));

    const std::string mpg = dir / "out.mpg";
    // ffmpeg demultiplexes the converted out.mpg, not source.mpg; the comparison above is what
    // ties the reference to the source.
    const Reference ref = Demultiplexed(mpg, target.videoFormat, dir.Path().string());
    // Two empty streams would compare equal, so the references must hold data before they are
    // compared.
    ASSERT_FALSE(ref.video.empty());
    ASSERT_FALSE(ref.audio.empty());
    EXPECT_EQ(ref.video, datfix::ReadFileBytes(dir / "out.vbs"));
    EXPECT_EQ(ref.audio, datfix::ReadFileBytes(dir / "out.abs"));

    EXPECT_TRUE(Probe(mpg, "mpeg"));
    EXPECT_TRUE(Probe(dir / "out.vbs", "mpegvideo"));
    EXPECT_TRUE(Probe(dir / "out.abs", "mp3"));
}

INSTANTIATE_TEST_SUITE_P(
    Discs, RealData,
    ::testing::Values(
        Target{"pal-vcd", "352x288:rate=25", datfix::Disc::kVideoCd, "mpeg1video"},
        Target{"ntsc-vcd", "352x240:rate=30000/1001", datfix::Disc::kVideoCd, "mpeg1video"},
        Target{"pal-svcd", "480x576:rate=25", datfix::Disc::kSuperVideoCd, "mpeg2video"},
        Target{"ntsc-svcd", "480x480:rate=30000/1001", datfix::Disc::kSuperVideoCd, "mpeg2video"}),
    [](const ::testing::TestParamInfo<Target>& info) {
        // GoogleTest allows no hyphen in a test name, so "pal-vcd" becomes "pal_vcd".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// There is no source stream to compare the sample with, so the test checks for whole packs and for
// outputs that ffprobe can read.
TEST(Sample, CommittedSampleConverts) {
    const std::string sample = std::string(VCD_SAMPLES_DIR) + "/avseq01.dat";
    TempDir dir;
    EXPECT_EQ(1, MCDDLL_MPEG1VCDSysExtractFromFile(sample.c_str(), (dir / "avseq01.mpg").c_str(),
                                                   nullptr));
    EXPECT_EQ(1,
              MCDDLL_MPEG1VCDDemuxFromFile(sample.c_str(), (dir / "avseq01").c_str(), nullptr, 0));
    const Bytes mpg = datfix::ReadFileBytes(dir / "avseq01.mpg");
    // Needed before the size check, since 0 % 2324 is 0 and an empty file would pass it.
    ASSERT_FALSE(mpg.empty());
    EXPECT_EQ(0u, mpg.size() % datfix::kDataFieldSize);
    EXPECT_TRUE(Probe(dir / "avseq01.mpg", "mpeg"));
    EXPECT_TRUE(Probe(dir / "avseq01.vbs", "mpegvideo"));
    EXPECT_TRUE(Probe(dir / "avseq01.abs", "mp3"));
}
