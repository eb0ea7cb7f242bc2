// Entry point times from their pictures' time stamps, play times from the
// time stamps, the chapter file, over sectors made here with chosen
// clocks and pictures; the mastered discs, against ffmpeg's keyframes, are
// in tests/convlib/sources.
#include <gtest/gtest.h>

#include "ClockJumps.h"
#include "DatWriter.h"
#include "TestSources.h"
#include "sevrin/StreamTimes.h"

using datfix::Bytes;
using datfix::DatWriter;

namespace {

constexpr std::int64_t kWrap = std::int64_t(1) << 33;
// A Video CD's clock over one sector: 75 sectors a second.
constexpr std::int64_t kVcdSectorTicks = 1200;

// The 5 bytes of a time stamp (and of an MPEG-1 clock reference) with the
// 4 marker bits given in `marker` (0x20: a time stamp alone or a clock).
void PutSpread(std::uint8_t* p, std::int64_t v, std::uint8_t marker) {
    p[0] = std::uint8_t(marker | ((v >> 29) & 0x0E) | 1);
    p[1] = std::uint8_t(v >> 22);
    p[2] = std::uint8_t(((v >> 14) & 0xFE) | 1);
    p[3] = std::uint8_t(v >> 7);
    p[4] = std::uint8_t(((v << 1) & 0xFE) | 1);
}

void PutMpeg2Scr(std::uint8_t* p, std::int64_t v) {
    p[0] = std::uint8_t(0x44 | ((v >> 27) & 0x38) | ((v >> 28) & 0x03));
    p[1] = std::uint8_t(v >> 20);
    p[2] = std::uint8_t(((v >> 12) & 0xF8) | 0x04 | ((v >> 13) & 0x03));
    p[3] = std::uint8_t(v >> 5);
    p[4] = std::uint8_t(((v << 3) & 0xF8) | 0x04);
    p[5] = 0x01;
}

// The start of a picture: its temporal reference and coding type (1 intra,
// 2 predicted, 3 bidirectional), as a video stream holds it.
Bytes Picture(int temporalReference, int codingType) {
    return {0x00,
            0x00,
            0x01,
            0x00,
            std::uint8_t(temporalReference >> 2),
            std::uint8_t((temporalReference & 3) << 6 | codingType << 3)};
}
// A sequence header of 25 frames a second, and a group's start.
const Bytes kSequenceAndGroup = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x01, 0x20, 0x13,
                                 0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
// The parts of a payload one after the other, each followed by picture data.
Bytes Payload(std::initializer_list<Bytes> parts) {
    Bytes payload;
    for (const Bytes& part : parts) {
        payload.insert(payload.end(), part.begin(), part.end());
        payload.insert(payload.end(), 100, 0x55);
    }
    return payload;
}

// The MPEG-1 STD buffer field (scale and size) that ffmpeg puts before a
// packet's time stamp: 46 KiB for video, 4 KiB for audio.
const Bytes kVideoStdBuffer = {0x60, 0x2E};
const Bytes kAudioStdBuffer = {0x40, 0x20};

// A pack with the clock `scr` and one packet of `code`, with the time
// stamp `pts` when given; an MPEG-1 packet with the STD buffer field when
// `stdBuffer`.
Bytes PackAt(bool mpeg2, std::int64_t scr, std::uint32_t code, std::optional<std::int64_t> pts,
             const Bytes& payload = Bytes(300, 0x55), bool stdBuffer = false) {
    Bytes pack;
    if (mpeg2) {
        Bytes headerData(pts ? 5 : 0);
        if (pts)
            PutSpread(headerData.data(), *pts, 0x20);
        pack = datfix::MakeMpeg2Pack(code, headerData, payload, 2);
        PutMpeg2Scr(pack.data() + 4, scr);
        if (pts)
            pack[14 + 2 + 6 + 1] = 0x80; // PTS only
    } else {
        Bytes header{0x0F};
        if (pts) {
            header.assign(5, 0);
            PutSpread(header.data(), *pts, 0x20);
        }
        if (stdBuffer) {
            const Bytes& field = code >= 0x1E0 ? kVideoStdBuffer : kAudioStdBuffer;
            header.insert(header.begin(), field.begin(), field.end());
        }
        pack = datfix::MakePack(code, header, payload);
        PutSpread(pack.data() + 4, scr, 0x20);
    }
    return pack;
}

struct Track {
    std::int64_t origin;
    bool mpeg2;
    DatWriter dat;
    Track(std::int64_t scr0, bool two, bool stdBuffer) : origin(scr0), mpeg2(two) {
        const auto video = mpeg2 ? datfix::kSvcdVideoSubheader : datfix::kVideoSubheader;
        const auto audio = mpeg2 ? datfix::kSvcdAudioSubheader : datfix::kAudioSubheader;
        auto at = [&](std::int64_t t) { return (scr0 + t) % kWrap; };
        // An intra picture that opens its packet (1); one that begins after
        // a predicted picture (5), whose time is that of the next stamped
        // picture of its group (7) two frames later.
        const Bytes opening = Payload({kSequenceAndGroup, Picture(2, 1)});
        const Bytes later = Payload({Picture(5, 2), kSequenceAndGroup, Picture(2, 1)});
        const Bytes plain(300, 0x55);
        dat.EmptySectors(1)                                                               // 0
            .Form2(video, PackAt(mpeg2, at(0), 0x1E0, at(40000), opening, stdBuffer))     // 1
            .Form2(audio, PackAt(mpeg2, at(3600), 0x1C0, at(30000), plain, stdBuffer))    // 2
            .EmptySectors(1)                                                              // 3
            .Form2(video, PackAt(mpeg2, at(9000), 0x1E0, std::nullopt, plain, stdBuffer)) // 4
            .Form2(video, PackAt(mpeg2, at(12000), 0x1E0, at(340000), later, stdBuffer))  // 5
            .Form2(audio, PackAt(mpeg2, at(12500), 0x1C1, at(352000), plain, stdBuffer))  // 6
            .Form2(video, PackAt(mpeg2, at(13000), 0x1E0, at(346000), Payload({Picture(0, 3)}),
                                 stdBuffer)) // 7
            .EmptySectors(2);                // 8, 9
    }
};

// A track of the sectors given and then `tail` sectors of zeros (a lone
// BIN's last track that runs on to the file's end), its reads counted.
struct TailedSource : sevrin::CSectorSource {
    Bytes head;
    std::int64_t tail = 0;
    int reads = 0;
    std::int64_t bytesRead = 0;
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
        ++reads;
        const std::int64_t n =
            std::max<std::int64_t>(0, std::min<std::int64_t>(std::int64_t(count), Size() - offset));
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::fill_n(out, n, 0);
        if (offset < std::int64_t(head.size()))
            std::copy_n(head.begin() + offset,
                        std::min<std::int64_t>(n, std::int64_t(head.size()) - offset), out);
        bytesRead += n;
        return n;
    }
    std::int64_t Size() override {
        return std::int64_t(head.size()) + tail * std::int64_t(datfix::kSectorSize);
    }
    bool HasRiffHeader() const override { return false; }
};

} // namespace

