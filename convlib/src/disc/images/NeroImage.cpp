// Nero images: the sectors first, then a chain of chunks (big-endian
// sizes) that a footer at the very end points to: "NERO" and a 32-bit
// offset, or "NER5" and a 64-bit one. Disc-at-once images place their
// tracks with DAOI/DAOX (each track's sector size, mode and byte offsets)
// and CUES/CUEX (addresses); track-at-once ones with ETNF/ETN2.
#include <map>

#include "images/BinaryFields.h"
#include "images/SheetText.h"
#include "images/Sheets.h"
#include "sevrin/Escape.h"

namespace sevrin::disc::images {

namespace {

constexpr int kMaxChunks = 10000;
// A track written at once leaves the 2-second gap before the next.
constexpr std::int64_t kTaoGap = kAddressOffset;

struct NeroMode {
    int code;
    TrackMode mode;
    int sectorSize;
};

constexpr NeroMode kModes[] = {
    {0x00, TrackMode::kMode1, kUserDataSize},
    {0x03, TrackMode::kMode2, kMode2SectorSize},
    {0x05, TrackMode::kMode1, kSectorSize},
    {0x06, TrackMode::kMode2, kSectorSize},
    {0x07, TrackMode::kAudio, kSectorSize},
    {0x0F, TrackMode::kMode1, kSubchannelSectorSize},
    {0x10, TrackMode::kAudio, kSubchannelSectorSize},
    {0x11, TrackMode::kMode2, kSubchannelSectorSize},
};

const NeroMode* FindMode(std::uint32_t code) {
    for (const NeroMode& mode : kModes)
        if (std::uint32_t(mode.code) == code)
            return &mode;
    return nullptr;
}

// A disc-at-once entry keeps its mode in one byte. Some writers put it a
// byte later, behind a zero that would read as Mode 1 of 2048-byte
// sectors: the entry's sector size tells the two apart.
const NeroMode* FindDaoMode(std::uint8_t code, std::uint8_t next, int sectorSize) {
    const NeroMode* mode = FindMode(code);
    if (mode && mode->sectorSize == sectorSize)
        return mode;
    if (code == 0)
        if (const NeroMode* late = FindMode(next); late && late->sectorSize == sectorSize)
            return late;
    return mode;
}

int FromBcd(std::uint8_t value) {
    return (value >> 4) * 10 + (value & 0x0F);
}

bool IsBcd(std::uint8_t value) {
    return (value >> 4) < 10 && (value & 0x0F) < 10;
}

class CNeroParser {
public:
    CNeroParser(std::string_view tail, std::int64_t tailOffset, std::int64_t fileSize,
                ImageTable& table, Failure& error)
        : fields_(tail), tailOffset_(tailOffset), fileSize_(fileSize), table_(table),
          error_(error) {}

    bool Parse(int file) {
        file_ = file;
        std::uint64_t chain = 0, footer = 0;
        if (!Footer(chain, footer))
            return false;
        std::uint64_t at = chain;
        bool dao = false, tao = false;
        for (int chunks = 0;; ++chunks) {
            if (chunks >= kMaxChunks)
                return Fail("its chunk chain does not end");
            if (at + 8 > footer)
                return Fail("its chunk chain runs into the footer without an END! chunk");
            const std::string_view id = fields_.Bytes(at, 4);
            const std::uint64_t size = fields_.Be32(at + 4);
            const std::uint64_t body = at + 8;
            if (size > footer - body)
                return Fail("chunk \"" + EscapeForDisplay(id) + "\" runs past the table's end");
            if (id == "END!")
                break;
            if (id == "CUES" || id == "CUEX") {
                if (!Cues(body, size, id == "CUEX"))
                    return false;
            } else if (id == "DAOI" || id == "DAOX") {
                if (dao)
                    return Fail("it has more than one DAOI or DAOX chunk");
                dao = true;
                if (!Dao(body, size, id == "DAOX"))
                    return false;
            } else if (id == "ETNF" || id == "ETN2") {
                tao = true;
                if (!Tao(body, size, id == "ETN2"))
                    return false;
            } else if (id == "SINF" || id == "MTYP") {
                if (size < 4)
                    return Fail("chunk " + std::string(id) + " is too short");
            }
            at = body + size;
        }
        if (!dao && !tao)
            return Fail("it has no track table (DAOI, DAOX, ETNF or ETN2 chunk)");
        if (dao && tao)
            return Fail("it has both disc-at-once and track-at-once tables");
        if (dao)
            for (ImageTrack& track : table_.tracks)
                if (auto it = index1_.find(track.number); it != index1_.end())
                    track.lsn = it->second;
        PlaceTracks(table_);
        return CheckTable(table_, error_);
    }

private:
    bool Fail(const std::string& what) { return error_.Fail(DiscError::kMalformedSheet, what); }

