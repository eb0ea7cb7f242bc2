// The playback control read from PSD and LOT files written from the
// published layout (PsdLayout.h; WholeDiscTest checks it against the files
// vcdxbuild writes): codings of items and waits, links between lists, and
// files that lie (cycles, links nowhere, lists cut by the file's end).
#include <gtest/gtest.h>

#include "PlaybackFiles.h"
#include "PsdLayout.h"

using namespace sevrin::disc;
using psdfix::kOff;

namespace {

PlaybackControl Read(const psdfix::Bytes& psd, const psdfix::Bytes& lot, int multiplier = 8) {
    return ReadPlaybackControl(psd.data(), psd.size(), lot.data(), lot.size(), multiplier);
}

std::vector<int> Offsets(const PlaybackControl& control) {
    std::vector<int> offsets;
    for (const PsdList& list : control.lists)
        offsets.push_back(list.offset);
    return offsets;
}

} // namespace

TEST(PlaybackFiles, ItemNumbersAndWaitsAreDecodedAsPublished) {
    struct Item {
        std::uint16_t number;
        PlayItemKind kind;
        int read;
    };
    for (const Item& c :
         {Item{0, PlayItemKind::kNothing, 0}, Item{1, PlayItemKind::kNothing, 0},
          Item{2, PlayItemKind::kTrack, 2}, Item{99, PlayItemKind::kTrack, 99},
          Item{100, PlayItemKind::kEntry, 1}, Item{599, PlayItemKind::kEntry, 500},
          Item{600, PlayItemKind::kReserved, 600}, Item{999, PlayItemKind::kReserved, 999},
          Item{1000, PlayItemKind::kSegment, 1}, Item{2979, PlayItemKind::kSegment, 1980},
          Item{2980, PlayItemKind::kReserved, 2980}}) {
        const PlayItem item = PlayItemOf(c.number);
        EXPECT_EQ(c.kind, item.kind) << c.number;
        EXPECT_EQ(c.read, item.number) << c.number;
    }
    const std::pair<std::uint8_t, int> waits[] = {
        {0, 0}, {1, 1}, {60, 60}, {61, 70}, {66, 120}, {254, 2000}, {255, kWaitForever}};
    for (const auto& [coded, seconds] : waits)
        EXPECT_EQ(seconds, WaitSecondsOf(coded)) << int(coded);
}

// A menu of every kind of list, each read with all its fields, links
// resolved to the lists they lead to; an end list takes its id from LOT.
TEST(PlaybackFiles, EveryKindOfListIsReadAndLinked) {
    psdfix::Psd psd;
    psdfix::Psd::Selection menu;
    menu.flags = 1, menu.bsn = 3, menu.id = 1, menu.prev = 9, menu.next = 6, menu.back = 11;
    menu.byDefault = 0xFFFE, menu.timeoutLink = 6, menu.timeout = 66, menu.loop = 0x82;
    menu.item = 1000, menu.choices = {6, 9};
    for (std::uint8_t i = 1; i <= 6; ++i)
        menu.areas.push_back({i, 2, 3, 4});
    psd.SelectionList(menu); // 0: 48 bytes
    ASSERT_EQ(6, psd.Next());
    psd.PlayList(2, 0, 9, 0, 68, 61, 80, {2, 101, 1001}); // 6
    psd.PlayList(0x8003, kOff, 11, 0, 0, 255, 0, {3});    // 9
    psd.EndList(2, 1000);                                 // 11
    psd.CommandList(5, {1, 2, 3});                        // 12
    const PlaybackControl control =
        Read(psd.bytes, psdfix::Lot({{1, 0}, {2, 6}, {4, 11}, {5, 12}}));
    ASSERT_EQ((std::vector<int>{0, 6, 9, 11, 12}), Offsets(control));

    const PsdList& selection = control.lists[0];
    EXPECT_EQ(PsdListKind::kSelectionList, selection.kind);
    EXPECT_EQ(1, selection.id);
    EXPECT_FALSE(selection.rejected);
    EXPECT_EQ(2, selection.previous.list);
    EXPECT_EQ(1, selection.next.list);
    EXPECT_EQ(3, selection.back.list);
    EXPECT_EQ(PsdLinkKind::kMultiDefault, selection.defaultLink.kind);
    EXPECT_EQ(1, selection.timeoutLink.list);
    EXPECT_EQ(120, selection.timeout);
    EXPECT_EQ(2, selection.loops);
    EXPECT_TRUE(selection.jumpAtEnd);
    EXPECT_EQ(PlayItemKind::kSegment, selection.item.kind);
    EXPECT_EQ(3, selection.firstChoice);
    ASSERT_EQ(2u, selection.choices.size());
    EXPECT_EQ(1, selection.choices[0].list);
    EXPECT_EQ(2, selection.choices[1].list);
    // The flags say it has areas: the four buttons', then each choice's.
    ASSERT_TRUE(selection.hasAreas);
    EXPECT_EQ(4, selection.defaultArea.x1);
    EXPECT_EQ(4, selection.defaultArea.y2);
    ASSERT_EQ(2u, selection.choiceAreas.size());
    EXPECT_EQ(6, selection.choiceAreas[1].x1);

    const PsdList& play = control.lists[1];
    EXPECT_EQ(PsdListKind::kPlayList, play.kind);
    EXPECT_EQ(2, play.id);
    EXPECT_EQ(0, play.previous.list);
    EXPECT_EQ(PsdLinkKind::kList, play.back.kind);
    EXPECT_EQ(68, play.playTime);
    EXPECT_EQ(70, play.wait);
    EXPECT_EQ(260, play.autoWait);
    ASSERT_EQ(3u, play.items.size());
    EXPECT_EQ(PlayItemKind::kTrack, play.items[0].kind);
    EXPECT_EQ(2, play.items[1].number); // entry 2
    EXPECT_EQ(PlayItemKind::kSegment, play.items[2].kind);

    const PsdList& rejected = control.lists[2];
    EXPECT_EQ(3, rejected.id);
    EXPECT_TRUE(rejected.rejected);
    EXPECT_EQ(PsdLinkKind::kNone, rejected.previous.kind);
    EXPECT_EQ(kWaitForever, rejected.wait);

    const PsdList& end = control.lists[3];
    EXPECT_EQ(PsdListKind::kEndList, end.kind);
    EXPECT_EQ(4, end.id);
    EXPECT_EQ(2, end.nextDisc);
    EXPECT_EQ(1, end.changeDiscItem.number);
    EXPECT_EQ(PsdListKind::kCommandList, control.lists[4].kind);
    EXPECT_EQ(5, control.lists[4].id);
    EXPECT_EQ(3, control.lists[4].commands);
}

