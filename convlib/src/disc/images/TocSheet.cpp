// cdrdao TOC files: a header (CATALOG, the session type, CD_TEXT) and
// tracks made of data files, zeros and a pregap marked by START or PREGAP.
#include <algorithm>
#include <cctype>

#include "images/SheetText.h"
#include "images/Sheets.h"
#include "sevrin/Escape.h"

namespace sevrin::disc::images {

namespace {

constexpr int kSubchannelBytes = 96;
constexpr int kBytesPerSample = 4;
// CD_TEXT blocks nest a few levels; more is no TOC.
constexpr int kMaxDepth = 16;

struct TocMode {
    const char* name;
    TrackMode mode;
    int sectorSize; // 0: a mode no Video CD track has
};

constexpr TocMode kModes[] = {
    {"MODE2_RAW", TrackMode::kMode2, kSectorSize},
    {"MODE2_FORM_MIX", TrackMode::kMode2, kMode2SectorSize},
    {"MODE2", TrackMode::kMode2, kMode2SectorSize},
    {"MODE1_RAW", TrackMode::kMode1, kSectorSize},
    {"MODE1", TrackMode::kMode1, kUserDataSize},
    {"AUDIO", TrackMode::kAudio, kSectorSize},
    {"MODE0", TrackMode::kMode1, 0},
    {"MODE2_FORM1", TrackMode::kMode2, 0},
    {"MODE2_FORM2", TrackMode::kMode2, 0},
};

const TocMode* FindMode(const std::string& word) {
    for (const TocMode& mode : kModes)
        if (word == mode.name)
            return &mode;
    return nullptr;
}

struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

class CTocParser {
public:
    CTocParser(CFileLookup& files, ImageTable& table, Failure& error)
        : files_(files), table_(table), error_(error) {}

    bool Parse(std::string_view text) {
        if (!Tokenize(text))
            return false;
        while (More()) {
            const Token& token = Next();
            const std::string& word = token.text;
            if (token.quoted)
                return Fail(token,
                            "a name \"" + EscapeForDisplay(word) + "\" where a command belongs");
            if (word == "TRACK") {
                if (!Track())
                    return false;
            } else if (tracks_ == 0 && (word == "CD_DA" || word == "CD_ROM" ||
                                        word == "CD_ROM_XA" || word == "CD_I")) {
                continue;
            } else if (tracks_ == 0 && word == "CATALOG") {
                if (!String(token))
                    return false;
            } else if (word == "CD_TEXT") {
                if (!SkipBlock(token))
                    return false;
            } else if (tracks_ > 0 && !TrackStatement(token)) {
                return false;
            } else if (tracks_ == 0) {
                return Fail(token, "\"" + EscapeForDisplay(word) + "\" is no TOC command");
            }
        }
        if (!CloseTrack())
            return false;
        PlaceTracks(table_);
        return CheckTable(table_, error_);
    }

private:
    bool Fail(const Token& at, const std::string& what) {
        return error_.Fail(DiscError::kMalformedSheet,
                           "line " + std::to_string(at.line) + ": " + what);
    }
    bool More() const { return next_ < tokens_.size(); }
    const Token& Next() { return tokens_[next_++]; }
    const Token* Peek() const { return More() ? &tokens_[next_] : nullptr; }

    bool Tokenize(std::string_view text) {
        int line = 1;
        std::size_t at = 0;
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            at = 3;
        while (at < text.size()) {
            const char c = text[at];
            if (c == '\n') {
                ++line;
                ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
            } else if (text.substr(at, 2) == "//") {
                while (at < text.size() && text[at] != '\n')
                    ++at;
            } else if (c == '"') {
                Token token{"", true, line};
                ++at;
                while (at < text.size() && text[at] != '"') {
                    if (text[at] == '\\' && at + 1 < text.size())
                        ++at;
                    if (text[at] == '\n')
                        ++line;
                    token.text += text[at++];
                }
                if (at >= text.size())
                    return error_.Fail(DiscError::kMalformedSheet, "line " +
                                                                       std::to_string(token.line) +
                                                                       ": a quote is left open");
                ++at;
                tokens_.push_back(std::move(token));
            } else if (c == '{' || c == '}' || c == ',' || c == ':') {
                // Block punctuation of CD_TEXT; a colon outside a position
                // only appears in its language maps.
                tokens_.push_back({std::string(1, c), false, line});
                ++at;
            } else {
                std::size_t end = at;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                       text[end] != '"' && text[end] != '{' && text[end] != '}' &&
                       text[end] != ',' && text.substr(end, 2) != "//")
                    ++end;
                end = std::max(end, at + 1); // every token moves on
                tokens_.push_back({std::string(text.substr(at, end - at)), false, line});
                at = end;
            }
        }
        return true;
    }

