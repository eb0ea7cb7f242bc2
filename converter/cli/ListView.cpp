#include "cli/ListView.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "resources/Strings.h"
#include "sevrin/Escape.h"

namespace ravelin::cli {

namespace {

constexpr const char* kGap = "  ";
constexpr const char* kNone = "-";
constexpr int kHundredthsPerSecond = 100;
constexpr int kSecondsPerMinute = 60;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t Width(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Columns two spaces apart, those marked right-aligned to the right.
std::string Table(const std::vector<std::vector<std::string>>& rows,
                  const std::vector<bool>& rightAligned) {
    std::vector<std::size_t> widths(rightAligned.size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            const std::string padding(widths[c] - Width(row[c]), ' ');
            if (c > 0)
                line += kGap;
            line += rightAligned[c] ? padding + row[c] : row[c] + padding;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        table += line + "\n";
    }
    return table;
}

std::vector<std::string> Words(int id, int language, std::size_t count) {
    std::vector<std::string> words = Lines(LoadString(id, language));
    words.resize(count);
    return words;
}

std::string TrackKindText(const std::string& kind, int language) {
    const std::vector<std::string> kinds = Words(kIdsTrackKinds, language, 3);
    if (kind == "video-cd")
        return kinds[0];
    if (kind == "super-video-cd")
        return kinds[1];
    return kinds[2];
}

std::string ItemKindText(const std::string& kind, int language) {
    static const char* const kKinds[] = {"audio-only", "still", "high-resolution-still", "motion",
                                         "unknown"};
    const std::vector<std::string> words = Words(kIdsSegmentKinds, language, std::size(kKinds));
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (kind == kKinds[i])
            return words[i];
    return words.back();
}

std::string Number(int value) {
    return value > 0 ? std::to_string(value) : std::string(kNone);
}

// JSON writing: strings are escaped for display first, so that a
// document holds what a table would show. A note comes escaped already.
std::string JsonEscaped(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string JsonString(const std::string& raw) {
    return JsonEscaped(sevrin::EscapeForDisplay(raw));
}

std::string JsonNumber(std::int64_t value) {
    return std::to_string(value);
}

std::string JsonSeconds(const std::optional<double>& seconds) {
    if (!seconds || !std::isfinite(*seconds))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *seconds);
    return text;
}

std::string JsonPositive(int value) {
    return value > 0 ? std::to_string(value) : "null";
}

class JsonObject {
public:
    JsonObject& Add(const char* key, const std::string& value) {
        text_ += (text_.empty() ? "{" : ", ") + std::string("\"") + key + "\": " + value;
        return *this;
    }
    std::string Done() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

template <typename T, typename F> std::string JsonArray(const std::vector<T>& values, F write) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? ", " : "") + write(values[i]);
    return out + "]";
}

using sevrin::disc::kWaitForever;
using sevrin::disc::PlaybackControl;
using sevrin::disc::PlayItem;
using sevrin::disc::PlayItemKind;
using sevrin::disc::PsdLink;
using sevrin::disc::PsdLinkKind;
using sevrin::disc::PsdList;
using sevrin::disc::PsdListKind;

constexpr double kPlayTimeUnitsPerSecond = 15;

// The name --list gives a track or an item of the disc, raw; by its
// number where the listing has none.
template <typename T>
std::string NameOf(const std::vector<T>& listed, int T::*number, int wanted, const char* format) {
    for (const T& one : listed)
        if (one.*number == wanted)
            return one.name;
    char name[16];
    std::snprintf(name, sizeof name, format, wanted);
    return name;
}

std::string TrackNameOf(const ListedSource& source, int discTrack) {
    return NameOf(source.tracks, &ListedTrack::discTrack, discTrack, "TRACK%02d");
}

std::string ItemNameOf(const ListedSource& source, int number) {
    return NameOf(source.items, &ListedItem::number, number, "ITEM%04d");
}

std::optional<double> PlayTimeSeconds(const PsdList& list) {
    if (list.playTime == 0)
        return std::nullopt;
    return list.playTime / kPlayTimeUnitsPerSecond;
}

// The lines of kIdsListPlayback.
enum PlaybackWord {
    kWordTitle,
    kWordList,
    kWordLink,
    kWordNotAStart,
    kWordPlay,
    kWordSelection,
    kWordEnd,
    kWordCommands,
    kWordTimes,
    kWordForever,
    kWordJumpAtEnd,
    kWordAtMost,
    kWordThenWait,
    kWordPause,
    kWordPrevious,
    kWordNext,
    kWordReturn,
    kWordDefault,
    kWordAfter,
    kWordSeconds,
    kWordNothing,
    kWordEntryOf,
    kWordMultiDefault,
    kWordMultiDefaultNoNumbers,
    kWordBroken,
    kWordNextDisc,
    kWordStop,
    kWordReserved,
    kWordLabel,
    kWordSameLists,
    kWordEntry,
    kWordCount,
};

// The playback control in the language's words, a few lines a list.
class PlaybackText {
public:
    PlaybackText(const ListedSource& source, int language)
        : source_(source), words_(Words(kIdsListPlayback, language, kWordCount)) {}

