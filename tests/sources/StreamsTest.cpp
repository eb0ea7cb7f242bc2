// Every stream of a Super Video CD track with two audio streams, by image
// and by DAT file, against vcdxrip, what was mastered, and ffmpeg.
#include <gtest/gtest.h>

#include <filesystem>

#include "SourceConversion.h"
#include "StreamDiscs.h"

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
    std::string error;
    const ConversionEntry* entry =
        catalog_.Find(TrackEntryText(At("svcd2a.cue"), "AVSEQ01"), error);
    ASSERT_TRUE(entry) << error;
    const sevrin::disc::DiscTrack* track =
        catalog_.OpenDisc(entry->source)->FindTrack(entry->track);
    ASSERT_TRUE(track);
    const std::string dat = dir / "AVSEQ01.DAT";
    ASSERT_TRUE(sourcetest::WriteBytes(dat, sourcetest::DiscFixture::TrackAsDat(
                                                At("svcd2a.bin"), *track)));
    const Bytes mastered = datfix::ReadFileBytes(At("svcd2a.mpg"));
    const Bytes ripped = datfix::ReadFileBytes(At("rip-svcd2a/avseq01.mpg"));
    const Bytes audio0 = FfmpegStream(At("svcd2a.mpg"), "0:a:0", "mp2", dir.Path());
    const Bytes audio1 = FfmpegStream(At("svcd2a.mpg"), "0:a:1", "mp2", dir.Path());
    const Bytes video = FfmpegStream(At("svcd2a.mpg"), "0:v", "mpeg2video", dir.Path());
    ASSERT_FALSE(audio0.empty());
    ASSERT_FALSE(audio1.empty());
    ASSERT_NE(audio0, audio1);

    CSourceConverter converter(catalog_, nullptr);
    for (const std::string& source : {entry->text, dat}) {
        SCOPED_TRACE(source);
        const std::string out = dir / "out";
        std::filesystem::create_directory(out);
        ASSERT_EQ(1, converter.SysExtract(source, out + "/AVSEQ01.mpg"));
        const Bytes stream = datfix::ReadFileBytes(out + "/AVSEQ01.mpg");
        EXPECT_TRUE(stream == mastered);
        EXPECT_TRUE(stream == ripped);

        ASSERT_EQ(1, converter.Demux(source, out + "/AVSEQ01", 0));
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01.abs") == audio0);
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01-2.abs") == audio1);
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01.vbs") == video);
        EXPECT_FALSE(std::filesystem::exists(out + "/AVSEQ01-3.abs"));
        std::filesystem::remove_all(out);

        // The audio alone: the same two files, no video.
        std::filesystem::create_directory(out);
        ASSERT_EQ(1, converter.Demux(source, out + "/AVSEQ01", 1));
        EXPECT_TRUE(datfix::ReadFileBytes(out + "/AVSEQ01-2.abs") == audio1);
        EXPECT_FALSE(std::filesystem::exists(out + "/AVSEQ01.vbs"));
        std::filesystem::remove_all(out);
    }
}
