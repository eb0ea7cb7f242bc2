// CHD headers: "MComprHD", its length and version, then per version the
// codecs, logical size, hunk size, map and metadata offsets and the SHA-1
// of the data, all big-endian. Track metadata entries are a chain of a
// tag, flags, a 24-bit length and the next entry's offset; CHT2 and CHTR
// entries are text, CHCD ones a binary table of every track.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "images/BinaryFields.h"
#include "images/ChdCodecs.h"
#include "images/ChdFile.h"
#include "images/ChdLibraries.h"

namespace sevrin::disc::images {

namespace {

constexpr char kMagic[] = "MComprHD";
constexpr std::size_t kMagicBytes = 8;
// Header accepts a file only when its stated length equals the one for its version.
constexpr std::uint32_t kV3HeaderBytes = 120;
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;
constexpr std::uint32_t kV34ParentFlag = 1;
constexpr std::uint32_t kV34Zlib = 1;
constexpr std::uint32_t kV34ZlibPlus = 2;
constexpr std::size_t kSha1Bytes = 20;
constexpr std::uint32_t kCdUnit = kSubchannelSectorSize;
// chdman writes hunks of a few dozen kilobytes; the cache holds a few.
constexpr std::uint32_t kMaxHunkBytes = 1 << 20;
constexpr std::size_t kMetaHeader = 16;
constexpr int kMaxMetaEntries = 1000;
constexpr std::uint32_t kMaxMetaBytes = 1 << 16;
constexpr std::int64_t kTrackPadding = 4;
constexpr std::size_t kV5MapHeader = 16;
constexpr std::size_t kV34MapEntry = 16;
// A CD holds some 450,000 sectors: twice that is more than any CHD of one.
constexpr std::uint64_t kMaxUnits = 1'000'000;

constexpr std::uint32_t kTagTrack2 = Tag("CHT2");
constexpr std::uint32_t kTagTrack = Tag("CHTR");
constexpr std::uint32_t kTagOldCd = Tag("CHCD");
constexpr std::uint32_t kTagGdTrack = Tag("CHGT");
constexpr std::uint32_t kTagGdOld = Tag("CHGD");

// The track types chdman names, as our tables know them.
struct ChdType {
    const char* name;
    int oldCode; // in a CHCD table
    TrackMode mode;
    int sectorSize;
};
// Both lookups need an exact match: a name or code without a row here, such as code 3 or 4, gets
// the file refused. The sector size is what Table counts per frame in the data file, though each
// frame takes a whole unit in the CHD.
constexpr ChdType kTypes[] = {
    {"MODE1", 0, TrackMode::kMode1, kUserDataSize},
    {"MODE1_RAW", 1, TrackMode::kMode1, kSectorSize},
    {"MODE2", 2, TrackMode::kMode2, kMode2SectorSize},
    {"MODE2_FORM_MIX", 5, TrackMode::kMode2, kMode2SectorSize},
    {"MODE2_RAW", 6, TrackMode::kMode2, kSectorSize},
    {"AUDIO", 7, TrackMode::kAudio, kSectorSize},
};
constexpr int kOldCdTracks = 99;
constexpr std::size_t kOldCdTrackBytes = 6 * 4;

const ChdType* TypeNamed(const std::string& name) {
    for (const ChdType& type : kTypes)
        if (name == type.name)
            return &type;
    return nullptr;
}

struct ChdTrack {
    int number = 0;
    // Points into kTypes. Both metadata readers set it before they call Add, and Table uses it
    // without a null check.
    const ChdType* type = nullptr;
    std::int64_t frames = 0;
    std::int64_t pregap = 0;
    // When true, the pregap's sectors are part of `frames`; when false, they come on top of it and
    // have no data in the CHD.
    bool pregapStored = false;
    std::int64_t postgap = 0;
};

class CChdReader {
public:
    CChdReader(CChdBytes& bytes, ChdLayout& layout, Failure& error)
        : bytes_(bytes), layout_(layout), error_(error) {}

