// The elementary-stream demultiplexer through the exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "TestSupport.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;
using datfix::DatWriter;

namespace {

// Start codes of the first audio and the first video stream. The low bits of the last byte number
// the stream: audio runs from 0xC0 to 0xDF, video from 0xE0 to 0xEF.
constexpr std::uint32_t kAudio0 = 0x000001C0;
constexpr std::uint32_t kVideo0 = 0x000001E0;

// The default header is the single byte 0x0F, which ends an MPEG-1 packet header that has no time
// stamps, so the payload starts right after it.
Bytes Pack(std::uint32_t code, const Bytes& payload, const Bytes& header = Bytes{0x0F}) {
    return datfix::MakePack(code, header, payload);
}

// Two audio and two video packets, interleaved.
struct AvDat {
    Bytes a1 = Filled(1000, 1), a2 = Filled(2305, 2), v1 = Filled(2000, 3), v2 = Filled(7, 4);
    DatWriter dat;
    AvDat() {
        dat.EmptySectors(1)
            .Form2(datfix::kVideoSubheader, Pack(kVideo0, v1))
            .Form2(datfix::kAudioSubheader, Pack(kAudio0, a1))
            .Form2(datfix::kVideoSubheader, Pack(kVideo0, v2))
            .Form2(datfix::kAudioSubheader, Pack(kAudio0, a2))
            .EmptySectors(1);
    }
    Bytes Audio() const { return Join(a1, a2); }
    Bytes Video() const { return Join(v1, v2); }
    // `x` is taken by value, so the caller's payload stays as it was and can be joined or compared
    // again.
    static Bytes Join(Bytes x, const Bytes& y) {
        x.insert(x.end(), y.begin(), y.end());
        return x;
    }
};

int Demux(const std::string& source, const std::string& base, int selector) {
    return MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), base.c_str(), nullptr, selector);
}

} // namespace

TEST(Demux, SelectorChoosesTheOutputs) {
    struct Case {
        int selector;
        bool audio, video;
    };
    // Only 1 and 2 narrow the output to one kind; 0 and the values outside that range, 3 and -1,
    // give both.
    for (Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true},
                   Case{3, true, true}, Case{-1, true, true}}) {
        SCOPED_TRACE(c.selector);
        TempDir dir;
        AvDat av;
        ASSERT_TRUE(av.dat.WriteTo(dir / "in.dat"));
        EXPECT_EQ(1, Demux(dir / "in.dat", dir / "avseq01", c.selector));
        EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
        // Comparing with the flag checks both ways: a wanted file must exist, and an unwanted one
        // must not be created even empty.
        EXPECT_EQ(c.audio, std::filesystem::exists(dir / "avseq01.abs"));
        EXPECT_EQ(c.video, std::filesystem::exists(dir / "avseq01.vbs"));
        if (c.audio) {
            EXPECT_EQ(av.Audio(), datfix::ReadFileBytes(dir / "avseq01.abs"));
        }
        if (c.video) {
            EXPECT_EQ(av.Video(), datfix::ReadFileBytes(dir / "avseq01.vbs"));
        }
    }
}

TEST(Demux, BaseIsCutAtTheFirstDotOfItsLastComponent) {
    struct Case {
        std::string base, expected;
    };
    // A dot in a folder name must not count: "my.dir/avseq01.x.y" is cut in "avseq01.x.y" alone,
    // at its first dot, and gives "my.dir/avseq01" rather than "my" or "my.dir/avseq01.x".
    for (const Case& c :
         {Case{"dest/avseq01", "dest/avseq01"}, Case{"my.dir/avseq01", "my.dir/avseq01"},
          Case{"dest/avseq01.mpg", "dest/avseq01"}, Case{"my.dir/avseq01.x.y", "my.dir/avseq01"}}) {
        SCOPED_TRACE(c.base);
        TempDir dir;
        AvDat av;
        ASSERT_TRUE(av.dat.WriteTo(dir / "in.dat"));
        // The output folder is made beforehand from the expected base, so a base cut in the wrong
        // place lands elsewhere and shows in the listing below.
        std::filesystem::create_directories(std::filesystem::path(dir / c.expected).parent_path());
        EXPECT_EQ(1, Demux(dir / "in.dat", dir / c.base, 0));
        EXPECT_EQ(av.Audio(), datfix::ReadFileBytes(dir / (c.expected + ".abs")));
        EXPECT_EQ(av.Video(), datfix::ReadFileBytes(dir / (c.expected + ".vbs")));
        // Nothing lands beside the folder.
        std::vector<std::string> expected = {c.expected.substr(0, c.expected.find('/')), "in.dat"};
        // The listing is compared in sorted order, and the folder may fall on either side of the
        // input: "dest" comes before "in.dat", "my.dir" after it.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, dir.Files());
    }
}