// An entry is timed by the first intra picture that begins at or after
// its sector; without one in reach, by the first stamped picture.
TEST(StreamTimes, EntriesAreTheirPicturesTimesFromTheTracksFirstStamp) {
    struct Case {
        const char* name;
        std::int64_t origin;
        bool mpeg2;
        bool stdBuffer;
    };
    for (const Case& c :
         {Case{"MPEG-1", 123456, false, false}, Case{"MPEG-2", 7777777, true, false},
          Case{"clock wraps", kWrap - 5000, false, false},
          Case{"MPEG-2 clock wraps", kWrap - 1, true, false},
          Case{"MPEG-1 STD buffer fields", 654321, false, true}}) {
        SCOPED_TRACE(c.name);
        Track track(c.origin, c.mpeg2, c.stdBuffer);
        for (bool riff : {false, true}) {
            SCOPED_TRACE(riff ? "DAT file" : "track");
            DatWriter dat = track.dat;
            if (!riff)
                dat.WithoutRiffHeader();
            sevtest::MemorySource source(dat.Contents(), riff);
            const auto times = sevrin::EntryTimes(source, {0, 3, 6, 7, 10, 99});
            ASSERT_EQ(4u, times.size());
            const std::int64_t want[][3] = {
                {0, 1, 10000}, {3, 5, 346000 + 2 * 3600 - 30000}, {6, 7, 316000}, {7, 7, 316000}};
            for (std::size_t i = 0; i < times.size(); ++i) {
                EXPECT_EQ(want[i][0], times[i].sector);
                EXPECT_EQ(want[i][1], times[i].pictureSector);
                EXPECT_EQ(want[i][2], times[i].ticks);
            }
            const auto play = sevrin::StreamPlayTime(source);
            ASSERT_TRUE(play);
            // The lowest stamp first, the highest last, of any stream.
            EXPECT_EQ((c.origin + 30000) % kWrap, play->firstPts);
            EXPECT_EQ((c.origin + 352000) % kWrap, play->lastPts);
            EXPECT_EQ(322000, play->Ticks());
            // The last chapter ends with the play time.
            const std::string chapters = sevrin::ChapterMetadata(times, play);
            EXPECT_NE(std::string::npos, chapters.find("END=322000\ntitle=Chapter 4\n"))
                << chapters;
        }
    }
}

