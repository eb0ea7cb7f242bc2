#include "sevrin/SourceReport.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

#include "DiscSector.h"

namespace sevrin::sources {

namespace {

constexpr int kColumns = 5;
constexpr const char* kGap = "  ";
constexpr const char* kNoNumber = "-";

// Characters, not bytes: a UTF-8 sequence counts once.
std::size_t Width(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padding(const std::string& text, std::size_t width) {
    const std::size_t used = Width(text);
    return std::string(used < width ? width - used : 0, ' ');
}

const std::string& KindText(disc::TrackKind kind, const TableTexts& texts) {
    switch (kind) {
    case disc::TrackKind::kVideoCd:
        return texts.videoCd;
    case disc::TrackKind::kSuperVideoCd:
        return texts.superVideoCd;
    case disc::TrackKind::kNone:
        break;
    }
    return texts.none;
}

using Row = std::array<std::string, kColumns>;
// Number, sectors and duration line up to the right.
constexpr std::array<bool, kColumns> kRightAligned = {true, false, false, true, true};

} // namespace

std::string FormatDuration(std::int64_t sectors) {
    const std::int64_t hundredths =
        std::max<std::int64_t>(0, sectors) * 100 / disc::kSectorsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d.%02d", hundredths / 6000,
                  int(hundredths / 100 % 60), int(hundredths % 100));
    return text;
}

std::string FormatTrackTable(const SourceListing& listing, const TableTexts& texts) {
    std::vector<Row> rows;
    rows.push_back({texts.number, texts.name, texts.kind, texts.sectors, texts.duration});
    if (listing.kind == SourceKind::kDatFile) {
        for (const ConversionEntry& entry : listing.entries)
            rows.push_back({kNoNumber, entry.name, KindText(entry.kind, texts),
                            std::to_string(entry.sectors), FormatDuration(entry.sectors)});
    } else {
        for (const disc::DiscTrack& track : listing.tracks) {
            // The entry's name when it had to be made unique.
            std::string name = track.name;
            for (const ConversionEntry& entry : listing.entries)
                if (entry.id.number == track.number)
                    name = entry.name;
            rows.push_back({std::to_string(track.number), name, KindText(track.kind, texts),
                            std::to_string(track.Sectors()), FormatDuration(track.Sectors())});
        }
    }
    std::array<std::size_t, kColumns> widths{};
    for (const Row& row : rows)
        for (int c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    std::string table;
    for (const Row& row : rows) {
        std::string line;
        for (int c = 0; c < kColumns; ++c) {
            if (c > 0)
                line += kGap;
            if (kRightAligned[c])
                line += Padding(row[c], widths[c]) + row[c];
            else
                line += row[c] + (c + 1 < kColumns ? Padding(row[c], widths[c]) : std::string());
        }
        // The last column may be a left-aligned one padded for nothing.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        table += line + "\n";
    }
    return table;
}

std::vector<PassedRange> PassedRanges(const std::vector<disc::PassedSector>& passed) {
    std::vector<disc::PassedSector> sorted = passed;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.track != b.track ? a.track < b.track : a.sectorInTrack < b.sectorInTrack;
    });
    std::vector<PassedRange> ranges;
    for (const disc::PassedSector& sector : sorted) {
        if (!ranges.empty()) {
            PassedRange& last = ranges.back();
            if (last.track == sector.track && last.lastInTrack + 1 == sector.sectorInTrack) {
                last.lastInTrack = sector.sectorInTrack;
                last.lastLsn = sector.lsn;
                continue;
            }
            if (last.track == sector.track && last.lastInTrack == sector.sectorInTrack)
                continue;
        }
        ranges.push_back(
            {sector.track, sector.sectorInTrack, sector.sectorInTrack, sector.lsn, sector.lsn});
    }
    return ranges;
}

} // namespace sevrin::sources
