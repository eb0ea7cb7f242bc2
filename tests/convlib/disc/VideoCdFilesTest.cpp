// The Video CD files parsed from bytes written here: every kind of disc,
// every kind of segment slot, and counts that the files' own sizes bound.
#include <gtest/gtest.h>

#include <cstring>

#include "VideoCdFiles.h"

using namespace sevrin::disc;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Info(const char* id, std::uint8_t version, std::uint8_t profile) {
    Bytes info(2048);
    std::memcpy(info.data(), id, 8);
    info[8] = version;
    info[9] = profile;
    std::memcpy(info.data() + 10, "ALBUM\x1b           ", 16);
    info[26] = 0, info[27] = 3;                        // volumes
    info[28] = 0, info[29] = 2;                        // this one
    info[30] = 0x05;                                   // sequences 1 and 3 PAL
    info[54] = 0x07, info[55] = 0xBC;                  // item count 1980 and more
    info[48] = 0x00, info[49] = 0x05, info[50] = 0x00; // first segment at 00:05:00
    return info;
}

} // namespace

TEST(VideoCdFiles, InfoTellsTheKindOfDisc) {
    struct Case {
        const char* id;
        std::uint8_t version, profile;
        DiscKind kind;
        const char* name;
    };
    const Case cases[] = {
        {"VIDEO_CD", 1, 0, DiscKind::kVideoCd10, "Video CD 1.0"},
        {"VIDEO_CD", 1, 1, DiscKind::kVideoCd11, "Video CD 1.1"},
        {"VIDEO_CD", 2, 0, DiscKind::kVideoCd20, "Video CD 2.0"},
        {"SUPERVCD", 1, 0, DiscKind::kSuperVideoCd, "Super Video CD"},
        {"HQ-VCD  ", 1, 1, DiscKind::kHqVideoCd, "HQVCD"},
        {"VIDEO_CD", 3, 0, DiscKind::kUnknown, "unknown"},
        {"ENTRYVCD", 2, 0, DiscKind::kUnknown, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Info(c.id, c.version, c.profile);
        InfoFile info;
        EXPECT_EQ(c.kind != DiscKind::kUnknown, ParseInfoFile(bytes.data(), bytes.size(), info));
        EXPECT_EQ(c.kind, info.kind);
        EXPECT_STREQ(c.name, DiscKindName(info.kind));
        if (c.kind == DiscKind::kUnknown)
            continue;
        EXPECT_EQ("ALBUM\x1b", info.albumId);
        EXPECT_EQ(3, info.volumeCount);
        EXPECT_EQ(2, info.volumeNumber);
        EXPECT_TRUE(info.pal[0]);
        EXPECT_FALSE(info.pal[1]);
        EXPECT_TRUE(info.pal[2]);
        // The table holds 1980 slots, whatever the count says.
        EXPECT_EQ(std::size_t(kMaxSegmentSlots), info.segments.size());
        EXPECT_EQ(225, info.firstSegmentLsn);
    }
    // Shorter than its table.
    const Bytes bytes = Info("VIDEO_CD", 2, 0);
    InfoFile info;
    EXPECT_FALSE(ParseInfoFile(bytes.data(), 2035, info));
}

TEST(VideoCdFiles, SegmentSlotsTellWhatTheyHold) {
    struct Case {
        std::uint8_t slot;
        SegmentKind kind;
        bool pal;
        int audio;
        bool continuation;
    };
    const Case cases[] = {
        {0x00, SegmentKind::kAudioOnly, false, 0, false},
        {0x01, SegmentKind::kAudioOnly, false, 1, false},
        {0x04, SegmentKind::kStill, false, 0, false},
        {0x08, SegmentKind::kHighResStill, false, 0, false},
        {0x0E, SegmentKind::kMotion, false, 2, false},
        {0x10, SegmentKind::kUnknown, false, 0, false},
        {0x14, SegmentKind::kStill, true, 0, false},
        {0x18, SegmentKind::kHighResStill, true, 0, false},
        {0x1F, SegmentKind::kMotion, true, 3, false},
        {0x3E, SegmentKind::kMotion, true, 2, true},
    };
    Bytes bytes = Info("VIDEO_CD", 2, 0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        bytes[56 + i] = cases[i].slot;
    bytes[54] = 0, bytes[55] = std::uint8_t(std::size(cases));
    InfoFile info;
    ASSERT_TRUE(ParseInfoFile(bytes.data(), bytes.size(), info));
    ASSERT_EQ(std::size(cases), info.segments.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(int(cases[i].slot));
        EXPECT_EQ(cases[i].kind, info.segments[i].kind);
        EXPECT_EQ(cases[i].pal, info.segments[i].pal);
        EXPECT_EQ(cases[i].audio, info.segments[i].audio);
        EXPECT_EQ(cases[i].continuation, info.segments[i].continuation);
    }
}

TEST(VideoCdFiles, EntriesAreBoundedByTheFileAndInBcd) {
    Bytes bytes(2048);
    std::memcpy(bytes.data(), "ENTRYVCD", 8);
    bytes[10] = 0xFF, bytes[11] = 0xFF; // 65535 entries said
    for (std::size_t i = 0; i < 509; ++i) {
        std::uint8_t* entry = bytes.data() + 12 + i * 4;
        if (entry + 4 > bytes.data() + bytes.size())
            break;
        entry[0] = 0x02, entry[1] = 0x00, entry[2] = 0x06, entry[3] = 0x00; // 00:06:00
    }
    // Not BCD, a frame past 74, before the disc's first sector.
    const std::uint8_t bad[][4] = {{0x02, 0x00, 0x0A, 0x00},
                                   {0x02, 0x00, 0x06, 0x75},
                                   {0x02, 0x00, 0x01, 0x00},
                                   {0x00, 0x00, 0x06, 0x00}};
    for (std::size_t i = 0; i < std::size(bad); ++i)
        std::memcpy(bytes.data() + 12 + i * 4, bad[i], 4);
    std::vector<EntryRecord> entries;
    ASSERT_TRUE(ParseEntriesFile(bytes.data(), bytes.size(), entries));
    EXPECT_EQ(std::size_t(kMaxEntries) - std::size(bad), entries.size());
    EXPECT_EQ(2, entries.front().track);
    EXPECT_EQ(300, entries.front().lsn);
    // A shorter file holds fewer.
    ASSERT_TRUE(ParseEntriesFile(bytes.data(), 12 + 4 * 10, entries));
    EXPECT_EQ(10u - std::size(bad), entries.size());
    std::memcpy(bytes.data(), "ENTRYXXX", 8);
    EXPECT_FALSE(ParseEntriesFile(bytes.data(), bytes.size(), entries));
}

TEST(VideoCdFiles, PsdListsAreCountedOneAfterTheOther) {
    Bytes psd(256);
    // A play list of 3 items (14 + 6 bytes, 24 with padding), a selection
    // list of 2 (20 + 4, 24), a command list of 1 (5 + 2, 8), an end list.
    psd[0] = 0x10, psd[1] = 3;
    psd[24] = 0x18, psd[26] = 2;
    psd[48] = 0x20, psd[49] = 0, psd[50] = 1;
    psd[56] = 0x1F;
    PsdCounts counts = CountPsdLists(psd.data(), 64, 8, false);
    EXPECT_EQ(1, counts.playLists);
    EXPECT_EQ(1, counts.selectionLists);
    EXPECT_EQ(1, counts.commandLists);
    EXPECT_EQ(1, counts.endLists);
    // On a Super Video CD a selection list carries its areas (16 + 4 x 2):
    // the walk lands in them and stops.
    counts = CountPsdLists(psd.data(), 64, 8, true);
    EXPECT_EQ(1, counts.selectionLists);
    EXPECT_EQ(0, counts.commandLists);
    // A list cut off by the file's end is not counted.
    counts = CountPsdLists(psd.data(), 10, 8, false);
    EXPECT_EQ(0, counts.playLists);
    // An unknown byte ends the walk.
    psd[24] = 0x55;
    counts = CountPsdLists(psd.data(), psd.size(), 8, false);
    EXPECT_EQ(1, counts.playLists);
    EXPECT_EQ(0, counts.endLists);

    Bytes lot(64, 0xFF);
    lot[0] = lot[1] = 0;
    lot[2] = lot[3] = 0;
    lot[4] = 0, lot[5] = 3;
    EXPECT_EQ(2, CountLotEntries(lot.data(), lot.size()));
    EXPECT_EQ(1, CountLotEntries(lot.data(), 5));
}