    std::string Section(const PlaybackControl& control) const {
        return Say(kWordTitle, control.psdFile) + "\n" + Lists(control);
    }
    // The extended lists in full, or a line when they say the same.
    std::string Extended(const PlaybackControl& control, const PlaybackControl& plain) const {
        if (Lists(control) == Lists(plain))
            return Say(kWordSameLists, control.psdFile) + "\n";
        return Section(control);
    }

private:
    std::string Say(PlaybackWord word, const std::string& arg = "",
                    const std::string& arg2 = "") const {
        return FormatString(words_[word], {arg, arg2});
    }

    std::string Lists(const PlaybackControl& control) const {
        std::string text;
        for (const PsdList& list : control.lists)
            text += ListLines(control, list);
        return text;
    }

    std::string Item(const PlayItem& item) const {
        switch (item.kind) {
        case PlayItemKind::kTrack:
            return sevrin::EscapeForDisplay(TrackNameOf(source_, item.number));
        case PlayItemKind::kEntry:
            if (item.track > 0)
                return Say(kWordEntryOf, std::to_string(item.index),
                           sevrin::EscapeForDisplay(TrackNameOf(source_, item.track)));
            return Say(kWordEntry, std::to_string(item.number));
        case PlayItemKind::kSegment:
            return sevrin::EscapeForDisplay(ItemNameOf(source_, item.number));
        case PlayItemKind::kReserved:
            return Say(kWordReserved, std::to_string(item.number));
        case PlayItemKind::kNothing:
            break;
        }
        return Say(kWordNothing);
    }

    std::string ListName(const PsdList& list, PlaybackWord word) const {
        return Say(word, list.id > 0 ? std::to_string(list.id) : "@" + std::to_string(list.offset));
    }

    std::string Link(const PlaybackControl& control, const PsdLink& link) const {
        switch (link.kind) {
        case PsdLinkKind::kList:
            return ListName(control.lists[std::size_t(link.list)], kWordLink);
        case PsdLinkKind::kMultiDefault:
            return Say(kWordMultiDefault);
        case PsdLinkKind::kMultiDefaultNoNumbers:
            return Say(kWordMultiDefaultNoNumbers);
        case PsdLinkKind::kBroken:
            return Say(kWordBroken, std::to_string(link.offset));
        case PsdLinkKind::kNone:
            break;
        }
        return Say(kWordNothing);
    }

    std::string Seconds(int seconds) const {
        return seconds == kWaitForever ? Say(kWordForever)
                                       : Say(kWordSeconds, std::to_string(seconds));
    }

    // "  previous: list 3, next: list 2 ..." of the buttons that lead somewhere.
    std::string Buttons(const PlaybackControl& control, const PsdList& list) const {
        const std::pair<PlaybackWord, const PsdLink*> buttons[] = {
            {kWordPrevious, &list.previous},
            {kWordNext, &list.next},
            {kWordReturn, &list.back},
            {kWordDefault, &list.defaultLink}};
        std::string line;
        for (const auto& [word, link] : buttons)
            if (link->kind != PsdLinkKind::kNone)
                line +=
                    (line.empty() ? "  " : ", ") + Say(kWordLabel, Say(word), Link(control, *link));
        return line.empty() ? line : line + "\n";
    }

