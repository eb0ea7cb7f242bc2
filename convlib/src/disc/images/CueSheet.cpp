// CUE sheets: FILE, TRACK, INDEX, PREGAP and POSTGAP lines; the lines that
// describe the disc for players (REM, CATALOG, TITLE, ...) are passed over.
#include <algorithm>

#include "images/SheetText.h"
#include "images/Sheets.h"
#include "sevrin/Escape.h"

namespace sevrin::disc::images {

namespace {

struct CueMode {
    const char* name;
    TrackMode mode;
    int sectorSize;
};

constexpr CueMode kModes[] = {
    {"MODE2/2352", TrackMode::kMode2, kSectorSize},
    {"MODE2/2336", TrackMode::kMode2, kMode2SectorSize},
    {"MODE1/2352", TrackMode::kMode1, kSectorSize},
    {"MODE1/2048", TrackMode::kMode1, kUserDataSize},
    {"AUDIO", TrackMode::kAudio, kSectorSize},
};

// Lines a player reads and a converter has no use for.
constexpr const char* kIgnored[] = {"REM",        "CATALOG",  "TITLE",   "PERFORMER", "SONGWRITER",
                                    "CDTEXTFILE", "FLAGS",    "ISRC",    "COMPOSER",  "ARRANGER",
                                    "MESSAGE",    "DISC_ID",  "UPC_EAN", "GENRE",     "TOC_INFO1",
                                    "TOC_INFO2",  "SIZE_INFO"};

struct CueTrack {
    int number = 0;
    TrackMode mode = TrackMode::kMode2;
    int sectorSize = kSectorSize;
    int file = -1; // of index 1
    int fileOfIndex0 = -1;
    std::int64_t index0 = -1; // in sectors from its file's start
    std::int64_t index1 = -1;
    std::int64_t lastIndex = -1;
    std::int64_t pregap = 0;
    std::int64_t postgap = 0;
};

class CCueParser {
public:
    CCueParser(CFileLookup& files, ImageTable& table, Failure& error)
        : files_(files), table_(table), error_(error) {}

    bool Parse(std::string_view text) {
        const auto lines = SheetLines(text);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            line_ = int(i + 1);
            if (!SplitWords(lines[i], words))
                return Fail("a quote is left open");
            if (words.empty())
                continue;
            if (!Line(words))
                return false;
        }
        line_ = 0;
        return Finish();
    }

private:
    bool Fail(const std::string& what, DiscError code = DiscError::kMalformedSheet) {
        return error_.Fail(code, line_ > 0 ? "line " + std::to_string(line_) + ": " + what : what);
    }

    bool Line(const std::vector<std::string>& w) {
        const std::string& command = w[0];
        for (const char* ignored : kIgnored)
            if (SameWord(command, ignored))
                return true;
        if (SameWord(command, "FILE"))
            return File(w);
        if (SameWord(command, "TRACK"))
            return Track(w);
        if (SameWord(command, "INDEX"))
            return Index(w);
        if (SameWord(command, "PREGAP") || SameWord(command, "POSTGAP"))
            return Gap(w, SameWord(command, "PREGAP"));
        return Fail("\"" + EscapeForDisplay(command) + "\" is no CUE command");
    }

    bool File(const std::vector<std::string>& w) {
        if (w.size() != 3)
            return Fail("FILE takes a name and a type");
        if (!SameWord(w[2], "BINARY") && !SameWord(w[2], "MOTOROLA"))
            return Fail("FILE \"" + EscapeForDisplay(w[1]) + "\" is of type " +
                        EscapeForDisplay(w[2]) +
                        ": only BINARY and MOTOROLA files hold a disc's sectors");
        file_ = AddFile(table_, files_, w[1], error_);
        if (file_ < 0)
            return false;
        return true;
    }

    bool Track(const std::vector<std::string>& w) {
        if (file_ < 0)
            return Fail("TRACK before any FILE");
        std::int64_t number = 0;
        if (w.size() != 3 || !ParseCount(w[1], number))
            return Fail("TRACK takes a number and a mode");
        if (number < 1 || number > kMaxTrackNumber)
            return Fail("track " + EscapeForDisplay(w[1]) + ": tracks are numbered 1 to 99");
        CueTrack track;
        track.number = int(number);
        const CueMode* mode = nullptr;
        for (const CueMode& m : kModes)
            if (SameWord(w[2], m.name))
                mode = &m;
        if (!mode)
            return Fail("track " + std::to_string(number) + " is of mode " +
                        EscapeForDisplay(w[2]) +
                        ", which is not read (MODE2/2352, MODE2/2336, MODE1/2352, "
                        "MODE1/2048 or AUDIO)");
        track.mode = mode->mode;
        track.sectorSize = mode->sectorSize;
        if (!tracks_.empty() && tracks_.back().index1 < 0)
            return Fail(TrackText(tracks_.back().number) + " has no INDEX 01");
        tracks_.push_back(track);
        return true;
    }