    // Offsets in the file as offsets into the bytes at hand.
    bool Footer(std::uint64_t& chain, std::uint64_t& footer) {
        const std::uint64_t size = fields_.Size();
        std::uint64_t offset = 0;
        if (size >= 12 && fields_.Bytes(size - 12, 4) == "NER5") {
            offset = fields_.Be64(size - 8);
            footer = size - 12;
        } else if (size >= 8 && fields_.Bytes(size - 8, 4) == "NERO") {
            offset = fields_.Be32(size - 4);
            footer = size - 8;
        } else {
            return Fail("it has no Nero footer (NERO or NER5) at its end");
        }
        if (offset >= std::uint64_t(fileSize_) ||
            offset > std::uint64_t(fileSize_) - (size - footer))
            return Fail("its footer points past the end of the file");
        if (offset < std::uint64_t(tailOffset_))
            return error_.Fail(DiscError::kSheetTooLarge,
                               "its track table is larger than any real one");
        chain = offset - std::uint64_t(tailOffset_);
        return true;
    }

    bool Cues(std::uint64_t body, std::uint64_t size, bool lba) {
        if (size % 8 != 0)
            return Fail("its cue chunk is no whole number of entries");
        for (std::uint64_t at = body; at < body + size; at += 8) {
            const std::uint8_t track = fields_.U8(at + 1);
            const std::uint8_t index = fields_.U8(at + 2);
            if (!IsBcd(track) || index != 1)
                continue; // lead-in, lead-out (0xAA) and index 0
            std::int64_t lsn = 0;
            if (lba) {
                lsn = std::int32_t(fields_.Be32(at + 4));
            } else {
                const std::uint8_t m = fields_.U8(at + 5), s = fields_.U8(at + 6),
                                   f = fields_.U8(at + 7);
                if (!IsBcd(m) || !IsBcd(s) || !IsBcd(f))
                    return Fail("its cue chunk holds an address that is no BCD");
                lsn = SectorsOfPosition(FromBcd(m), FromBcd(s), FromBcd(f)) - kAddressOffset;
            }
            index1_[FromBcd(track)] = lsn;
        }
        return true;
    }

    bool Dao(std::uint64_t body, std::uint64_t size, bool wide) {
        constexpr std::uint64_t kHeader = 22;
        const std::uint64_t entry = wide ? 42 : 30;
        if (size < kHeader)
            return Fail("its DAO chunk is too short");
        const int first = fields_.U8(body + 20);
        const int last = fields_.U8(body + 21);
        if (first < 1 || last < first)
            return Fail("its DAO chunk lists tracks " + std::to_string(first) + " to " +
                        std::to_string(last));
        const std::uint64_t count = std::uint64_t(last - first + 1);
        if (kHeader + count * entry > size)
            return Fail("its DAO chunk is shorter than its " + std::to_string(count) + " tracks");
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = body + kHeader + i * entry;
            const int number = first + int(i);
            const int sectorSize = fields_.Be16(at + 12);
            const std::uint8_t code = fields_.U8(at + 14);
            const NeroMode* mode = FindDaoMode(code, fields_.U8(at + 15), sectorSize);
            const auto offset = [&](int which) {
                return wide ? fields_.Be64(at + 18 + std::uint64_t(which) * 8)
                            : std::uint64_t(fields_.Be32(at + 18 + std::uint64_t(which) * 4));
            };
            const std::uint64_t index0 = offset(0), index1 = offset(1), end = offset(2);
            if (!mode)
                return Fail(TrackText(number) + " is of Nero mode " + std::to_string(code) +
                            ", which is not read");
            if (sectorSize != kSectorSize && sectorSize != kMode2SectorSize &&
                sectorSize != kUserDataSize && sectorSize != kSubchannelSectorSize)
                return Fail(TrackText(number) + " has sectors of " + std::to_string(sectorSize) +
                            " bytes (2048, 2336, 2352 or 2448 are read)");
            if (index0 > index1 || index1 > end)
                return Fail(TrackText(number) + ": its index 0, index 1 and end go back");
            if ((index1 - index0) % std::uint64_t(sectorSize) != 0 ||
                (end - index1) % std::uint64_t(sectorSize) != 0)
                return Fail(TrackText(number) + " is no whole number of " +
                            std::to_string(sectorSize) + "-byte sectors");
            if (end > std::uint64_t(fileSize_))
                return error_.Fail(DiscError::kImageTooShort,
                                   TrackText(number) + " ends at byte " + std::to_string(end) +
                                       ", past the end of the file (" + std::to_string(fileSize_) +
                                       " bytes)");
            ImageTrack track;
            track.number = number;
            track.mode = mode->mode;
            track.sectorSize = sectorSize;
            track.pieces.push_back({file_, std::int64_t(index0),
                                    std::int64_t((end - index0) / std::uint64_t(sectorSize))});
            track.pregap = std::int64_t((index1 - index0) / std::uint64_t(sectorSize));
            table_.tracks.push_back(track);
        }
        return true;
    }