    // The order matters: Header fills the version, codecs and sizes that Map works with, and the
    // logical size that Table holds the tracks against. The caller's table is touched only in the
    // last step.
    bool Read(const std::string& name, ImageTable& table) {
        std::uint64_t mapOffset = 0, metaOffset = 0;
        std::uint32_t hunkCount = 0;
        if (!Header(mapOffset, metaOffset, hunkCount) || !Map(mapOffset, hunkCount))
            return false;
        std::vector<ChdTrack> tracks;
        if (!Metadata(metaOffset, tracks))
            return false;
        return Table(name, tracks, table);
    }

private:
    bool Fail(DiscError code, std::string what) { return error_.Fail(code, std::move(what)); }
    bool Malformed(std::string what) { return Fail(DiscError::kMalformedSheet, std::move(what)); }

    // The count is compared with what remains after offset, not added to it, because an offset
    // near the 64-bit maximum would wrap the sum round to a small number. The range test comes
    // before resize, so a false length cannot ask for more memory than the file has bytes. A count
    // of zero gives an empty string without a read.
    bool Bytes(std::uint64_t offset, std::uint64_t count, std::string& out) {
        if (offset > bytes_.Size() || count > bytes_.Size() - offset)
            return Fail(DiscError::kImageTooShort,
                        "is cut short: its " + what_ + " runs past the file's end");
        out.resize(std::size_t(count));
        if (count > 0 &&
            !bytes_.ReadAt(offset, reinterpret_cast<std::uint8_t*>(out.data()), out.size()))
            return Fail(DiscError::kUnreadableImage, "its " + what_ + " cannot be read");
        return true;
    }