// Lists that lead to each other and to themselves are each read once; a
// list no one names is not read; links to padding, past the file's end or
// to a list the file cuts short are broken; so is LOT's word for them.
TEST(PlaybackFiles, LyingFilesEndTheWalkAndBreakLinks) {
    psdfix::Psd psd;
    psd.PlayList(1, 0, 2, 0x1234, 0, 0, 0, {2});    // 0: to itself, the next, past the end
    psd.PlayList(2, 0, 1, 4, 0, 0, 0, {2});         // 2: back to 0, to padding at 4
    psd.bytes.resize(psd.bytes.size() + 8);         // 4: zeros
    psd.PlayList(3, 0, 0, 0, 0, 0, 0, {2});         // 5: named by no one
    psd.PlayList(4, kOff, kOff, kOff, 0, 0, 0, {}); // 7: cut below
    psdfix::Bytes bytes = psd.bytes;
    bytes.resize(bytes.size() - 2);
    bytes[7 * 8 + 1] = 3; // 3 items: past the end
    PlaybackControl control = Read(bytes, psdfix::Lot({{1, 0}, {2, 7}, {3, 0x7000}}));
    ASSERT_EQ((std::vector<int>{0, 2}), Offsets(control));
    EXPECT_EQ(0, control.lists[0].previous.list);
    EXPECT_EQ(PsdLinkKind::kBroken, control.lists[0].back.kind);
    EXPECT_EQ(0x1234, control.lists[0].back.offset);
    EXPECT_EQ(PsdLinkKind::kBroken, control.lists[1].back.kind);

    // Without LOT the walk starts at the first list; a multiplier of 0 is 8.
    control = Read(bytes, {}, 0);
    EXPECT_EQ((std::vector<int>{0, 2}), Offsets(control));
    // A file cut inside its first list's head holds none.
    EXPECT_TRUE(Read(psdfix::Bytes(psd.bytes.begin(), psd.bytes.begin() + 13), {}).lists.empty());
    EXPECT_TRUE(Read({}, {}).lists.empty());
    // A selection list whose areas the file cuts off is read without them.
    psdfix::Psd::Selection menu;
    menu.type = 0x1A, menu.choices = {0};
    menu.areas.assign(5, psdfix::Area{1, 1, 1, 1});
    psdfix::Psd extended;
    extended.SelectionList(menu);
    extended.bytes.resize(extended.bytes.size() - 8);
    control = Read(extended.bytes, {});
    ASSERT_EQ(1u, control.lists.size());
    EXPECT_FALSE(control.lists[0].hasAreas);
    EXPECT_EQ(0, control.lists[0].choices[0].list);
    for (std::uint8_t type : {0x10, 0x18, 0x1A, 0x1F, 0x20})
        EXPECT_TRUE(Read({type}, {}).lists.empty()) << int(type);
}
