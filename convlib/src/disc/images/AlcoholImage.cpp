// Alcohol descriptors (.mds): a little-endian binary table, the
// "MEDIA DESCRIPTOR" header, session blocks and 80-byte track blocks
// (mode, subchannel, the track's start sector and its byte offset in the
// .mdf, an extra block with its length), over the .mdf of raw sectors.
#include <map>

#include "images/BinaryFields.h"
#include "images/SheetText.h"
#include "images/Sheets.h"

namespace sevrin::disc::images {

namespace {

constexpr std::string_view kSignature = "MEDIA DESCRIPTOR";
constexpr std::uint64_t kHeaderSize = 88;
constexpr std::uint64_t kSessionSize = 24;
constexpr std::uint64_t kTrackBlockSize = 80;
constexpr int kMaxSessions = 99;
constexpr std::uint8_t kAudioMode = 0x9, kMode1 = 0xA;

struct MdsTrack {
    TrackMode mode;
    int sectorSize;
    std::int64_t lsn;
    std::int64_t offset;
    std::int64_t length; // sectors, 0 when the extra block says none
    std::string file;    // as the table names it
};

// The file name of a track: "*.mdf" stands for the descriptor's own name.
bool FileName(CFieldReader& fields, std::uint64_t block, const std::string& mdf,
              std::string& name) {
    const std::uint64_t at = fields.Le32(block);
    const bool wide = fields.U8(block + 4) != 0;
    name.clear();
    for (std::uint64_t i = at; fields.Has(i, wide ? 2 : 1) && name.size() < 4096;
         i += wide ? 2 : 1) {
        const std::uint32_t c = wide ? fields.Le16(i) : fields.U8(i);
        if (c == 0)
            break;
        // Names beyond ASCII are kept as their low byte: the lookup then
        // fails and names the file escaped.
        name += char(c & 0xFF);
    }
    if (name.empty() || fields.Overrun())
        return false;
    if (name.rfind("*.", 0) == 0) {
        const auto dot = mdf.find_last_of('.');
        name = (dot == std::string::npos ? mdf : mdf.substr(0, dot)) + name.substr(1);
    }
    return true;
}

bool ReadMds(std::string_view bytes, const std::string& mdf, CFileLookup& files, ImageTable& table,
             Failure& error) {
    table = {};
    CFieldReader fields(bytes);
    const auto fail = [&](const std::string& what) {
        return error.Fail(DiscError::kMalformedSheet, what);
    };
    if (fields.Bytes(0, kSignature.size()) != kSignature || !fields.Has(0, kHeaderSize))
        return fail("does not begin with MEDIA DESCRIPTOR");
    const int sessions = fields.Le16(20);
    const std::uint64_t sessionBlocks = fields.Le32(80);
    if (sessions < 1 || sessions > kMaxSessions)
        return fail("lists " + std::to_string(sessions) + " sessions");
    std::map<int, MdsTrack> tracks;
    for (int s = 0; s < sessions; ++s) {
        const std::uint64_t session = sessionBlocks + std::uint64_t(s) * kSessionSize;
        if (!fields.Has(session, kSessionSize))
            return fail("session " + std::to_string(s + 1) + " lies past the table's end");
        const int blocks = fields.U8(session + 10);
        const std::uint64_t trackBlocks = fields.Le32(session + 20);
        for (int b = 0; b < blocks; ++b) {
            const std::uint64_t at = trackBlocks + std::uint64_t(b) * kTrackBlockSize;
            if (!fields.Has(at, kTrackBlockSize))
                return fail("a track block of session " + std::to_string(s + 1) +
                            " lies past the table's end");
            const int point = fields.U8(at + 4);
            if (point < 1 || point > kMaxTrackNumber)
                continue; // lead-in entries (0xA0 to 0xA2)
            const std::uint8_t mode = fields.U8(at) & 0x0F;
            MdsTrack track;
            track.mode = mode == kAudioMode ? TrackMode::kAudio
                         : mode == kMode1   ? TrackMode::kMode1
                                            : TrackMode::kMode2;
            track.sectorSize = fields.Le16(at + 16);
            if (track.sectorSize != kSectorSize && track.sectorSize != kSubchannelSectorSize)
                return fail(TrackText(point) + " has sectors of " +
                            std::to_string(track.sectorSize) + " bytes (2352 or 2448 are read)");
            track.lsn = std::int32_t(fields.Le32(at + 36));
            const std::uint64_t offset = fields.Le64(at + 40);
            if (offset > (std::uint64_t(1) << 50))
                return fail(TrackText(point) + " lies beyond any file's end");
            track.offset = std::int64_t(offset);
            track.length = 0;
            if (const std::uint64_t extra = fields.Le32(at + 12); extra != 0) {
                if (!fields.Has(extra, 8))
                    return fail(TrackText(point) + "'s extra block lies past the table's end");
                track.length = fields.Le32(extra + 4);
            }
            if (fields.Le32(at + 48) < 1 ||
                !FileName(fields, fields.Le32(at + 52), mdf, track.file))
                return fail(TrackText(point) + " names no data file");
            if (tracks.count(point))
                return fail(TrackText(point) + " has two track blocks");
            tracks[point] = track;
        }
    }
    if (tracks.empty())
        return fail("has no track block");
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        const MdsTrack& mds = it->second;
        const int file = AddFile(table, files, mds.file, error);
        if (file < 0)
            return false;
        ImageTrack track;
        track.number = it->first;
        track.mode = mds.mode;
        track.sectorSize = mds.sectorSize;
        track.lsn = mds.lsn;
        std::int64_t sectors = mds.length;
        const auto next = std::next(it);
        // Tracks that follow each other in one file run to the next's start,
        // its pregap included.
        if (next != tracks.end() && next->second.file == mds.file &&
            next->second.sectorSize == mds.sectorSize && next->second.lsn > mds.lsn &&
            next->second.offset == mds.offset + (next->second.lsn - mds.lsn) * mds.sectorSize)
            sectors = next->second.lsn - mds.lsn;
        if (sectors <= 0 && next == tracks.end()) {
            const std::int64_t size = table.files[std::size_t(file)].size;
            sectors = size > mds.offset ? (size - mds.offset) / mds.sectorSize : 0;
        }
        track.pieces.push_back({file, mds.offset, sectors});
        table.tracks.push_back(track);
    }
    return CheckTable(table, error);
}

} // namespace

Result<void> ParseMds(std::string_view bytes, const std::string& mdf, CFileLookup& files,
                      ImageTable& table) {
    Failure failure;
    const bool parsed = ReadMds(bytes, mdf, files, table, failure);
    return ResultOf(parsed, std::move(failure));
}

} // namespace sevrin::disc::images