    bool Header(std::uint64_t& mapOffset, std::uint64_t& metaOffset, std::uint32_t& hunkCount) {
        std::string head;
        what_ = "header";
        // Asks for 124 bytes, the longest header, or for the whole file when it is shorter. A
        // small file thus gets as far as the magic check instead of being refused here as cut
        // short.
        if (!Bytes(0, std::min<std::uint64_t>(bytes_.Size(), kV3HeaderBytes + 4), head))
            return false;
        CFieldReader f(head);
        if (f.Bytes(0, kMagicBytes) != std::string_view(kMagic, kMagicBytes))
            return Malformed("does not begin with \"MComprHD\": not a CHD file");
        const std::uint32_t length = f.Be32(8);
        layout_.version = int(f.Be32(12));
        const std::uint32_t want = layout_.version == 3   ? kV3HeaderBytes
                                   : layout_.version == 4 ? kV4HeaderBytes
                                   : layout_.version == 5 ? kV5HeaderBytes
                                                          : 0;
        if (want == 0)
            return Malformed("is a CHD file of version " + std::to_string(layout_.version) +
                             ": only versions 3, 4 and 5 are read");
        // After this the fixed offsets below lie inside `head`, which the memcpy calls need: the
        // last field of version 5 is 20 bytes at 104, ending at 124 exactly, and that of version 4
        // is 20 bytes at 88, ending at 108.
        if (length != want || !f.Has(0, want))
            return Fail(DiscError::kImageTooShort, "is cut short or malformed: its header is not " +
                                                       std::to_string(want) + " bytes long");
        bool parent = false;
        if (layout_.version == 5) {
            for (int i = 0; i < 4; ++i)
                layout_.codecs[std::size_t(i)] = f.Be32(16 + 4 * std::uint64_t(i));
            layout_.logicalBytes = f.Be64(32);
            mapOffset = f.Be64(40);
            metaOffset = f.Be64(48);
            layout_.hunkBytes = f.Be32(56);
            layout_.unitBytes = f.Be32(60);
            std::memcpy(layout_.rawSha1.data(), f.Bytes(64, kSha1Bytes).data(), kSha1Bytes);
            const std::string_view parentSha1 = f.Bytes(104, kSha1Bytes);
            // One non-zero byte in the parent's SHA-1 marks a delta; the older versions have a
            // flag bit for it.
            parent = parentSha1.find_first_not_of('\0') != std::string_view::npos;
        } else {
            parent = (f.Be32(16) & kV34ParentFlag) != 0;
            const std::uint32_t compression = f.Be32(20);
            // Both zlib codes come to the same codec in slot 0. Compression 0 leaves the slots as
            // ReadChdFile reset them.
            if (compression == kV34Zlib || compression == kV34ZlibPlus)
                layout_.codecs[0] = kCodecZlib;
            else if (compression != 0)
                return Fail(DiscError::kUnreadableImage, "is compressed with a codec (" +
                                                             std::to_string(compression) +
                                                             ") that is not read here");
            hunkCount = f.Be32(24);
            layout_.logicalBytes = f.Be64(28);
            metaOffset = f.Be64(36);
            layout_.hunkBytes = f.Be32(layout_.version == 3 ? 76 : 44);
            // No unit size is read in these versions, so the CD unit is put in, and the unit check
            // further down then rests on the hunk size alone.
            layout_.unitBytes = kCdUnit;
            std::memcpy(layout_.rawSha1.data(),
                        f.Bytes(layout_.version == 3 ? 80 : 88, kSha1Bytes).data(), kSha1Bytes);
            mapOffset = want;
        }
        if (parent)
            return Fail(DiscError::kUnreadableImage,
                        "is a delta of a parent CHD file, which it needs for its data: not read; "
                        "\"chdman copy\" with the parent (-ip) makes a whole one");
        // The codecs are checked before the libraries are loaded, so an unknown codec is named as
        // the reason even where a library is absent.
        for (std::uint32_t codec : layout_.codecs)
            if (!IsKnownCodec(codec))
                return Fail(DiscError::kUnreadableImage,
                            "is compressed with the codec \"" + CodecName(codec) +
                                "\", which is no CD codec read here (cdlz, cdzl, cdfl, cdzs)");
        if (!ChdCodecLibraries())
            return Fail(DiscError::kUnreadableImage,
                        "cannot be read: the libraries of its codecs (zlib, liblzma, libFLAC, "
                        "libzstd) cannot be loaded");
        // Zero needs its own test: 0 % 2448 is 0, so it would pass the last one and then divide by
        // zero in the hunk count. A hunk of 19,584 bytes passes as 8 units.
        if (layout_.unitBytes != kCdUnit || layout_.hunkBytes == 0 ||
            layout_.hunkBytes % kCdUnit != 0)
            return Malformed("is not a CHD of a CD: its units are not 2448-byte sectors with "
                             "their subcode");
        if (layout_.hunkBytes > kMaxHunkBytes)
            return Malformed("has hunks of " + std::to_string(layout_.hunkBytes) +
                             " bytes, more than any CD image has (at most " +
                             std::to_string(kMaxHunkBytes) + ")");
        // This limit has to come before the count below: it keeps the rounding sum from wrapping
        // and, with hunks of at least 2448 bytes, holds a version 5 count to 1,000,000, which fits
        // 32 bits.
        if (layout_.logicalBytes > kMaxUnits * kCdUnit)
            return Malformed("says it holds " + std::to_string(layout_.logicalBytes) +
                             " bytes, more than any disc");
        // Version 5 gives no count, so it is worked out by rounding up: 50,000 bytes in hunks of
        // 19,584 give (50,000 + 19,583) / 19,584 = 3. The older versions state one, which may be
        // larger than needed but not smaller.
        if (layout_.version == 5)
            hunkCount =
                std::uint32_t((layout_.logicalBytes + layout_.hunkBytes - 1) / layout_.hunkBytes);
        else if (std::uint64_t(hunkCount) * layout_.hunkBytes < layout_.logicalBytes)
            return Malformed("has fewer hunks than its logical size needs");
        return true;
    }