TEST(Demux, PacketHeadersGiveThePayload) {
    struct Case {
        const char* name;
        Bytes header;
        std::size_t payload;
    };
    // A header is its stuffing, 2 bytes if there is an STD buffer field, then the marker byte or
    // the time stamps. The last case has 16 + 2 + 5 = 23 header bytes, and with 2306 - 23 = 2283
    // of payload it fills the 2306 bytes a packet can have. Cases with no payload end the packet
    // exactly where its header ends.
    const std::vector<Case> cases = {
        {"no time stamps", PacketHeader(0, false, 0x0F, 1), 300},
        {"16 stuffing, STD buffer, PTS", PacketHeader(16, true, 0x21, 5), 300},
        {"PTS and DTS", PacketHeader(0, false, 0x31, 10), 300},
        {"STD buffer only", PacketHeader(0, true, 0x0F, 1), 300},
        {"stuffing up to the end of the sector", PacketHeader(2000, false, 0x0F, 1), 300},
        // At the packet's edges: nothing after the header.
        {"STD buffer, empty payload", PacketHeader(0, true, 0x0F, 1), 0},
        {"PTS exactly filling the packet", PacketHeader(3, false, 0x21, 5), 0},
        {"STD buffer and PTS and DTS exactly filling the packet", PacketHeader(0, true, 0x31, 10),
         0},
        {"one payload byte", PacketHeader(0, true, 0x21, 5), 1},
        {"header and payload filling the sector", PacketHeader(16, true, 0x21, 5), 2306 - 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes payload = Filled(c.payload, 9);
        // A second packet follows because an empty first payload would otherwise leave nothing to
        // check, and because a wrong step past the first packet would lose or shift these 50
        // bytes.
        const Bytes next = Filled(50, 4);
        DatWriter dat;
        dat.Form2(datfix::kVideoSubheader, Pack(kVideo0, payload, c.header))
            .Form2(datfix::kVideoSubheader, Pack(kVideo0, next));
        TempDir dir;
        ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
        EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", 0));
        EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
        // The next sector is found where the packet's sector ends.
        EXPECT_EQ(AvDat::Join(payload, next), datfix::ReadFileBytes(dir / "out.vbs"));
    }
}

// Super Video CD sectors hold MPEG-2 program stream packs: a 14-byte pack
// header and its stuffing, maybe the system header, then a PES packet.
TEST(Demux, Mpeg2PacksGiveThePayloadOfTheirPesPacket) {
    // The upper half of the first byte tells which stamps follow: 2 for a PTS alone, 3 for a PTS
    // with a DTS after it, whose own first byte starts with 1. Each stamp takes 5 bytes.
    const Bytes pts = {0x21, 0x00, 0x01, 0x00, 0x01};
    const Bytes ptsDts = {0x31, 0x00, 0x01, 0x00, 0x01, 0x11, 0x00, 0x01, 0x00, 0x01};
    struct Case {
        const char* name;
        Bytes headerData;
        std::size_t payload;
        int stuffing;
        std::optional<std::uint16_t> systemHeader;
    };
    // A system header of n bytes takes n + 6 of the sector with its start code and length. So a
    // body of 18 takes 24, and the last case leaves 2324 - 14 - 24 - 6 - 3 = 2277 bytes of
    // payload. The case before it has 8 header bytes, 3 fixed and 5 of PTS, and leaves 2296.
    const std::vector<Case> cases = {
        {"no header data", {}, 500, 0, {}},
        {"PTS", pts, 500, 0, {}},
        {"PTS and DTS, 7 stuffing bytes", ptsDts, 500, 7, {}},
        {"after the system header", pts, 500, 0, 18},
        {"after the system header and stuffing", {}, 500, 3, 12},
        {"header data exactly filling the packet", pts, 0, 0, {}},
        {"no header data, empty payload", {}, 0, 0, {}},
        // 14-byte pack header, start code, length, 3 + 5 header bytes.
        {"filling the sector", pts, 2324 - 14 - 6 - 8, 0, {}},
        {"after the system header, filling the sector", {}, 2324 - 14 - 24 - 6 - 3, 0, 18},
    };
    for (const Case& c : cases) {
        // Each layout is run as audio and as video, with the subheader and the stream code changed
        // together so that the sector stays consistent.
        for (bool audio : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (audio ? " audio" : " video"));
            const Bytes payload = Filled(c.payload, 9);
            const Bytes next = Filled(50, 4);
            const datfix::Subheader sub =
                audio ? datfix::kSvcdAudioSubheader : datfix::kSvcdVideoSubheader;
            const std::uint32_t code = audio ? kAudio0 : kVideo0;
            DatWriter dat;
            dat.Form2(sub, datfix::MakeMpeg2Pack(code, c.headerData, payload, c.stuffing,
                                                 c.systemHeader))
                .Form2(sub, datfix::MakeMpeg2Pack(code, {}, next));
            TempDir dir;
            ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
            EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", 0));
            EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
            EXPECT_EQ(AvDat::Join(payload, next),
                      datfix::ReadFileBytes(dir / (audio ? "out.abs" : "out.vbs")));
            // The call asked for both outputs, but a kind with no packet in the source gets no
            // file, not even an empty one.
            EXPECT_FALSE(std::filesystem::exists(dir / (audio ? "out.vbs" : "out.abs")));
        }
    }
}