    // "List 2: play AVSEQ01; then wait 70 s" and the lines of its links.
    std::string ListLines(const PlaybackControl& control, const PsdList& list) const {
        std::string what, links;
        switch (list.kind) {
        case PsdListKind::kPlayList: {
            std::string items;
            for (const PlayItem& item : list.items)
                items += (items.empty() ? "" : ", ") + Item(item);
            what = Say(kWordPlay, items);
            if (const auto play = PlayTimeSeconds(list)) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%.2f", *play);
                what += "; " + Say(kWordAtMost, Say(kWordSeconds, seconds));
            }
            if (list.wait != 0)
                what += "; " + Say(kWordThenWait, Seconds(list.wait));
            if (list.autoWait != 0)
                what += "; " + Say(kWordPause, Seconds(list.autoWait));
            links = Buttons(control, list);
            break;
        }
        case PsdListKind::kSelectionList:
        case PsdListKind::kExtendedSelectionList: {
            what = Say(kWordSelection, Item(list.item));
            if (list.loops != 1)
                what += ", " + (list.loops == 0 ? Say(kWordForever)
                                                : Say(kWordTimes, std::to_string(list.loops)));
            if (list.jumpAtEnd)
                what += "; " + Say(kWordJumpAtEnd);
            std::string choices;
            for (std::size_t i = 0; i < list.choices.size(); ++i)
                choices +=
                    (i ? ", " : "  ") + Say(kWordLabel, std::to_string(list.firstChoice + int(i)),
                                            Link(control, list.choices[i]));
            links = (choices.empty() ? "" : choices + "\n") + Buttons(control, list);
            if (list.timeoutLink.kind != PsdLinkKind::kNone)
                links += "  " +
                         Say(kWordLabel, Say(kWordAfter, Seconds(list.timeout)),
                             Link(control, list.timeoutLink)) +
                         "\n";
            break;
        }
        case PsdListKind::kEndList:
            what = Say(kWordEnd);
            if (list.nextDisc > 0)
                what += "; " + Say(kWordNextDisc, std::to_string(list.nextDisc),
                                   Item(list.changeDiscItem));
            break;
        case PsdListKind::kCommandList:
            what = Say(kWordCommands, std::to_string(list.commands));
            break;
        }
        const std::string name =
            ListName(list, kWordList) + (list.rejected ? Say(kWordNotAStart) : "");
        return Say(kWordLabel, name, what) + "\n" + links;
    }

    const ListedSource& source_;
    std::vector<std::string> words_;
};

std::string JsonWait(int seconds) {
    return seconds == kWaitForever ? JsonEscaped("forever") : JsonNumber(seconds);
}

// The playback control as JSON: each list by its offset, links by the id
// and offset of the list they lead to.
class PlaybackJson {
public:
    explicit PlaybackJson(const ListedSource& source) : source_(source) {}

    std::string Control(const std::optional<PlaybackControl>& control,
                        const std::optional<PlaybackControl>& extended) const {
        if (!control)
            return "null";
        return JsonObject()
            .Add("file", JsonString(control->psdFile))
            .Add("lists", Lists(*control))
            .Add("extended", extended ? JsonObject()
                                            .Add("file", JsonString(extended->psdFile))
                                            .Add("lists", Lists(*extended))
                                            .Done()
                                      : "null")
            .Done();
    }

private:
    std::string Lists(const PlaybackControl& control) const {
        return JsonArray(control.lists, [&](const PsdList& list) { return List(control, list); });
    }

    std::string Item(const PlayItem& item) const {
        JsonObject object;
        switch (item.kind) {
        case PlayItemKind::kNothing:
            return "null";
        case PlayItemKind::kTrack:
            return object.Add("kind", JsonEscaped("track"))
                .Add("number", JsonNumber(item.number))
                .Add("name", JsonString(TrackNameOf(source_, item.number)))
                .Done();
        case PlayItemKind::kEntry:
            return object.Add("kind", JsonEscaped("entry"))
                .Add("number", JsonNumber(item.number))
                .Add("track", JsonPositive(item.track))
                .Add("name", item.track > 0 ? JsonString(TrackNameOf(source_, item.track)) : "null")
                .Add("index", JsonPositive(item.index))
                .Done();
        case PlayItemKind::kSegment:
            return object.Add("kind", JsonEscaped("segment"))
                .Add("number", JsonNumber(item.number))
                .Add("name", JsonString(ItemNameOf(source_, item.number)))
                .Done();
        case PlayItemKind::kReserved:
            break;
        }
        return object.Add("kind", JsonEscaped("reserved"))
            .Add("number", JsonNumber(item.number))
            .Done();
    }