    bool Map(std::uint64_t offset, std::uint32_t count) {
        std::string map, text;
        what_ = "hunk map";
        bool ok = false;
        if (layout_.version == 5 && layout_.codecs[0] == kCodecNone) {
            ok = Bytes(offset, std::uint64_t(count) * 4, map) &&
                 DecodeV5RawMap(map, count, layout_.hunkBytes, layout_.hunks, text);
        } else if (layout_.version == 5) {
            std::string head;
            if (!Bytes(offset, kV5MapHeader, head))
                return false;
            // The packed map's length stands in its own header, so 16 bytes are read first, then
            // header and body together, because DecodeV5Map needs the header's offset, CRC and
            // field widths too.
            const std::uint64_t length = CFieldReader(head).Be32(0);
            ok = Bytes(offset, kV5MapHeader + length, map) &&
                 DecodeV5Map(map, count, layout_.hunkBytes, layout_.unitBytes, layout_.hunks, text);
        } else {
            ok = Bytes(offset, std::uint64_t(count) * kV34MapEntry, map) &&
                 DecodeV34Map(map, count, layout_.hunkBytes, layout_.hunks, text);
        }
        // Bytes records its failure in error_, while the decoders only fill `text`; an empty
        // message tells the two apart. The caller's error therefore has to come in empty, or the
        // decoder's text would be dropped.
        if (!ok)
            return error_.message.empty() ? Malformed(text) : false;
        for (const ChdHunk& hunk : layout_.hunks) {
            if (hunk.kind == HunkKind::kParent)
                return Fail(DiscError::kUnreadableImage,
                            "takes hunks from a parent CHD file, which it needs for its data: "
                            "not read; \"chdman copy\" with the parent (-ip) makes a whole one");
            const bool stored =
                hunk.kind == HunkKind::kCompressed || hunk.kind == HunkKind::kStored;
            // Set against what remains after the offset, since version 3 and 4 entries carry a
            // full 64-bit offset that could wrap a sum.
            if (stored &&
                (hunk.offset > bytes_.Size() || hunk.length > bytes_.Size() - hunk.offset))
                return Fail(DiscError::kImageTooShort,
                            "is cut short: its hunks run past the file's end");
            // For this kind the offset is a hunk's index, so it is held against the number of
            // hunks and not the file's size.
            if (hunk.kind == HunkKind::kSelf && hunk.offset >= layout_.hunks.size())
                return Malformed("has a hunk that repeats one past its last");
            if (hunk.kind == HunkKind::kCompressed && layout_.version == 5 &&
                layout_.codecs[hunk.codec] == kCodecNone)
                return Malformed("has a hunk compressed by a codec its header does not name");
        }
        return true;
    }

    // Follows the chain until a next offset of 0, stepping over other tags without reading their
    // data. Tracks may come in any order and from several entries; the sort and the numbering
    // check at the end settle that.
    bool Metadata(std::uint64_t offset, std::vector<ChdTrack>& tracks) {
        what_ = "metadata";
        for (int seen = 0; offset != 0; ++seen) {
            // A next offset may point back into the chain, so this count is what ends a loop: 1000
            // entries are read and one more is refused.
            if (seen >= kMaxMetaEntries)
                return Malformed("has a metadata chain without end");
            std::string head, data;
            if (!Bytes(offset, kMetaHeader, head))
                return false;
            CFieldReader f(head);
            const std::uint32_t tag = f.Be32(0);
            // The top byte of the field holds the flags, so 0x0100005C gives a length of 0x5C, 92
            // bytes.
            const std::uint32_t length = f.Be32(4) & 0xFFFFFF;
            const std::uint64_t next = f.Be64(8);
            if (tag == kTagTrack2 || tag == kTagTrack || tag == kTagOldCd) {
                if (length > kMaxMetaBytes)
                    return Malformed("has a track metadata entry of " + std::to_string(length) +
                                     " bytes, far more than one holds");
                if (!Bytes(offset + kMetaHeader, length, data))
                    return false;
                if (!(tag == kTagOldCd ? OldTracks(data, tracks) : TextTrack(data, tracks)))
                    return false;
            } else if (tag == kTagGdTrack || tag == kTagGdOld) {
                return Malformed("is a CHD of a GD-ROM, not of a CD");
            }
            offset = next;
        }
        if (tracks.empty())
            return Malformed("holds no CD track metadata (CHT2, CHTR or CHCD): not a CHD of a "
                             "CD");
        // Add has already refused repeats and numbers below 1, so the sorted tracks must run 1, 2,
        // 3 and on. With only 1 and 3, the second place finds 3 where 2 is due.
        std::sort(tracks.begin(), tracks.end(),
                  [](const ChdTrack& a, const ChdTrack& b) { return a.number < b.number; });
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].number != int(i + 1))
                return Malformed("numbers its tracks out of order, from 1 on: track " +
                                 std::to_string(tracks[i].number) + " is not expected here");
        return true;
    }