// Long margins before and after the stream (a track's pregap, the next
// one's) do not hide its first and last stamps.
TEST(StreamTimes, StampsFarFromTheTracksEdgesAreFound) {
    DatWriter dat;
    const Bytes intra = Payload({Picture(0, 1)});
    dat.EmptySectors(700)
        .Form2(datfix::kVideoSubheader, PackAt(false, 1000, 0x1E0, 50000, intra))
        .Form2(datfix::kVideoSubheader, PackAt(false, 2000, 0x1E0, 40000, intra))
        .EmptySectors(500)
        .Form2(datfix::kAudioSubheader, PackAt(false, 3000, 0x1C0, 900000))
        .Form2(datfix::kAudioSubheader, PackAt(false, 4000, 0x1C0, 910000))
        .EmptySectors(1000);
    sevtest::MemorySource source(dat.Contents(), true);
    const auto play = sevrin::StreamPlayTime(source);
    ASSERT_TRUE(play);
    EXPECT_EQ(40000, play->firstPts);
    EXPECT_EQ(910000, play->lastPts);
    // No picture within a second of sector 0, nor of 1150 (audio alone):
    // those entries have no time.
    const auto times = sevrin::EntryTimes(source, {0, 700, 701, 1150});
    ASSERT_EQ(2u, times.size());
    EXPECT_EQ(700, times[0].sector);
    EXPECT_EQ(10000, times[0].ticks);
    EXPECT_EQ(701, times[1].pictureSector);
    EXPECT_EQ(0, times[1].ticks);
}

// A track that ends in a long stretch of other data, as a lone BIN's last
// track that runs to the end of a 4 GB file: its last stamp is found in a
// bounded number of reads of many sectors each, not one read a sector.
TEST(StreamTimes, ALongTailIsSearchedInFewReads) {
    for (std::int64_t tail : {0, 5000, 1826000}) {
        SCOPED_TRACE(tail);
        DatWriter dat;
        dat.WithoutRiffHeader();
        dat.EmptySectors(10);
        for (int i = 0; i < 2000; ++i)
            dat.Form2(datfix::kVideoSubheader,
                      PackAt(false, 1000 + kVcdSectorTicks * i, 0x1E0, 5000 + 3600 * i));
        dat.EmptySectors(40);
        TailedSource source;
        source.head = dat.Contents();
        source.tail = tail;
        const auto play = sevrin::StreamPlayTime(source);
        ASSERT_TRUE(play);
        EXPECT_EQ(5000, play->firstPts);
        EXPECT_EQ(5000 + 3600 * 1999, play->lastPts);
        EXPECT_LT(source.reads, 300);
        EXPECT_LT(source.bytesRead, std::int64_t(60) * 1000 * 1000);
    }
}

TEST(StreamTimes, WithoutPacksOrStampsThereIsNoTime) {
    DatWriter empty;
    empty.EmptySectors(5);
    sevtest::MemorySource none(empty.Contents(), true);
    EXPECT_TRUE(sevrin::EntryTimes(none, {0, 2}).empty());
    EXPECT_FALSE(sevrin::StreamPlayTime(none));
    // Packs without a time stamp.
    DatWriter packs;
    packs.Form2(datfix::kVideoSubheader, PackAt(false, 100, 0x1E0, std::nullopt));
    sevtest::MemorySource unstamped(packs.Contents(), true);
    EXPECT_FALSE(sevrin::StreamPlayTime(unstamped));
    EXPECT_TRUE(sevrin::EntryTimes(unstamped, {0}).empty());
    // A file that is no DAT file at all.
    sevtest::MemorySource junk(Bytes(5000, 0x11), true);
    EXPECT_TRUE(sevrin::EntryTimes(junk, {0}).empty());
    EXPECT_FALSE(sevrin::StreamPlayTime(junk));
}

TEST(StreamTimes, ChapterFileHasOneChapterPerEntryEndingAtTheNext) {
    const std::vector<sevrin::EntryTime> entries = {{0, 0, 0}, {40, 41, 90000}, {90, 90, 200000}};
    EXPECT_EQ(";FFMETADATA1\n"
              "[CHAPTER]\nTIMEBASE=1/90000\nSTART=0\nEND=90000\ntitle=Chapter 1\n"
              "[CHAPTER]\nTIMEBASE=1/90000\nSTART=90000\nEND=200000\ntitle=Chapter 2\n"
              "[CHAPTER]\nTIMEBASE=1/90000\nSTART=200000\nEND=360000\ntitle=Chapter 3\n",
              sevrin::ChapterMetadata(entries, sevrin::PlayTime{1000, 361000}));
    // Without a play time, or one shorter than the last start, the last
    // chapter ends where it starts.
    for (const std::optional<sevrin::PlayTime>& play :
         {std::optional<sevrin::PlayTime>{}, std::optional<sevrin::PlayTime>{{0, 5}}})
        EXPECT_EQ(";FFMETADATA1\n"
                  "[CHAPTER]\nTIMEBASE=1/90000\nSTART=90000\nEND=90000\ntitle=Chapter 1\n",
                  sevrin::ChapterMetadata({{40, 41, 90000}}, play));
    EXPECT_EQ(";FFMETADATA1\n", sevrin::ChapterMetadata({}, std::nullopt));
    EXPECT_EQ("/out/AVSEQ01-01.mpg", sevrin::SplitPartName("/out/AVSEQ01", 0));
    EXPECT_EQ("/out/AVSEQ01-12.mpg", sevrin::SplitPartName("/out/AVSEQ01", 11));
}