    bool String(const Token& after) {
        if (!More() || !Peek()->quoted)
            return Fail(after, after.text + " takes a quoted name");
        name_ = Next().text;
        return true;
    }

    bool SkipBlock(const Token& after) {
        if (!More() || Peek()->text != "{" || Peek()->quoted)
            return Fail(after, "CD_TEXT takes a block in braces");
        int depth = 0;
        while (More()) {
            const Token& token = Next();
            if (token.quoted)
                continue;
            if (token.text == "{" && ++depth > kMaxDepth)
                return Fail(token, "CD_TEXT blocks nest too deep");
            if (token.text == "}" && --depth == 0)
                return true;
        }
        return Fail(after, "a CD_TEXT block is left open");
    }

    // A length or position: mm:ss:ff in sectors, or a count of bytes (data
    // tracks) or samples (audio tracks).
    bool Length(const Token& token, std::int64_t& sectors, std::int64_t* bytes = nullptr) {
        if (ParseMsf(token.text, sectors)) {
            if (bytes)
                *bytes = sectors * sectorSize_;
            return true;
        }
        std::int64_t count = 0;
        if (!ParseCount(token.text, count))
            return Fail(token, "\"" + EscapeForDisplay(token.text) + "\" is no length");
        if (mode_ == TrackMode::kAudio)
            count *= kBytesPerSample;
        if (bytes) {
            *bytes = count;
            sectors = count / sectorSize_;
            return true;
        }
        if (count % sectorSize_ != 0)
            return Fail(token, "a length of " + std::to_string(count) +
                                   " bytes is no whole number of " + std::to_string(sectorSize_) +
                                   "-byte sectors");
        sectors = count / sectorSize_;
        return true;
    }

    static bool IsNumber(const Token* token) {
        std::int64_t value = 0;
        return token && !token->quoted &&
               (ParseMsf(token->text, value) || ParseCount(token->text, value));
    }

    bool Track() {
        const Token& at = tokens_[next_ - 1];
        if (!CloseTrack())
            return false;
        if (!More())
            return Fail(at, "TRACK takes a mode");
        const Token& word = Next();
        const TocMode* mode = FindMode(word.text);
        if (!mode)
            return Fail(word, "\"" + EscapeForDisplay(word.text) + "\" is no track mode");
        if (mode->sectorSize == 0)
            return Fail(word, "track " + std::to_string(tracks_ + 1) + " is of mode " + word.text +
                                  ", which is not read (MODE2_RAW, MODE2_FORM_MIX, MODE2, "
                                  "MODE1_RAW, MODE1 or AUDIO)");
        int size = mode->sectorSize;
        if (const Token* sub = Peek(); sub && (sub->text == "RW" || sub->text == "RW_RAW")) {
            Next();
            if (size != kSectorSize)
                return Fail(*sub, "subchannel data is read after 2352-byte sectors only");
            size += kSubchannelBytes;
        }
        ++tracks_;
        track_ = ImageTrack{};
        track_.number = tracks_;
        track_.mode = mode->mode;
        track_.sectorSize = size;
        mode_ = mode->mode;
        sectorSize_ = size;
        startSeen_ = false;
        open_ = true;
        return true;
    }

    bool CloseTrack() {
        if (!open_)
            return true;
        open_ = false;
        if (track_.pieces.empty())
            return error_.Fail(DiscError::kMalformedSheet,
                               TrackText(track_.number) + " has no DATAFILE, FILE or ZERO");
        table_.tracks.push_back(track_);
        return true;
    }

    std::int64_t SoFar() const { return track_.Sectors(); }