    // "TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:300", CHT2 adding
    // "PREGAP:150 PGTYPE:VMODE2_RAW PGSUB:NONE POSTGAP:0" (V: the pregap
    // is stored).
    bool TextTrack(const std::string& data, std::vector<ChdTrack>& tracks) {
        // The text ends at its first NUL; without one, find gives npos and substr takes the whole
        // entry.
        std::string text = data.substr(0, data.find('\0'));
        std::istringstream words(text);
        ChdTrack track;
        std::string word, type, pregapType;
        bool haveNumber = false, haveFrames = false;
        while (words >> word) {
            const auto colon = word.find(':');
            if (colon == std::string::npos)
                return Malformed("has track metadata it cannot read: \"" + text + "\"");
            const std::string key = word.substr(0, colon), value = word.substr(colon + 1);
            std::int64_t number = -1;
            if (key == "TRACK" || key == "FRAMES" || key == "PREGAP" || key == "POSTGAP") {
                // Nine digits at most and no sign: 999,999,999 fits an int, so stoll cannot throw
                // and the cast of the track number loses nothing. An empty value is refused here
                // because stoll would throw on it.
                if (value.empty() || value.size() > 9 ||
                    value.find_first_not_of("0123456789") != std::string::npos)
                    return Malformed("has track metadata it cannot read: \"" + text + "\"");
                number = std::stoll(value);
            }
            // Keys not named here, such as SUBTYPE and PGSUB, are passed over, and a key given
            // twice keeps its last value.
            if (key == "TRACK")
                track.number = int(number), haveNumber = true;
            else if (key == "TYPE")
                type = value;
            else if (key == "FRAMES")
                track.frames = number, haveFrames = true;
            else if (key == "PREGAP")
                track.pregap = number;
            else if (key == "PGTYPE")
                pregapType = value;
            else if (key == "POSTGAP")
                track.postgap = number;
        }
        if (!haveNumber || !haveFrames || type.empty())
            return Malformed("has track metadata it cannot read: \"" + text + "\"");
        // The type after the V has to equal the track's, as VMODE2_RAW does for MODE2_RAW, because
        // Table gives a track a single sector size.
        track.pregapStored = !pregapType.empty() && pregapType[0] == 'V';
        if (track.pregapStored && pregapType.substr(1) != type)
            return Malformed(TrackText(track.number) + " stores its pregap as " +
                             pregapType.substr(1) + " sectors and its sectors as " + type +
                             ": not read");
        track.type = TypeNamed(type);
        if (!track.type)
            return Malformed(TrackText(track.number) + " is of the type " + type +
                             ", which is not read here");
        return Add(track, tracks);
    }

