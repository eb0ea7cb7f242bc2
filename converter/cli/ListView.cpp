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
            .Add("notes", JsonArray(source.notes, JsonEscaped))
            .Done();
    };
    return JsonObject().Add("sources", JsonArray(sources, source)).Done() + "\n";
}

} // namespace ravelin::cli