    bool TrackStatement(const Token& token) {
        const std::string& word = token.text;
        if (word == "COPY" || word == "PRE_EMPHASIS" || word == "TWO_CHANNEL_AUDIO" ||
            word == "FOUR_CHANNEL_AUDIO")
            return true;
        if (word == "NO") {
            if (!More() || (Peek()->text != "COPY" && Peek()->text != "PRE_EMPHASIS"))
                return Fail(token, "NO takes COPY or PRE_EMPHASIS");
            Next();
            return true;
        }
        if (word == "ISRC")
            return String(token);
        if (word == "SILENCE" || word == "ZERO")
            return Zero(token);
        if (word == "FILE" || word == "AUDIOFILE" || word == "DATAFILE")
            return Data(token, word == "DATAFILE");
        if (word == "START") {
            if (startSeen_)
                return Fail(token, "a track has one START or PREGAP");
            startSeen_ = true;
            std::int64_t at = SoFar();
            if (IsNumber(Peek()) && !ParseMsf(Next().text, at))
                return Fail(token, "START takes a position mm:ss:ff");
            if (at > SoFar())
                return Fail(token, "START lies past the track's data so far");
            track_.pregap = at;
            return true;
        }
        if (word == "PREGAP") {
            std::int64_t length = 0;
            if (startSeen_ || !track_.pieces.empty())
                return Fail(token, "PREGAP comes first in a track, instead of START");
            if (!More() || !ParseMsf(Next().text, length))
                return Fail(token, "PREGAP takes a length mm:ss:ff");
            startSeen_ = true;
            track_.pieces.push_back({-1, 0, length});
            track_.pregap = length;
            return true;
        }
        if (word == "INDEX") {
            std::int64_t at = 0;
            if (!More() || !ParseMsf(Next().text, at))
                return Fail(token, "INDEX takes a position mm:ss:ff");
            return true;
        }
        if (word == "FIFO")
            return Fail(token, "a FIFO is no data file of an image");
        return Fail(token, "\"" + EscapeForDisplay(word) + "\" is no TOC command");
    }

    bool Zero(const Token& token) {
        // ZERO may name the data mode and subchannel of its sectors first.
        while (More() && !IsNumber(Peek()) && !Peek()->quoted &&
               (FindMode(Peek()->text) || Peek()->text == "RW" || Peek()->text == "RW_RAW"))
            Next();
        std::int64_t sectors = 0;
        if (!More() || !Length(Next(), sectors))
            return Fail(token, token.text + " takes a length");
        track_.pieces.push_back({-1, 0, sectors});
        return true;
    }

    bool Data(const Token& token, bool dataFile) {
        if (!More() || !Peek()->quoted)
            return Fail(token, token.text + " takes a quoted file name");
        const std::string spelled = Next().text;
        std::int64_t offset = 0;
        if (const Token* hash = Peek();
            hash && !hash->quoted && !hash->text.empty() && hash->text[0] == '#') {
            Next();
            if (!ParseCount(std::string_view(hash->text).substr(1), offset))
                return Fail(*hash, "\"" + EscapeForDisplay(hash->text) + "\" is no byte offset");
        }
        std::int64_t startBytes = 0, startSectors = 0;
        if (!dataFile) {
            if (!IsNumber(Peek()))
                return Fail(token, token.text + " takes a start after its name");
            if (!Length(Next(), startSectors, &startBytes))
                return false;
        }
        std::int64_t sectors = -1;
        if (IsNumber(Peek()) && !Length(Next(), sectors))
            return false;
        const int file = AddFile(table_, files_, spelled, error_);
        if (file < 0)
            return false;
        const std::int64_t from = offset + startBytes;
        const std::int64_t size = table_.files[std::size_t(file)].size;
        if (sectors <= 0) {
            // No length (or 0): the rest of the file.
            if (from > size)
                return error_.Fail(DiscError::kImageTooShort,
                                   TrackText(track_.number) + " begins at byte " +
                                       std::to_string(from) + ", past the end of \"" +
                                       EscapeForDisplay(spelled) + "\" (" + std::to_string(size) +
                                       " bytes)");
            sectors = (size - from) / sectorSize_;
        }
        track_.pieces.push_back({file, from, sectors});
        return true;
    }

    CFileLookup& files_;
    ImageTable& table_;
    Failure& error_;
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
    std::string name_;
    int tracks_ = 0;
    bool open_ = false;
    bool startSeen_ = false;
    ImageTrack track_;
    TrackMode mode_ = TrackMode::kMode2;
    int sectorSize_ = kSectorSize;
};

} // namespace

Result<void> ParseToc(std::string_view text, CFileLookup& files, ImageTable& table) {
    table = {};
    Failure failure;
    const bool parsed = CTocParser(files, table, failure).Parse(text);
    return ResultOf(parsed, std::move(failure));
}

} // namespace sevrin::disc::images