TEST(Demux, Mpeg2PacketsThatDoNotParseOrFitAre769) {
    const Bytes good = Filled(100, 1);
    const Bytes pts = {0x21, 0x00, 0x01, 0x00, 0x01};
    struct Case {
        const char* name;
        Bytes pack;
    };
    // The PES packet starts 14 bytes into the pack; its marker byte 20.
    Bytes mpeg1Marker = datfix::MakeMpeg2Pack(kVideo0, pts, Filled(10, 2));
    mpeg1Marker[20] = 0x0F;
    Bytes stuffingFirst = datfix::MakeMpeg2Pack(kVideo0, pts, Filled(10, 2));
    stuffingFirst[20] = 0xFF;
    // The last argument overrides the length field. Header data needs 3 + 5 = 8 bytes, so a length
    // of 7 cuts it short, and 2 is less than the 3 fixed bytes. The others are one more than the
    // sector has left: 2324 - 14 - 6 = 2304 fits and 2305 does not. Stuffing and a system header
    // lower that limit by the bytes they take.
    const std::vector<Case> cases = {
        {"MPEG-1 header in an MPEG-2 pack", mpeg1Marker},
        {"stuffing before the marker", stuffingFirst},
        {"header data past the packet", datfix::MakeMpeg2Pack(kVideo0, pts, {}, 0, {}, 7)},
        {"length field shorter than the fixed header",
         datfix::MakeMpeg2Pack(kVideo0, {}, {}, 0, {}, 2)},
        {"length field past the sector",
         datfix::MakeMpeg2Pack(kVideo0, {}, Filled(100, 3), 0, {}, 2324 - 14 - 6 + 1)},
        {"length field past the sector after stuffing",
         datfix::MakeMpeg2Pack(kVideo0, {}, Filled(100, 3), 7, {}, 2324 - 21 - 6 + 1)},
        {"length field past the sector after the system header",
         datfix::MakeMpeg2Pack(kVideo0, {}, Filled(100, 3), 0, 18, 2324 - 14 - 24 - 6 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatWriter dat;
        // The bad sector stands between two good ones, so the result shows both that earlier
        // output stays and that the walk stops there.
        dat.Form2(datfix::kSvcdVideoSubheader, datfix::MakeMpeg2Pack(kVideo0, {}, good))
            .Form2(datfix::kSvcdVideoSubheader, c.pack)
            .Form2(datfix::kSvcdVideoSubheader, datfix::MakeMpeg2Pack(kVideo0, {}, Filled(9, 7)));
        TempDir dir;
        ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
        EXPECT_EQ(0, Demux(dir / "in.dat", dir / "out", 0));
        EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
        // Neither the bad packet's bytes nor the 9 bytes of the sector after it may follow the
        // first payload.
        EXPECT_EQ(good, datfix::ReadFileBytes(dir / "out.vbs"));
    }
}

// Only a system header is passed over in an MPEG-2 pack; other packets
// first, or a system header that leaves no room for a packet, skip the
// sector as in an MPEG-1 pack. An MPEG-1 pack's system header is never
// passed over.
TEST(Demux, Mpeg2SectorsWithoutAStream0PacketAreSkipped) {
    const Bytes payload = Filled(500, 3);
    Bytes mpeg1System = datfix::MakePack(0x000001BB, Bytes(12, 0x80), {});
    // An MPEG-1 system header followed by a video packet.
    Bytes video = datfix::MakePack(kVideo0, Bytes{0x0F}, payload);
    // The pack is cut behind its system header: 12 bytes of pack header, 6 of start code and
    // length, 12 of body. A video packet without its own pack header is joined on there, and the
    // last resize brings the sector back to its full field.
    mpeg1System.resize(12 + 6 + 12);
    mpeg1System.insert(mpeg1System.end(), video.begin() + 12, video.end());
    mpeg1System.resize(datfix::kDataFieldSize);
    DatWriter dat;
    // The two largest system headers mark the edge. A body of 2324 - 14 - 12 = 2298 leaves 6
    // bytes, just a start code and a length field, here of a code that is skipped. One byte more
    // leaves 5, too few for a packet, so the video code there must not be taken for one.
    dat.Form2(datfix::kSvcdVideoSubheader, datfix::MakeMpeg2Pack(0x000001BE, {}, payload))
        .Form2(datfix::kSvcdAudioSubheader, datfix::MakeMpeg2Pack(0x000001BD, {}, payload))
        .Form2(datfix::kSvcdVideoSubheader, datfix::MakeMpeg2Pack(0x000001E1, {}, payload, 0, 6))
        .Form2(datfix::kSvcdVideoSubheader,
               datfix::MakeMpeg2Pack(0x000001BE, {}, {}, 0, std::uint16_t(2324 - 14 - 12)))
        .Form2(datfix::kSvcdVideoSubheader,
               datfix::MakeMpeg2Pack(kVideo0, {}, {}, 0, std::uint16_t(2324 - 14 - 12 + 1)))
        .Form2(datfix::kVideoSubheader, mpeg1System);
    TempDir dir;
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", 0));
    EXPECT_EQ(0, MCDDLL_GetMPEGErrorCode());
    // Skipped sectors are no error: the call returns 1, yet no output is created because no packet
    // asked for one.
    EXPECT_EQ(std::vector<std::string>{"in.dat"}, dir.Files());
}

TEST(Demux, SectorsWithoutAStream0PacketFirstAreSkipped) {
    const Bytes payload = Filled(500, 3);
    Bytes noPack = Pack(kVideo0, payload);
    // Byte 3 is the last of the pack's start code, 0xBA in a real pack. With it changed the sector
    // doesn't begin with a pack, and the video packet behind it must not be found.
    noPack[3] = 0xBB;
    DatWriter dat;
    dat.Form2(datfix::kVideoSubheader, Pack(0x000001BB, payload))
        .Form2(datfix::kVideoSubheader, Pack(0x000001BE, payload))
        .Form2(datfix::kAudioSubheader, Pack(0x000001BD, payload))
        .Form2(datfix::kVideoSubheader, Pack(0x000001E1, payload))
        .Form2(datfix::kVideoSubheader, noPack);
    TempDir dir;
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", 0));
    EXPECT_EQ(std::vector<std::string>{"in.dat"}, dir.Files());
}

// Each audio stream has a file of its own, numbered from the second on;
// the first keeps the one name a track with one stream has. A Super Video
// CD carries its second stream in channel 2.
TEST(Demux, EveryAudioStreamGoesToAFileOfItsOwn) {
    // The second value is the channel. Stream 0xC1 comes both in an ordinary audio sector and in
    // this one, and both payloads must reach the same file: the stream code chooses the file, not
    // the channel or the kind of pack.
    const datfix::Subheader svcdChannel2{1, 2, 0x64, 0x80};
    const Bytes a0 = Filled(900, 1), a1 = Filled(800, 2), a3 = Filled(700, 3), a31 = Filled(600, 4),
                v0 = Filled(500, 5), a1b = Filled(400, 6);
    DatWriter dat;
    // The file number is the stream's number plus one: 0xC3 is stream 3 and goes to "out-4.abs",
    // 0xDF is stream 31 and goes to "out-32.abs". Stream 0xC1 comes before 0xC0 here, so numbering
    // by order of arrival would swap their names.
    dat.Form2(datfix::kVideoSubheader, Pack(kVideo0, v0))
        .Form2(datfix::kAudioSubheader, Pack(0x000001C1, a1))
        .Form2(datfix::kAudioSubheader, Pack(kAudio0, a0))
        .Form2(datfix::kAudioSubheader, Pack(0x000001C3, a3))
        .Form2(datfix::kAudioSubheader, Pack(0x000001DF, a31))
        .Form2(svcdChannel2, datfix::MakeMpeg2Pack(0x000001C1, {}, a1b))
        // Private streams are no audio streams.
        .Form2(datfix::kAudioSubheader, Pack(0x000001BF, Filled(300, 7)));
    TempDir dir;
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    struct Case {
        int selector;
        std::vector<std::string> files;
    };
    // The names are in byte order, where '-' comes before '.' and "32" before "4", as they are
    // compared with a sorted listing.
    for (const Case& c :
         {Case{0, {"in.dat", "out-2.abs", "out-32.abs", "out-4.abs", "out.abs", "out.vbs"}},
          Case{1, {"in.dat", "out-2.abs", "out-32.abs", "out-4.abs", "out.abs"}},
          Case{2, {"in.dat", "out.vbs"}}}) {
        SCOPED_TRACE(c.selector);
        // The cases share one folder, so the earlier outputs must go first; otherwise selector 2
        // would find the audio files of the case before.
        for (const std::string& name : dir.Files())
            if (name != "in.dat")
                std::filesystem::remove(dir / name);
        ASSERT_EQ(1, Demux(dir / "in.dat", dir / "out", c.selector));
        EXPECT_EQ(c.files, dir.Files());
        if (c.selector == 2)
            continue;
        EXPECT_EQ(a0, datfix::ReadFileBytes(dir / "out.abs"));
        EXPECT_EQ(AvDat::Join(a1, a1b), datfix::ReadFileBytes(dir / "out-2.abs"));
        EXPECT_EQ(a3, datfix::ReadFileBytes(dir / "out-4.abs"));
        EXPECT_EQ(a31, datfix::ReadFileBytes(dir / "out-32.abs"));
    }
}

// A further audio stream's file is made at its stream's first packet: a
// name refused there stops the call with 260, and what the other streams
// had is kept.
TEST(Demux, AFurtherAudioStreamThatCannotBeCreatedIs260AtItsFirstPacket) {
    const Bytes a0 = Filled(900, 1), v0 = Filled(800, 2), a1 = Filled(700, 3);
    DatWriter dat;
    // The refused stream comes third, after one packet each of audio and video, and a second
    // packet of the first audio stream follows it to show where the call stops.
    dat.Form2(datfix::kAudioSubheader, Pack(kAudio0, a0))
        .Form2(datfix::kVideoSubheader, Pack(kVideo0, v0))
        .Form2(datfix::kAudioSubheader, Pack(0x000001C1, a1))
        .Form2(datfix::kAudioSubheader, Pack(kAudio0, a0));
    TempDir dir;
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    // A folder under the output's name makes creating the file fail, whatever rights the test runs
    // with.
    std::filesystem::create_directory(dir / "out-2.abs");
    EXPECT_EQ(0, Demux(dir / "in.dat", dir / "out", 0));
    EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
    // The payload is there once, not twice: the packet after the refused stream is not reached.
    EXPECT_EQ(a0, datfix::ReadFileBytes(dir / "out.abs"));
    EXPECT_EQ(v0, datfix::ReadFileBytes(dir / "out.vbs"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out-2.abs"));
    // With the video alone, the audio streams are never looked at.
    std::filesystem::remove(dir / "out.vbs");
    EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", 2));
    EXPECT_EQ(v0, datfix::ReadFileBytes(dir / "out.vbs"));
}

TEST(Demux, PacketsThatDoNotFitTheirSectorAre769AndNothingOfThemIsWritten) {
    const Bytes good = Filled(100, 1);
    struct Case {
        const char* name;
        Bytes pack;
    };
    // The length field is given apart from the bytes really present, so a case can claim more or
    // less than it holds.
    auto withLength = [](Bytes header, std::size_t payload, std::uint16_t length) {
        return datfix::MakePack(kVideo0, header, Filled(payload, 5), length);
    };
    // The length counts the header and payload, and 2306 is the most that fits, so 2307 is the
    // first value too large. The short cases end inside the header: a PTS needs 5 bytes and has 3,
    // an STD buffer field needs 2 and has 1. The last has a length that fits, but stuffing fills
    // it and no marker byte follows.
    const std::vector<Case> cases = {
        {"bad marker 0x80", Pack(kVideo0, Filled(10, 2), Bytes{0x80})},
        {"length field 2307", withLength(Bytes{0x0F}, 2306, 2307)},
        {"length field 0xFFFF", withLength(Bytes{0x0F}, 100, 0xFFFF)},
        {"length field 0", withLength(Bytes{0x0F}, 100, 0)},
        {"stuffing past the packet", withLength(Bytes(20, 0xFF), 0, 10)},
        {"PTS past the packet", withLength(PacketHeader(0, false, 0x21, 5), 0, 3)},
        {"STD buffer past the packet", withLength(Bytes{0x40}, 0, 1)},
        {"stuffing to the end of the sector", withLength(Bytes(2306, 0xFF), 0, 2306)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatWriter dat;
        dat.Form2(datfix::kVideoSubheader, Pack(kVideo0, good))
            .Form2(datfix::kVideoSubheader, c.pack)
            .Form2(datfix::kVideoSubheader, Pack(kVideo0, Filled(100, 7)));
        TempDir dir;
        ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
        EXPECT_EQ(0, Demux(dir / "in.dat", dir / "out", 0));
        EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
        EXPECT_EQ(good, datfix::ReadFileBytes(dir / "out.vbs"));
    }
    // The largest packet that fits is whole.
    DatWriter dat;
    // One header byte and 2305 of payload make exactly 2306. The packet after it shows that the
    // walk goes on at the right sector.
    dat.Form2(datfix::kVideoSubheader, withLength(Bytes{0x0F}, 2305, 2306))
        .Form2(datfix::kVideoSubheader, Pack(kVideo0, good));
    TempDir dir;
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", 0));
    Bytes expected = Filled(2305, 5);
    expected.insert(expected.end(), good.begin(), good.end());
    EXPECT_EQ(expected, datfix::ReadFileBytes(dir / "out.vbs"));
}

// Both names are checked at the first packet, of whichever stream, before
// a byte is written: a refused name leaves the other as it was, absent or
// a complete earlier output. A selector that does not want the refused
// stream never looks at its name.
TEST(Demux, AnOutputThatCannotBeCreatedIs260BeforeEitherIsWritten) {
    AvDat av;
    // Each name is refused in turn. The first packet in `av` is video, so refusing "out.abs" shows
    // that the audio name is checked before any audio packet has come.
    for (const char* refused : {"out.abs", "out.vbs"}) {
        const std::string other = std::string(refused) == "out.abs" ? "out.vbs" : "out.abs";
        for (bool existing : {false, true}) {
            SCOPED_TRACE(std::string(refused) + (existing ? ", other existing" : ""));
            TempDir dir;
            ASSERT_TRUE(av.dat.WriteTo(dir / "in.dat"));
            const Bytes earlier = Filled(2000, 9);
            if (existing) {
                ASSERT_TRUE(DatWriter()
                                .Form2(datfix::kVideoSubheader, Pack(kVideo0, earlier))
                                .Form2(datfix::kAudioSubheader, Pack(kAudio0, earlier))
                                .WriteTo(dir / "earlier.dat"));
                // An ordinary run makes both earlier outputs. The one to be refused is removed
                // again, because a folder can't be created over a file.
                ASSERT_EQ(1, Demux(dir / "earlier.dat", dir / "out", 0));
                std::filesystem::remove(dir / refused);
            }
            const Bytes before = datfix::ReadFileBytes(dir / other);
            // A folder where the output would go.
            std::filesystem::create_directory(dir / refused);
            EXPECT_EQ(0, Demux(dir / "in.dat", dir / "out", 0));
            EXPECT_EQ(MPEGERR_CREATE, MCDDLL_GetMPEGErrorCode());
            // Existence is checked apart from the content, so that an output newly created but
            // still empty doesn't pass for an absent one.
            EXPECT_EQ(existing, std::filesystem::exists(dir / other));
            EXPECT_EQ(before, datfix::ReadFileBytes(dir / other));
            const int otherOnly = other == "out.abs" ? 1 : 2;
            // The folder is still in the way, but the selector leaves its stream out, so the call
            // succeeds. The other output then holds only the new payloads, for video 2000 + 7
            // bytes: an earlier file is replaced, not appended to.
            EXPECT_EQ(1, Demux(dir / "in.dat", dir / "out", otherOnly));
            EXPECT_EQ(otherOnly == 1 ? av.Audio() : av.Video(), datfix::ReadFileBytes(dir / other));
        }
    }
}