    static std::string Link(const PlaybackControl& control, const PsdLink& link) {
        switch (link.kind) {
        case PsdLinkKind::kNone:
            return "null";
        case PsdLinkKind::kList:
            return JsonObject()
                .Add("kind", JsonEscaped("list"))
                .Add("list", JsonPositive(control.lists[std::size_t(link.list)].id))
                .Add("offset", JsonNumber(link.offset))
                .Done();
        case PsdLinkKind::kMultiDefault:
            return JsonObject().Add("kind", JsonEscaped("entry-choice")).Done();
        case PsdLinkKind::kMultiDefaultNoNumbers:
            return JsonObject().Add("kind", JsonEscaped("entry-choice-no-numbers")).Done();
        case PsdLinkKind::kBroken:
            break;
        }
        return JsonObject()
            .Add("kind", JsonEscaped("broken"))
            .Add("offset", JsonNumber(link.offset))
            .Done();
    }

    static std::string Area(const sevrin::disc::PsdArea& area) {
        if (area.None())
            return "null";
        return JsonArray(std::vector<int>{area.x1, area.y1, area.x2, area.y2},
                         [](int v) { return JsonNumber(v); });
    }

    static std::string Areas(const PsdList& list) {
        if (!list.hasAreas)
            return "null";
        return JsonObject()
            .Add("previous", Area(list.previousArea))
            .Add("next", Area(list.nextArea))
            .Add("return", Area(list.backArea))
            .Add("default", Area(list.defaultArea))
            .Add("choices", JsonArray(list.choiceAreas, Area))
            .Done();
    }

    std::string List(const PlaybackControl& control, const PsdList& list) const {
        static const char* const kKinds[] = {"play", "selection", "extended-selection", "end",
                                             "command"};
        JsonObject object;
        object.Add("kind", JsonEscaped(kKinds[int(list.kind)]))
            .Add("list", JsonPositive(list.id))
            .Add("offset", JsonNumber(list.offset))
            .Add("rejected", list.rejected ? "true" : "false");
        auto buttons = [&] {
            object.Add("previous", Link(control, list.previous))
                .Add("next", Link(control, list.next))
                .Add("return", Link(control, list.back));
        };
        switch (list.kind) {
        case PsdListKind::kPlayList:
            buttons();
            object
                .Add("items",
                     JsonArray(list.items, [&](const PlayItem& item) { return Item(item); }))
                .Add("playSeconds", JsonSeconds(PlayTimeSeconds(list)))
                .Add("wait", JsonWait(list.wait))
                .Add("autoWait", JsonWait(list.autoWait));
            break;
        case PsdListKind::kSelectionList:
        case PsdListKind::kExtendedSelectionList: {
            buttons();
            std::vector<std::string> choices;
            for (std::size_t i = 0; i < list.choices.size(); ++i)
                choices.push_back(JsonObject()
                                      .Add("number", JsonNumber(list.firstChoice + int(i)))
                                      .Add("to", Link(control, list.choices[i]))
                                      .Done());
            object.Add("default", Link(control, list.defaultLink))
                .Add("item", Item(list.item))
                .Add("loops", list.loops == 0 ? JsonEscaped("forever") : JsonNumber(list.loops))
                .Add("jumpAtEnd", list.jumpAtEnd ? "true" : "false")
                .Add("choices", JsonArray(choices, [](const std::string& c) { return c; }))
                .Add("timeout", JsonObject()
                                    .Add("seconds", JsonWait(list.timeout))
                                    .Add("to", Link(control, list.timeoutLink))
                                    .Done())
                .Add("areas", Areas(list));
            break;
        }
        case PsdListKind::kEndList:
            object.Add("nextDisc", JsonPositive(list.nextDisc))
                .Add("changeDiscItem", Item(list.changeDiscItem));
            break;
        case PsdListKind::kCommandList:
            object.Add("commands", JsonNumber(list.commands));
            break;
        }
        return object.Done();
    }

    const ListedSource& source_;
};

} // namespace

std::string FormatSeconds(const std::optional<double>& seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return kNone;
    const auto hundredths = std::int64_t(*seconds * kHundredthsPerSecond);
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d.%02d",
                  hundredths / (kHundredthsPerSecond * kSecondsPerMinute),
                  int(hundredths / kHundredthsPerSecond % kSecondsPerMinute),
                  int(hundredths % kHundredthsPerSecond));
    return text;
}