    bool Tao(std::uint64_t body, std::uint64_t size, bool wide) {
        const std::uint64_t entry = wide ? 32 : 20;
        if (size % entry != 0)
            return Fail("its track-at-once chunk is no whole number of entries");
        for (std::uint64_t at = body; at < body + size; at += entry) {
            const int number = int(table_.tracks.size()) + 1;
            if (number > kMaxTrackNumber)
                return Fail("it lists more than 99 tracks");
            const std::uint64_t offset = wide ? fields_.Be64(at) : fields_.Be32(at);
            const std::uint64_t length = wide ? fields_.Be64(at + 8) : fields_.Be32(at + 4);
            const std::uint32_t code = fields_.Be32(at + (wide ? 16 : 8));
            const std::uint32_t start = fields_.Be32(at + (wide ? 20 : 12));
            const NeroMode* mode = FindMode(code);
            if (!mode)
                return Fail(TrackText(number) + " is of Nero mode " + std::to_string(code) +
                            ", which is not read");
            if (length % std::uint64_t(mode->sectorSize) != 0)
                return Fail(TrackText(number) + " is no whole number of " +
                            std::to_string(mode->sectorSize) + "-byte sectors");
            if (offset > std::uint64_t(fileSize_) || length > std::uint64_t(fileSize_) - offset)
                return error_.Fail(DiscError::kImageTooShort,
                                   TrackText(number) + " lies past the end of the file (" +
                                       std::to_string(fileSize_) + " bytes)");
            (void)start; // where the track lies among the stored ones, not on the disc
            ImageTrack track;
            track.number = number;
            track.mode = mode->mode;
            track.sectorSize = mode->sectorSize;
            // Each track after the first is written behind a 2-second gap
            // that the image does not store.
            if (number > 1) {
                track.pieces.push_back({-1, 0, kTaoGap});
                track.pregap = kTaoGap;
            }
            track.pieces.push_back({file_, std::int64_t(offset),
                                    std::int64_t(length / std::uint64_t(mode->sectorSize))});
            table_.tracks.push_back(track);
        }
        return true;
    }

    CFieldReader fields_;
    std::int64_t tailOffset_;
    std::int64_t fileSize_;
    ImageTable& table_;
    Failure& error_;
    int file_ = 0;
    std::map<int, std::int64_t> index1_;
};

} // namespace

Result<void> ParseNrg(std::string_view tail, std::int64_t tailOffset, std::int64_t fileSize,
                      const std::string& image, CFileLookup& files, ImageTable& table) {
    table = {};
    if (tailOffset < 0 || fileSize < tailOffset ||
        std::uint64_t(fileSize - tailOffset) != tail.size())
        return Failure{DiscError::kMalformedSheet, "its table cannot be read"};
    Failure failure;
    const int file = AddFile(table, files, image, failure);
    if (file < 0)
        return failure;
    const bool parsed = CNeroParser(tail, tailOffset, fileSize, table, failure).Parse(file);
    return ResultOf(parsed, std::move(failure));
}

} // namespace sevrin::disc::images