    bool Index(const std::vector<std::string>& w) {
        if (tracks_.empty())
            return Fail("INDEX before any TRACK");
        std::int64_t number = 0, at = 0;
        if (w.size() != 3 || !ParseCount(w[1], number) || number > 99 || !ParseMsf(w[2], at))
            return Fail("INDEX takes a number and a position mm:ss:ff");
        CueTrack& track = tracks_.back();
        const std::string name = TrackText(track.number);
        if (number > 0 && track.lastIndex >= 0 && at < track.lastIndex &&
            (number > 1 || track.fileOfIndex0 == file_))
            return Fail(name + ": INDEX " + EscapeForDisplay(w[1]) + " at " +
                        EscapeForDisplay(w[2]) + " goes back before the index before it");
        if (number == 0) {
            if (track.index0 >= 0 || track.index1 >= 0)
                return Fail(name + ": INDEX 00 comes first, once");
            track.index0 = at;
            track.fileOfIndex0 = file_;
        } else if (number == 1) {
            if (track.index1 >= 0)
                return Fail(name + " has INDEX 01 twice");
            track.index1 = at;
            track.file = file_;
            // A track whose pregap ends one file and whose index 1 opens the
            // next: the pregap is read as the end of the track before.
            if (track.fileOfIndex0 >= 0 && track.fileOfIndex0 != file_)
                track.index0 = -1;
        } else if (track.index1 < 0) {
            return Fail(name + ": INDEX " + EscapeForDisplay(w[1]) + " before INDEX 01");
        }
        if (!previousEnd(track, at))
            return false;
        track.lastIndex = at;
        return true;
    }

    // Positions in one file never go back from one track to the next.
    bool previousEnd(const CueTrack& track, std::int64_t at) {
        if (tracks_.size() < 2 || track.lastIndex >= 0)
            return true;
        const CueTrack& before = tracks_[tracks_.size() - 2];
        if (before.file == file_ && at < before.lastIndex)
            return Fail(TrackText(track.number) + " begins at " + std::to_string(at) +
                        " sectors into its file, before " + TrackText(before.number) +
                        "'s last index: the INDEX goes back");
        return true;
    }

    bool Gap(const std::vector<std::string>& w, bool pregap) {
        if (tracks_.empty())
            return Fail(std::string(pregap ? "PREGAP" : "POSTGAP") + " before any TRACK");
        std::int64_t length = 0;
        if (w.size() != 2 || !ParseMsf(w[1], length))
            return Fail(std::string(pregap ? "PREGAP" : "POSTGAP") + " takes a length mm:ss:ff");
        (pregap ? tracks_.back().pregap : tracks_.back().postgap) = length;
        return true;
    }

    bool Finish() {
        if (tracks_.empty())
            return Fail("lists no TRACK");
        if (tracks_.back().index1 < 0)
            return Fail(TrackText(tracks_.back().number) + " has no INDEX 01");
        // Byte positions, file by file: a track's sectors run from its
        // index 1 to where the next track of the same file begins, the last
        // one of a file to the file's end.
        const std::size_t count = tracks_.size();
        std::vector<std::int64_t> startByte(count), sectors(count);
        for (std::size_t i = 0; i < count; ++i) {
            const CueTrack& cue = tracks_[i];
            const std::int64_t start = cue.index0 >= 0 ? cue.index0 : cue.index1;
            startByte[i] = start * cue.sectorSize;
            if (i > 0 && tracks_[i - 1].file == cue.file) {
                const CueTrack& before = tracks_[i - 1];
                const std::int64_t beforeIndex1 =
                    startByte[i - 1] +
                    (before.index1 - (before.index0 >= 0 ? before.index0 : before.index1)) *
                        before.sectorSize;
                startByte[i] = beforeIndex1 + (start - before.index1) * before.sectorSize;
                sectors[i - 1] = start - before.index1;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const CueTrack& cue = tracks_[i];
            const std::int64_t pregapFile =
                cue.index1 - (cue.index0 >= 0 ? cue.index0 : cue.index1);
            const std::int64_t index1Byte = startByte[i] + pregapFile * cue.sectorSize;
            if (i + 1 == count || tracks_[i + 1].file != cue.file) {
                const DataFile& file = table_.files[std::size_t(cue.file)];
                if (index1Byte >= file.size)
                    return error_.Fail(DiscError::kImageTooShort,
                                       TrackText(cue.number) + " begins at byte " +
                                           std::to_string(index1Byte) + ", past the end of \"" +
                                           EscapeForDisplay(file.spelled) + "\" (" +
                                           std::to_string(file.size) + " bytes)");
                sectors[i] = (file.size - index1Byte) / cue.sectorSize;
            }
            ImageTrack track;
            track.number = cue.number;
            track.mode = cue.mode;
            track.sectorSize = cue.sectorSize;
            track.pieces.push_back({-1, 0, cue.pregap});
            track.pieces.push_back({cue.file, startByte[i], pregapFile + sectors[i]});
            track.pieces.push_back({-1, 0, cue.postgap});
            track.pregap = cue.pregap + pregapFile;
            table_.tracks.push_back(track);
        }
        PlaceTracks(table_);
        return CheckTable(table_, error_);
    }

    CFileLookup& files_;
    ImageTable& table_;
    Failure& error_;
    std::vector<CueTrack> tracks_;
    int file_ = -1;
    int line_ = 0;
};

} // namespace

Result<void> ParseCue(std::string_view text, CFileLookup& files, ImageTable& table) {
    table = {};
    Failure failure;
    const bool parsed = CCueParser(files, table, failure).Parse(text);
    return ResultOf(parsed, std::move(failure));
}

} // namespace sevrin::disc::images