std::string ListText(const ListedSource& source, int language) {
    std::string text;
    if (source.disc) {
        const ListedDisc& disc = *source.disc;
        text += FormatString(LoadString(kIdsListDisc, language),
                             {sevrin::EscapeForDisplay(disc.kind),
                              sevrin::EscapeForDisplay(disc.albumId), Number(disc.volume),
                              Number(disc.volumes), sevrin::EscapeForDisplay(disc.norm)}) +
                "\n";
    }
    std::vector<std::vector<std::string>> rows = {Words(kIdsListHeadings, language, 6)};
    for (const ListedTrack& track : source.tracks)
        rows.push_back({Number(track.sequence), sevrin::EscapeForDisplay(track.name),
                        Number(track.discTrack), TrackKindText(track.kind, language),
                        std::to_string(track.sectors), FormatSeconds(track.playSeconds)});
    text += Table(rows, {true, false, true, false, true, true});

    if (!source.items.empty()) {
        text += "\n" + LoadString(kIdsListItemsTitle, language) + "\n";
        std::vector<std::vector<std::string>> items = {Words(kIdsListItemHeadings, language, 5)};
        for (const ListedItem& item : source.items)
            items.push_back({Number(item.number), sevrin::EscapeForDisplay(item.name),
                             ItemKindText(item.kind, language), std::to_string(item.sectors),
                             FormatSeconds(item.playSeconds)});
        text += Table(items, {true, false, false, true, true});
    }

    std::vector<std::vector<std::string>> entries = {Words(kIdsListEntryHeadings, language, 4)};
    for (const ListedTrack& track : source.tracks)
        for (const ListedEntryPoint& entry : track.entryPoints)
            entries.push_back({sevrin::EscapeForDisplay(track.name), Number(entry.number),
                               std::to_string(entry.sectorInTrack), FormatSeconds(entry.seconds)});
    if (entries.size() > 1) {
        text += "\n" + LoadString(kIdsListEntriesTitle, language) + "\n";
        text += Table(entries, {false, true, true, true});
    }
    if (source.playback) {
        const PlaybackText playback(source, language);
        text += "\n" + playback.Section(*source.playback);
        if (source.extendedPlayback)
            text += playback.Extended(*source.extendedPlayback, *source.playback);
    }
    return text;
}

std::string ListJson(const std::vector<ListedSource>& sources) {
    auto entryPoint = [](const ListedEntryPoint& entry) {
        return JsonObject()
            .Add("number", JsonNumber(entry.number))
            .Add("sector", JsonNumber(entry.sectorInTrack))
            .Add("seconds", JsonSeconds(entry.seconds))
            .Done();
    };
    auto track = [&](const ListedTrack& track) {
        return JsonObject()
            .Add("number", JsonPositive(track.sequence))
            .Add("name", JsonString(track.name))
            .Add("discTrack", JsonPositive(track.discTrack))
            .Add("kind", JsonString(track.kind))
            .Add("firstSector", JsonNumber(track.firstSector))
            .Add("sectors", JsonNumber(track.sectors))
            .Add("playSeconds", JsonSeconds(track.playSeconds))
            .Add("entryPoints", JsonArray(track.entryPoints, entryPoint))
            .Done();
    };
    auto item = [](const ListedItem& item) {
        return JsonObject()
            .Add("number", JsonNumber(item.number))
            .Add("name", JsonString(item.name))
            .Add("kind", JsonString(item.kind))
            .Add("sectors", JsonNumber(item.sectors))
            .Add("playSeconds", JsonSeconds(item.playSeconds))
            .Done();
    };
    auto source = [&](const ListedSource& source) {
        std::string disc = "null";
        if (source.disc)
            disc = JsonObject()
                       .Add("kind", JsonString(source.disc->kind))
                       .Add("albumId", JsonString(source.disc->albumId))
                       .Add("volume", JsonPositive(source.disc->volume))
                       .Add("volumes", JsonPositive(source.disc->volumes))
                       .Add("norm", JsonString(source.disc->norm))
                       .Add("volumeId", JsonString(source.disc->volumeId))
                       .Done();
        return JsonObject()
            .Add("path", JsonString(source.path))
            .Add("kind", JsonString(source.sourceKind))
            .Add("disc", disc)
            .Add("tracks", JsonArray(source.tracks, track))
            .Add("segmentItems", JsonArray(source.items, item))
            .Add("playback", PlaybackJson(source).Control(source.playback, source.extendedPlayback))
            .Add("notes", JsonArray(source.notes, JsonEscaped))
            .Done();
    };
    return JsonObject().Add("sources", JsonArray(sources, source)).Done() + "\n";
}

} // namespace ravelin::cli