// A pack's clock rises at least as fast as its mux rate carries a sector
// (1185 ticks a Video CD sector, 579 a Super Video CD one), a Video CD's
// about that fast, a Super Video CD's as much slower as its scenes are
// darker; a new clock falls, or rises far less or far more.
TEST(ClockJumps, PackClocksRunOnAtAboutTheirMuxRate) {
    struct Case {
        const char* name;
        bool mpeg2;
        std::vector<std::pair<std::int64_t, std::int64_t>> clocks; // sector, clock
        bool runsOn;
    };
    const std::int64_t vcd = 1185, svcd = 579;
    for (const Case& c :
         {Case{"Video CD", false, {{0, 0}, {1, vcd}, {2, 2 * vcd}, {1000, 1000 * vcd + 900}}, true},
          Case{"an encoder's burst", false, {{0, 0}, {1, 13531}, {2, 13531 + vcd}}, true},
          Case{"the wrap", false, {{0, kWrap - 600}, {1, vcd - 600}}, true},
          Case{"a fall", false, {{0, 200000}, {1, 0}}, false},
          Case{"started again, later on", false, {{0, 0}, {10000, 10000 * vcd - 180000}}, false},
          Case{"jumped on", false, {{0, 0}, {100, 100 * vcd + 100 * vcd / 2 + 90000}}, false},
          Case{"a dark scene", true, {{0, 0}, {100, 100 * svcd * 8}}, true},
          Case{"Super Video CD jumped on", true, {{0, 0}, {1, svcd + 2 * 90000}}, false},
          Case{"Super Video CD started again", true, {{0, 500000}, {2, 3000}}, false}}) {
        SCOPED_TRACE(c.name);
        std::map<std::int64_t, sevrin::PackClock> clocks;
        for (const auto& [sector, scr] : c.clocks)
            clocks[sector + 10] = {scr, c.mpeg2 ? svcd : vcd, c.mpeg2};
        EXPECT_EQ(c.runsOn, sevrin::ClockRunsOn(clocks, 10, 100000));
    }
    // Only the clocks between the track's first and last stamps count.
    const std::map<std::int64_t, sevrin::PackClock> fall = {{5, {200000, vcd, false}},
                                                            {6, {0, vcd, false}}};
    EXPECT_FALSE(sevrin::ClockRunsOn(fall, 5, 6));
    EXPECT_TRUE(sevrin::ClockRunsOn(fall, 6, 100));
    EXPECT_TRUE(sevrin::ClockRunsOn(fall, 0, 5));
}

// A clock that jumps far from a track's head and tail, there and back
// (its head and tail agree), is seen by the clocks read across it: the
// track is then read whole. One that runs on takes a few reads more than
// its head and tail; one that starts again, none.
TEST(StreamTimes, AClockThatJumpsInTheMiddleHasTheTrackReadWhole) {
    constexpr int kSectors = 6000;
    constexpr std::int64_t kAhead = 100 * 90000;
    enum class Clock { kRunsOn, kStartsAgain, kJumpsThereAndBack };
    for (Clock clock : {Clock::kRunsOn, Clock::kStartsAgain, Clock::kJumpsThereAndBack}) {
        SCOPED_TRACE(int(clock));
        DatWriter dat;
        dat.WithoutRiffHeader();
        for (int i = 0; i < kSectors; ++i) {
            std::int64_t at = kVcdSectorTicks * i;
            if (clock == Clock::kStartsAgain && i >= kSectors / 2)
                at -= kVcdSectorTicks * kSectors / 2;
            if (clock == Clock::kJumpsThereAndBack && i >= kSectors / 3 && i < 2 * kSectors / 3)
                at += kAhead;
            dat.Form2(datfix::kVideoSubheader, PackAt(false, at, 0x1E0, 40000 + at));
        }
        TailedSource source;
        source.head = dat.Contents();
        ASSERT_TRUE(sevrin::StreamPlayTime(source));
        if (clock == Clock::kRunsOn)
            EXPECT_LT(source.reads, 50);
        else
            EXPECT_GE(source.bytesRead, std::int64_t(kSectors) * datfix::kSectorSize);
    }
}
