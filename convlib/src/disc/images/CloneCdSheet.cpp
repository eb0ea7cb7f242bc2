// CloneCD control files: an INI text whose [Entry N] sections copy the
// disc's table of contents (Point 1 to 99 a track, 0xA2 the lead-out, PLBA
// the address, Control bit 2 a data track) over an image file of 2352-byte
// sectors from address 0. [TRACK N] MODE= says a data track's mode.
#include <map>

#include "images/SheetText.h"
#include "images/Sheets.h"
#include "sevrin/Escape.h"

namespace sevrin::disc::images {

namespace {

constexpr int kMaxEntries = 1000;
constexpr int kLeadOut = 0xA2;
constexpr int kFirstTrackPoint = 0xA0;
constexpr int kDataControl = 0x04;
constexpr int kXaDiscType = 0x20;

struct Entry {
    std::map<std::string, std::int64_t> keys; // upper case
};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool ParseValue(std::string_view text, std::int64_t& value) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (text.size() > 10)
            return false;
        value = 0;
        for (char c : text.substr(2)) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
    } else if (!ParseCount(text, value) || value > (std::int64_t(1) << 40)) {
        return false;
    }
    if (negative)
        value = -value;
    return true;
}

bool ReadCcd(std::string_view text, const std::string& img, CFileLookup& files, ImageTable& table,
             Failure& error) {
    table = {};
    std::map<int, Entry> entries;
    std::map<int, std::int64_t> trackModes;
    enum class Section { kNone, kEntry, kTrack, kOther } section = Section::kNone;
    int current = 0;
    bool sawSection = false;
    const auto lines = SheetLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return error.Fail(DiscError::kMalformedSheet,
                                  where + "a section name is left open");
            const std::string name = Upper(line.substr(1, line.size() - 2));
            sawSection = true;
            std::int64_t number = 0;
            if (name.rfind("ENTRY ", 0) == 0) {
                if (!ParseCount(std::string_view(name).substr(6), number) || number >= kMaxEntries)
                    return error.Fail(DiscError::kMalformedSheet, where + "[" +
                                                                      EscapeForDisplay(name) +
                                                                      "] is no entry number");
                section = Section::kEntry;
                current = int(number);
                if (entries.count(current))
                    return error.Fail(DiscError::kMalformedSheet, where + "[Entry " +
                                                                      std::to_string(current) +
                                                                      "] comes twice");
                entries[current];
            } else if (name.rfind("TRACK ", 0) == 0) {
                if (!ParseCount(std::string_view(name).substr(6), number) || number < 1 ||
                    number > kMaxTrackNumber)
                    return error.Fail(DiscError::kMalformedSheet, where + "[" +
                                                                      EscapeForDisplay(name) +
                                                                      "] is no track number");
                section = Section::kTrack;
                current = int(number);
            } else {
                section = Section::kOther; // [CloneCD], [Disc], [Session N], [CDText]
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || !sawSection)
            return error.Fail(DiscError::kMalformedSheet,
                              where + "\"" + EscapeForDisplay(line) +
                                  "\" is no key=value line of a section");
        std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (section == Section::kOther)
            continue;
        const std::string name = Upper(key);
        if (section == Section::kTrack && name != "MODE")
            continue; // INDEX 0=, INDEX 1=, ...
        std::int64_t number = 0;
        if (!ParseValue(value, number))
            return error.Fail(DiscError::kMalformedSheet, where + EscapeForDisplay(key) + "=" +
                                                              EscapeForDisplay(value) +
                                                              " is no number");
        if (section == Section::kEntry)
            entries[current].keys[name] = number;
        else
            trackModes[current] = number;
    }

    const int file = AddFile(table, files, img, error);
    if (file < 0)
        return false;
    const std::int64_t imgSectors = table.files[std::size_t(file)].size / kSectorSize;
    std::map<int, std::int64_t> starts; // track -> address
    std::map<int, int> controls;
    std::int64_t leadOut = -1;
    int discType = -1;
    for (const auto& [index, entryOf] : entries) {
        const Entry& entry = entryOf;
        const auto get = [&](const char* key, std::int64_t fallback) {
            auto it = entry.keys.find(key);
            return it == entry.keys.end() ? fallback : it->second;
        };
        const std::int64_t point = get("POINT", -1);
        const std::int64_t adr = get("ADR", 1);
        if (adr != 1)
            continue; // other Q modes carry no track start
        if (point == kFirstTrackPoint)
            discType = int(get("PSEC", -1));
        if (point == kLeadOut || (point >= 1 && point <= kMaxTrackNumber)) {
            const std::int64_t plba = get("PLBA", -1);
            if (plba < 0 || plba > kMaxDiscSectors)
                return error.Fail(DiscError::kMalformedSheet,
                                  "[Entry " + std::to_string(index) + "] has no PLBA on the disc");
            if (point == kLeadOut) {
                if (leadOut < 0)
                    leadOut = plba;
            } else {
                if (starts.count(int(point)))
                    return error.Fail(DiscError::kMalformedSheet,
                                      "track " + std::to_string(point) + " has two entries");
                starts[int(point)] = plba;
                controls[int(point)] = int(get("CONTROL", 0));
            }
        }
    }
    if (starts.empty())
        return error.Fail(DiscError::kMalformedSheet, "has no [Entry] of a track (Point 1 to 99)");
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const int number = it->first;
        ImageTrack track;
        track.number = number;
        track.lsn = it->second;
        const auto next = std::next(it);
        const std::int64_t end = next != starts.end() ? next->second
                                 : leadOut >= 0       ? leadOut
                                                      : imgSectors;
        if (end < track.lsn)
            return error.Fail(DiscError::kMalformedSheet,
                              TrackText(number) + " begins at " + std::to_string(track.lsn) +
                                  ", after where it ends: its address goes back");
        const bool data = (controls[number] & kDataControl) != 0;
        if (auto mode = trackModes.find(number); mode != trackModes.end())
            track.mode = mode->second == 0   ? TrackMode::kAudio
                         : mode->second == 1 ? TrackMode::kMode1
                                             : TrackMode::kMode2;
        else
            track.mode = !data                     ? TrackMode::kAudio
                         : discType == kXaDiscType ? TrackMode::kMode2
                                                   : TrackMode::kMode1;
        track.pieces.push_back({file, track.lsn * kSectorSize, end - track.lsn});
        table.tracks.push_back(track);
    }
    return CheckTable(table, error);
}

} // namespace

Result<void> ParseCcd(std::string_view text, const std::string& img, CFileLookup& files,
                      ImageTable& table) {
    Failure failure;
    const bool parsed = ReadCcd(text, img, files, table, failure);
    return ResultOf(parsed, std::move(failure));
}

} // namespace sevrin::disc::images