    // CHCD: a track count, then 99 tracks of six 32-bit fields (type,
    // subcode type, data size, subcode size, frames, padding frames), in
    // the byte order of the machine that wrote it.
    bool OldTracks(const std::string& data, std::vector<ChdTrack>& tracks) {
        CFieldReader f(data);
        // 4 + 99 * 24 = 2380 bytes. The full table must be there even when few tracks are used,
        // which keeps the field reads below inside it.
        if (!f.Has(0, 4 + kOldCdTracks * kOldCdTrackBytes))
            return Malformed("has a CHCD table shorter than its 99 tracks");
        // The count tells the byte order. A count of 2 written little-endian reads as 0x02000000
        // here, far above 99, and so does any other from 1 to 99, since its one non-zero byte
        // lands at the top.
        bool little = f.Be32(0) > std::uint32_t(kOldCdTracks);
        auto field = [&](std::uint64_t at) { return little ? f.Le32(at) : f.Be32(at); };
        const std::uint32_t count = field(0);
        if (count == 0 || count > std::uint32_t(kOldCdTracks))
            return Malformed("has a CHCD table of " + std::to_string(count) + " tracks");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = 4 + i * kOldCdTrackBytes;
            ChdTrack track;
            track.number = int(i + 1);
            const std::uint32_t code = field(at);
            for (const ChdType& type : kTypes)
                if (std::uint32_t(type.oldCode) == code)
                    track.type = &type;
            if (!track.type)
                return Malformed(TrackText(track.number) + " is of a type (" +
                                 std::to_string(code) + ") that is not read here");
            // The fifth of the six fields. It is unsigned and goes into 64 bits, so a huge value
            // stays positive and meets the limit in Add.
            track.frames = field(at + 16);
            if (!Add(track, tracks))
                return false;
        }
        return true;
    }

    // Both kinds of entry put their tracks into the list through here. Lengths arrive
    // non-negative, so only upper limits are tested, and a stored pregap cannot be longer than the
    // frames it is part of.
    bool Add(const ChdTrack& track, std::vector<ChdTrack>& tracks) {
        if (track.number < 1 || track.number > kMaxTrackNumber)
            return Malformed("names a track " + std::to_string(track.number) + ", outside 1 to 99");
        for (const ChdTrack& other : tracks)
            if (other.number == track.number)
                return Malformed("names " + TrackText(track.number) + " twice");
        if (track.frames > kMaxDiscSectors || track.pregap > kMaxDiscSectors ||
            track.postgap > kMaxDiscSectors || (track.pregapStored && track.pregap > track.frames))
            return Malformed(TrackText(track.number) + " has lengths no disc has");
        tracks.push_back(track);
        return true;
    }

    // Counts two positions in one pass: `start` in bytes of the data file and `unit` in units of
    // the CHD. The regions are appended in step with the table's tracks, so the same index means
    // the same track in both.
    bool Table(const std::string& name, const std::vector<ChdTrack>& tracks, ImageTable& table) {
        table = {};
        std::int64_t start = 0, unit = 0;
        for (const ChdTrack& t : tracks) {
            ImageTrack track;
            track.number = t.number;
            track.mode = t.type->mode;
            track.sectorSize = t.type->sectorSize;
            // File -1 marks a piece without data in the file. An unstored pregap of 150 before 300
            // frames gives pieces of 150 and 300 sectors; a stored one gives a single piece of 300
            // that includes it.
            if (t.pregap > 0 && !t.pregapStored)
                track.pieces.push_back({-1, 0, t.pregap});
            track.pieces.push_back({0, start, t.frames});
            if (t.postgap > 0)
                track.pieces.push_back({-1, 0, t.postgap});
            track.pregap = t.pregap;
            table.tracks.push_back(track);
            layout_.regions.push_back(
                {start, t.frames, t.type->sectorSize, unit, t.type->mode == TrackMode::kAudio});
            start += t.frames * t.type->sectorSize;
            // Rounds up to a multiple of four: 301 frames take 304 units, 300 take 300. `start`
            // gets no padding.
            unit += (t.frames + kTrackPadding - 1) / kTrackPadding * kTrackPadding;
        }
        // The last track's padding counts too: a lone track of 301 frames needs 304 units, which
        // is 744,192 logical bytes.
        if (std::uint64_t(unit) * layout_.unitBytes > layout_.logicalBytes)
            return Fail(DiscError::kImageTooShort,
                        "is cut short: its tracks have " + std::to_string(unit) +
                            " sectors, its data only " +
                            std::to_string(layout_.logicalBytes / layout_.unitBytes));
        // `start` has now passed every track, so it is the data file's size. The file gets index
        // 0, which the stored pieces already name.
        table.files.push_back({name, name, start});
        PlaceTracks(table);
        return CheckTable(table, error_);
    }

    CChdBytes& bytes_;
    ChdLayout& layout_;
    Failure& error_;
    // The part being read, for the messages of Bytes; Header, Map and Metadata each set it before
    // their first read.
    std::string what_;
};

} // namespace

bool ReadChdFile(CChdBytes& bytes, const std::string& name, ChdLayout& layout, ImageTable& table,
                 Failure& error) {
    // Without this reset, values of an earlier read would stay: versions 3 and 4 set codec slot 0
    // at most, and Table appends to the regions. A failure can leave layout partly filled.
    layout = {};
    return CChdReader(bytes, layout, error).Read(name, table);
}

} // namespace sevrin::disc::images
