/*
 * Decodes the lists in a PSD and joins them into a graph. A walk starts at offset 0 and at the
 * offsets LOT gives, reads the list at each place by its type byte, and queues the offsets its
 * links carry until none is new. Links hold only offsets during the walk; once the lists are
 * sorted, a second pass turns those offsets into positions in the sorted vector, so the passes
 * cannot change places. Damaged input is not reported as an error: a list that does not fit in the
 * file is left out, and links to it are marked broken.
 */
#include "PlaybackFiles.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "VideoCdFiles.h"

namespace sevrin::disc {

namespace {

// A play list: type, item count, id, previous, next, return, play time,
// wait, auto-pause wait, then the items.
constexpr std::size_t kPlayItemCountAt = 1;
constexpr std::size_t kPlayIdAt = 2;
constexpr std::size_t kPlayLinksAt = 4;
constexpr std::size_t kPlayTimeAt = 10;
constexpr std::size_t kPlayWaitAt = 12;
constexpr std::size_t kPlayAutoWaitAt = 13;
constexpr std::size_t kPlayItemsAt = 14;
// A selection list: type, flags, choice count, first choice's number, id,
// previous, next, return, default, timeout links, timeout, loops, item,
// then the choices; in an extended list, or where the flags say so, the
// areas of the four buttons and of each choice after them.
constexpr std::size_t kChoiceCountAt = 2;
constexpr std::size_t kFirstChoiceAt = 3;
constexpr std::size_t kSelectionIdAt = 4;
constexpr std::size_t kSelectionLinksAt = 6;
constexpr std::size_t kDefaultAt = 12;
constexpr std::size_t kTimeoutLinkAt = 14;
constexpr std::size_t kTimeoutAt = 16;
constexpr std::size_t kLoopAt = 17;
constexpr std::size_t kSelectionItemAt = 18;
constexpr std::size_t kChoicesAt = 20;
constexpr std::size_t kAreaSize = 4;
constexpr std::size_t kButtonAreas = 4;
constexpr std::uint8_t kAreasFlag = 0x01;
// An end list: type, next disc, the picture shown meanwhile.
constexpr std::size_t kNextDiscAt = 1;
constexpr std::size_t kChangeDiscItemAt = 2;
constexpr std::size_t kEndListRead = 4;
// A command list: type, count, id, then the commands.
constexpr std::size_t kCommandCountAt = 1;
constexpr std::size_t kCommandIdAt = 3;
constexpr std::size_t kCommandsAt = 5;

constexpr std::uint16_t kNoLink = 0xFFFF; // a button that does nothing
// This value and the next are special only in a selection list's default link; in another link
// field LinkOf takes them as plain offsets.
constexpr std::uint16_t kMultiDefault = 0xFFFE;
constexpr std::uint16_t kMultiDefaultNoNumbers = 0xFFFD;
constexpr std::uint16_t kRejectedBit = 0x8000;
constexpr std::uint16_t kIdBits = 0x7FFF;
constexpr std::uint8_t kJumpAtEndBit = 0x80;
constexpr std::uint8_t kLoopBits = 0x7F;

constexpr std::size_t kLotIds = 0x7FFF;
// One slot for every value a 16-bit offset can have, so an offset read from the file needs no
// range check before it indexes the walk's flags.
constexpr std::size_t kOffsets = 0x10000;

constexpr int kFirstTrack = 2, kLastTrack = 99;
constexpr int kFirstEntry = 100, kLastEntry = 599;
constexpr int kFirstSegment = 1000, kLastSegment = 2979;
constexpr int kLongestPlainWait = 60;
constexpr int kLongWaitStep = 10;
constexpr std::uint8_t kCodedForever = 255;

// The result holds only the raw offset, in multiplier units. Its position among the lists is
// filled in by ReadPlaybackControl after the sort.
PsdLink LinkOf(std::uint16_t value) {
    PsdLink link;
    if (value != kNoLink) {
        link.kind = PsdLinkKind::kList;
        link.offset = value;
    }
    return link;
}

// The two markers have to be tested before LinkOf is asked, which would make 0xFFFE a link to a
// list at offset 65534.
PsdLink DefaultLinkOf(std::uint16_t value) {
    PsdLink link;
    if (value == kMultiDefault)
        link.kind = PsdLinkKind::kMultiDefault;
    else if (value == kMultiDefaultNoNumbers)
        link.kind = PsdLinkKind::kMultiDefaultNoNumbers;
    else
        link = LinkOf(value);
    return link;
}

PsdArea AreaAt(const std::uint8_t* at) {
    return {at[0], at[1], at[2], at[3]};
}

// The top bit is a flag and the other 15 are the id: 0x8005 gives id 5, rejected.
void SetId(PsdList& list, std::uint16_t id) {
    list.id = id & kIdBits;
    list.rejected = (id & kRejectedBit) != 0;
}

void ReadButtons(const std::uint8_t* at, PsdList& list) {
    list.previous = LinkOf(Big16(at));
    list.next = LinkOf(Big16(at + 2));
    list.back = LinkOf(Big16(at + 4));
}

// The list at byte `at` when it is one and what of it is read is in the
// file; `left` bytes follow `at`.
bool ReadList(const std::uint8_t* at, std::size_t left, PsdList& list) {
    // The type byte is read before any length check, so the caller must pass a `left` of at least
    // 1.
    switch (at[0]) {
    case kPsdPlayList: {
        // The fixed part is checked first because the item count lies inside it; only then can the
        // full length be worked out. With 3 items the list needs 14 + 2 * 3 = 20 bytes.
        if (left < kPlayItemsAt)
            return false;
        const std::size_t count = at[kPlayItemCountAt];
        if (left < kPlayItemsAt + 2 * count)
            return false;
        list.kind = PsdListKind::kPlayList;
        SetId(list, Big16(at + kPlayIdAt));
        ReadButtons(at + kPlayLinksAt, list);
        list.playTime = Big16(at + kPlayTimeAt);
        list.wait = WaitSecondsOf(at[kPlayWaitAt]);
        list.autoWait = WaitSecondsOf(at[kPlayAutoWaitAt]);
        for (std::size_t i = 0; i < count; ++i)
            list.items.push_back(PlayItemOf(Big16(at + kPlayItemsAt + 2 * i)));
        return true;
    }
    case kPsdSelectionList:
    case kPsdExtendedSelectionList: {
        if (left < kChoicesAt)
            return false;
        const std::size_t count = at[kChoiceCountAt];
        if (left < kChoicesAt + 2 * count)
            return false;
        list.kind = at[0] == kPsdSelectionList ? PsdListKind::kSelectionList
                                               : PsdListKind::kExtendedSelectionList;
        SetId(list, Big16(at + kSelectionIdAt));
        ReadButtons(at + kSelectionLinksAt, list);
        list.firstChoice = at[kFirstChoiceAt];
        list.defaultLink = DefaultLinkOf(Big16(at + kDefaultAt));
        list.timeoutLink = LinkOf(Big16(at + kTimeoutLinkAt));
        list.timeout = WaitSecondsOf(at[kTimeoutAt]);
        // One byte holds both values: 0x83 means 3 loops with the jump at the end set.
        list.loops = at[kLoopAt] & kLoopBits;
        list.jumpAtEnd = (at[kLoopAt] & kJumpAtEndBit) != 0;
        list.item = PlayItemOf(Big16(at + kSelectionItemAt));
        for (std::size_t i = 0; i < count; ++i)
            list.choices.push_back(LinkOf(Big16(at + kChoicesAt + 2 * i)));
        const std::size_t areasAt = kChoicesAt + 2 * count;
        // A file too short for the areas costs the list only its areas, not its choices and links.
        // With 3 choices the areas start at 20 + 6 = 26 and take 4 * (4 + 3) = 28 bytes, so `left`
        // must be at least 54.
        list.hasAreas = (at[0] == kPsdExtendedSelectionList || (at[1] & kAreasFlag)) &&
                        left >= areasAt + kAreaSize * (kButtonAreas + count);
        if (list.hasAreas) {
            const std::uint8_t* area = at + areasAt;
            // The order of these pointers is the order of the areas in the file; the choices'
            // areas follow directly.
            for (PsdArea* button :
                 {&list.previousArea, &list.nextArea, &list.backArea, &list.defaultArea}) {
                *button = AreaAt(area);
                area += kAreaSize;
            }
            for (std::size_t i = 0; i < count; ++i, area += kAreaSize)
                list.choiceAreas.push_back(AreaAt(area));
        }
        return true;
    }
    case kPsdEndList:
        if (left < kEndListRead)
            return false;
        // An end list has no id in its bytes; ReadPlaybackControl gives it one from LOT.
        list.kind = PsdListKind::kEndList;
        list.nextDisc = at[kNextDiscAt];
        list.changeDiscItem = PlayItemOf(Big16(at + kChangeDiscItemAt));
        return true;
    case kPsdCommandList: {
        if (left < kCommandsAt)
            return false;
        const std::size_t count = Big16(at + kCommandCountAt);
        if (left < kCommandsAt + 2 * count)
            return false;
        list.kind = PsdListKind::kCommandList;
        SetId(list, Big16(at + kCommandIdAt));
        // Only the number of commands is kept, though all of them must lie in the file for the
        // list to count.
        list.commands = int(count);
        return true;
    }
    default:
        return false;
    }
}

// The pointers reach into `list` itself, so that the caller can change its links in place. They
// dangle once choices are added or the list goes away. The walk and the linking pass both use this
// set, so a new link field must be added here to be followed and resolved.
std::vector<PsdLink*> LinksOf(PsdList& list) {
    std::vector<PsdLink*> links = {&list.previous, &list.next, &list.back, &list.defaultLink,
                                   &list.timeoutLink};
    for (PsdLink& choice : list.choices)
        links.push_back(&choice);
    return links;
}

} // namespace

// For example, 61 gives 60 + 1 * 10 = 70 seconds and 254 gives 60 + 194 * 10 = 2000.
int WaitSecondsOf(std::uint8_t coded) {
    if (coded == kCodedForever)
        return kWaitForever;
    if (coded <= kLongestPlainWait)
        return coded;
    return kLongestPlainWait + (coded - kLongestPlainWait) * kLongWaitStep;
}

// Tracks keep their number, while entries and segments are counted from 1: 100 is entry 1, 599
// entry 500, 1000 segment 1 and 2979 segment 1980. Numbers in the gap from 600 to 999 or above
// 2979 come back unchanged as reserved.
PlayItem PlayItemOf(std::uint16_t number) {
    const int n = number;
    if (n < kFirstTrack)
        return {PlayItemKind::kNothing, 0};
    if (n <= kLastTrack)
        return {PlayItemKind::kTrack, n};
    if (n >= kFirstEntry && n <= kLastEntry)
        return {PlayItemKind::kEntry, n - kFirstEntry + 1};
    if (n >= kFirstSegment && n <= kLastSegment)
        return {PlayItemKind::kSegment, n - kFirstSegment + 1};
    return {PlayItemKind::kReserved, n};
}

PlaybackControl ReadPlaybackControl(const std::uint8_t* psd, std::size_t psdSize,
                                    const std::uint8_t* lot, std::size_t lotSize,
                                    int offsetMultiplier) {
    PlaybackControl control;
    const std::size_t step =
        std::size_t(offsetMultiplier > 0 ? offsetMultiplier : kDefaultOffsetMultiplier);
    // LOT's ids in use, by id: the starts of the walk, and the only ids an
    // end list has.
    std::vector<std::pair<int, int>> lotIds;
    // Id 1 has the first word after the reserved bytes. The bound asks that an id's whole word lie
    // in the file, so an odd last byte is ignored and an empty LOT gives no ids.
    for (std::size_t id = 1; id <= kLotIds && kLotReserved + 2 * id <= lotSize; ++id) {
        const std::uint16_t offset = Big16(lot + kLotReserved + 2 * (id - 1));
        if (offset != kLotUnused)
            lotIds.emplace_back(int(id), offset);
    }

    // Offsets are 16-bit: the walk queues each at most once.
    std::vector<bool> queued(kOffsets, false);
    std::deque<int> pending;
    auto queue = [&](int offset) {
        // The flag is set on queueing, not on reading, so two lists that link to the same offset
        // before it is read still queue it once.
        if (!queued[std::size_t(offset)]) {
            queued[std::size_t(offset)] = true;
            pending.push_back(offset);
        }
    };
    queue(0);
    for (const auto& [id, offset] : lotIds)
        queue(offset);
    while (!pending.empty()) {
        const int offset = pending.front();
        pending.pop_front();
        const std::size_t at = std::size_t(offset) * step;
        PsdList list;
        list.offset = offset;
        // The first test also keeps psdSize - at from wrapping around. An offset skipped here
        // stays out of the index below, which is how links to it are found to be broken.
        if (at >= psdSize || !ReadList(psd + at, psdSize - at, list))
            continue;
        // The links must be followed before the list is moved into the result.
        for (PsdLink* link : LinksOf(list))
            if (link->kind == PsdLinkKind::kList)
                queue(link->offset);
        control.lists.push_back(std::move(list));
    }
    // Links store positions in this vector, so its order must be final before the index is built,
    // and nothing may reorder it afterwards.
    std::sort(control.lists.begin(), control.lists.end(),
              [](const PsdList& a, const PsdList& b) { return a.offset < b.offset; });

    std::map<int, int> indexOf;
    for (std::size_t i = 0; i < control.lists.size(); ++i)
        indexOf[control.lists[i].offset] = int(i);
    for (PsdList& list : control.lists)
        for (PsdLink* link : LinksOf(list)) {
            if (link->kind != PsdLinkKind::kList)
                continue;
            const auto found = indexOf.find(link->offset);
            // A broken link keeps its offset; only its kind changes.
            if (found == indexOf.end())
                link->kind = PsdLinkKind::kBroken;
            else
                link->list = found->second;
        }
    for (const auto& [id, offset] : lotIds) {
        const auto found = indexOf.find(offset);
        if (found == indexOf.end())
            continue;
        PsdList& list = control.lists[std::size_t(found->second)];
        // Where several ids in LOT name the same end list, the lowest wins: lotIds runs upward by
        // id, and the list no longer has id 0 after the first. Lists of other kinds keep the id
        // from their own bytes, even if LOT disagrees.
        if (list.kind == PsdListKind::kEndList && list.id == 0)
            list.id = id;
    }
    return control;
}

} // namespace sevrin::disc
