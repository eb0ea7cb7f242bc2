#include "images/ImageFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "DiscSector.h"
#include "IsoImage.h"
#include "images/ChdData.h"
#include "images/SheetText.h"
#include "images/Sheets.h"
#include "sevrin/Escape.h"
#include "sevrin/SourceNames.h"

namespace sevrin::disc::images {

namespace {

constexpr int kDescriptorSector = 16;

using sources::ExtensionOf;

bool IsRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// path with its extension replaced by extension in lower, upper or
// capitalised case, when such a file exists.
std::string Beside(const std::string& path, const char* extension) {
    const std::string stem = path.substr(0, path.size() - ExtensionOf(path).size());
    std::string upper = extension, capital = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (capital.size() > 1)
        capital[1] = char(std::toupper(static_cast<unsigned char>(capital[1])));
    for (const std::string& ext : {std::string(extension), upper, capital})
        if (IsRegular(stem + ext))
            return stem + ext;
    return {};
}

// A failure of the file at path: its name, then what is wrong.
Failure Fail(const std::string& path, DiscError why, const std::string& what) {
    return {why, EscapeForDisplay(path) + ": " + what};
}

// path opened for reading, a regular file.
Result<void> OpenRegular(const std::string& path, platform::File& file) {
    file = platform::File::OpenForReading(path);
    if (!file.IsOpen())
        return Fail(path, DiscError::kCannotOpen,
                    std::string("cannot be opened: ") + std::strerror(errno));
    if (!file.IsRegular())
        return Fail(path, DiscError::kNotRegularFile, "is not a regular file");
    return {};
}

// The bytes of [offset, end of file) of path, refused when more than a
// sheet holds.
Result<void> ReadSheet(const std::string& path, std::string& bytes, std::int64_t* size,
                       std::int64_t* offset, bool tail) {
    platform::File file;
    if (Result<void> opened = OpenRegular(path, file); !opened)
        return opened;
    const std::int64_t length = file.Size();
    if (length < 0)
        return Fail(path, DiscError::kCannotOpen, "its size cannot be read");
    if (!tail && length > kMaxSheetBytes)
        return Fail(path, DiscError::kSheetTooLarge,
                    "is " + std::to_string(length) +
                        " bytes long, larger than any sheet (at most " +
                        std::to_string(kMaxSheetBytes) + "): not read");
    const std::int64_t from = tail ? std::max<std::int64_t>(0, length - kMaxSheetBytes) : 0;
    bytes.resize(std::size_t(length - from));
    if (!bytes.empty() &&
        file.ReadAt(from, bytes.data(), bytes.size()) != std::int64_t(bytes.size()))
        return Fail(path, DiscError::kUnreadableImage,
                    std::string("cannot be read: ") + std::strerror(errno));
    if (size)
        *size = length;
    if (offset)
        *offset = from;
    return {};
}

Result<void> OpenFiles(const std::string& sheet, OpenedImage& image) {
    std::vector<platform::File> files;
    for (const DataFile& data : image.table.files) {
        platform::File file = platform::File::OpenForReading(data.path);
        if (!file.IsOpen() || !file.IsRegular())
            return Fail(sheet, file.IsOpen() ? DiscError::kNotRegularFile : DiscError::kCannotOpen,
                        "data file " + EscapeForDisplay(data.path) + " cannot be opened" +
                            (file.IsOpen() ? std::string(": not a regular file")
                                           : std::string(": ") + std::strerror(errno)));
        files.push_back(std::move(file));
    }
    image.reader = std::make_unique<CImageReader>(image.table, std::move(files));
    return {};
}

// The file a sheet stands beside under another extension, as the lookup
// finds it from the sheet's folder.
std::string DataBeside(const std::string& sheet, const char* extension) {
    const std::string found = Beside(sheet, extension);
    if (!found.empty())
        return BaseOf(found);
    return BaseOf(sheet.substr(0, sheet.size() - ExtensionOf(sheet).size()) + extension);
}

// The sheet's own lookup, and in the place of a data file it names that
// is missing, the data file the user named beside it (one such name only).
class CNamedDataLookup final : public CFileLookup {
public:
    CNamedDataLookup(CFileLookup& inner, std::string named)
        : inner_(inner), named_(std::move(named)) {}
    Result<DataFile> Find(const std::string& spelled, std::vector<std::string>& notes) override {
        Result<DataFile> found = inner_.Find(spelled, notes);
        if (found || found.Error().code != DiscError::kMissingFile ||
            (!taken_.empty() && taken_ != spelled))
            return found;
        struct stat st {};
        if (::stat(named_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return found;
        if (taken_.empty())
            notes.push_back("data file \"" + EscapeForDisplay(spelled) + "\" is missing; read " +
                            EscapeForDisplay(BaseOf(named_)) + ", the file named, in its place");
        taken_ = spelled;
        return DataFile{spelled, named_, st.st_size};
    }

private:
    CFileLookup& inner_;
    std::string named_;
    std::string taken_;
};

Result<void> ParseSheet(const std::string& sheet, const std::string& extension,
                        const std::string& bytes, std::int64_t size, std::int64_t offset,
                        CFileLookup& lookup, ImageTable& table) {
    if (extension == ".cue")
        return ParseCue(bytes, lookup, table);
    if (extension == ".toc")
        return ParseToc(bytes, lookup, table);
    if (extension == ".ccd")
        return ParseCcd(bytes, DataBeside(sheet, ".img"), lookup, table);
    if (extension == ".mds")
        return ParseMds(bytes, DataBeside(sheet, ".mdf"), lookup, table);
    return ParseNrg(bytes, offset, size, BaseOf(sheet), lookup, table);
}

// named: the data file the user named, whose sheet this is; empty when the
// sheet itself was named.
Result<void> OpenSheet(const std::string& sheet, const std::string& extension,
                       const std::string& named, OpenedImage& image) {
    std::string bytes;
    std::int64_t size = 0, offset = 0;
    if (Result<void> read = ReadSheet(sheet, bytes, &size, &offset, extension == ".nrg"); !read)
        return read;
    CFolderLookup lookup(FolderOf(sheet));
    const Result<void> parsed =
        ParseSheet(sheet, extension, bytes, size, offset, lookup, image.table);
    if (!parsed) {
        // A sheet that has lost its data file still lays out the one the
        // user named, when that is the only file it names.
        CNamedDataLookup instead(lookup, named);
        if (named.empty() || parsed.Error().code != DiscError::kMissingFile ||
            !ParseSheet(sheet, extension, bytes, size, offset, instead, image.table) ||
            image.table.files.size() != 1)
            return Fail(sheet, parsed.Error().code, parsed.Error().message);
    }
    return OpenFiles(sheet, image);
}

// A BIN or IMG alone: raw sectors from the disc's start, a sync at byte 0
// and the ISO 9660 descriptor at sector 16.
Result<void> OpenLone(const std::string& path, OpenedImage& image) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(path, DiscError::kCannotOpen, std::strerror(errno));
    const std::int64_t sectors = st.st_size / kSectorSize;
    if (sectors <= kDescriptorSector)
        return Fail(path, DiscError::kMalformedSheet,
                    "no sheet lies beside it and it is too short for a disc image of raw sectors");
    image.table = {};
    image.table.files.push_back({BaseOf(path), path, st.st_size});
    ImageTrack whole;
    whole.number = 1;
    whole.lsn = 0;
    whole.pieces.push_back({0, 0, sectors});
    image.table.tracks.push_back(whole);
    if (Result<void> opened = OpenFiles(path, image); !opened)
        return opened;
    std::uint8_t sector[kSectorSize];
    if (!image.reader->ReadRaw(0, 1, sector) || !HasSync(sector)) {
        if (std::string iso = ExplainIsoImage(path); !iso.empty())
            return Failure{DiscError::kMalformedSheet, std::move(iso)};
        return Fail(path, DiscError::kMalformedSheet,
                    "no sheet lies beside it and it does not begin with a raw sector's sync: "
                    "not a raw disc image");
    }
    const bool descriptor = image.reader->ReadRaw(kDescriptorSector, 1, sector) &&
                            (std::memcmp(sector + kDataFieldOffset + 1, "CD001", 5) == 0 ||
                             std::memcmp(sector + kMode1DataOffset + 1, "CD001", 5) == 0);
    if (!descriptor)
        return Fail(path, DiscError::kMalformedSheet,
                    "no sheet lies beside it and it holds no ISO 9660 descriptor at sector 16: "
                    "not a raw disc image");
    image.lone = true;
    return {};
}

// A CHD file: its own table, its sectors from its hunks.
constexpr char kChdExtension[] = ".chd";

Result<void> OpenChd(const std::string& path, OpenedImage& image) {
    platform::File file;
    if (Result<void> opened = OpenRegular(path, file); !opened)
        return opened;
    const auto identity = file.Identity();
    auto bytes = std::make_unique<CChdFileBytes>(std::move(file));
    ChdLayout layout;
    Failure parse;
    if (!ReadChdFile(*bytes, BaseOf(path), layout, image.table, parse))
        return Fail(path, parse.code, parse.message);
    image.table.files.front().path = path;
    std::vector<std::unique_ptr<CImageData>> data;
    data.push_back(std::make_unique<CChdData>(std::move(bytes), std::move(layout), identity));
    image.reader = std::make_unique<CImageReader>(image.table, std::move(data));
    return {};
}

} // namespace

Result<void> OpenImageFile(const std::string& path, OpenedImage& image) {
    const sources::ImageExtension* kind = sources::FindImageExtension(path);
    if (kind && kind->role == sources::ImageRole::kData) {
        // A data file beside its sheet opens through the sheet.
        for (const char* extension : kind->sheets)
            if (extension)
                if (const std::string sheet = Beside(path, extension); !sheet.empty())
                    return OpenSheet(sheet, extension, path, image);
        return OpenLone(path, image);
    }
    if (ExtensionOf(path) == kChdExtension)
        return OpenChd(path, image);
    return OpenSheet(path, ExtensionOf(path), {}, image);
}

Result<void> PlaceLoneTracks(const std::vector<int>& starts, OpenedImage& image) {
    ImageTable& table = image.table;
    const std::int64_t sectors = table.tracks.front().Sectors();
    std::vector<std::int64_t> at;
    for (int start : starts)
        if (start > 0 && start < sectors && (at.empty() || start > at.back()))
            at.push_back(start);
    if (at.empty())
        return Fail(table.files.front().path, DiscError::kNoMode2Track,
                    "no sheet lies beside it and its file system names no MPEG track file "
                    "(MPEGAV/*.DAT or MPEG2/*.MPG)");
    at.insert(at.begin(), 0);
    at.push_back(sectors);
    table.tracks.clear();
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        ImageTrack track;
        track.number = int(i + 1);
        track.lsn = at[i];
        track.pieces.push_back({0, at[i] * kSectorSize, at[i + 1] - at[i]});
        table.tracks.push_back(track);
    }
    return {};
}

} // namespace sevrin::disc::images
