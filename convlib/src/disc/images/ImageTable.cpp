#include "images/ImageTable.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "images/SheetText.h"
#include "sevrin/Escape.h"

namespace sevrin::disc::images {

namespace {

// A folder holds far fewer files; the case-insensitive search stops there.
constexpr int kMaxFolderEntries = 100000;

std::string Quoted(const std::string& spelled) {
    return "\"" + EscapeForDisplay(spelled) + "\"";
}

// True when the relative name climbs out of the folder it is read from.
bool LeavesFolder(const std::string& name) {
    int depth = 0;
    std::size_t at = 0;
    while (at <= name.size()) {
        std::size_t end = name.find('/', at);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(at, end - at);
        if (part == "..") {
            if (--depth < 0)
                return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        at = end + 1;
    }
    return false;
}

// The one name of folder that equals base in any case.
std::string OtherCase(const std::string& folder, const std::string& base) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    int seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxFolderEntries)
            break;
        if (SameWord(entry->d_name, base) && base != entry->d_name) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool IsWindowsAbsolute(const std::string& name) {
    return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name[1] == ':' && name[2] == '/';
}

} // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<DataFile> CFolderLookup::Find(const std::string& spelled, std::vector<std::string>& notes) {
    DataFile file;
    file.spelled = spelled;
    if (spelled.empty())
        return Failure{DiscError::kMalformedSheet, "names a data file without a name"};
    std::string name = spelled;
    struct stat st {};
    // Sheets written on Windows separate folders with backslashes.
    if (name.find('\\') != std::string::npos && ::stat((folder_ + "/" + name).c_str(), &st) != 0)
        std::replace(name.begin(), name.end(), '\\', '/');
    std::string path;
    if (IsWindowsAbsolute(name)) {
        // A drive letter of another system: the file is looked for beside
        // the sheet.
        path = folder_ + "/" + BaseOf(name);
        notes.push_back("data file " + Quoted(spelled) + " is a Windows path; read " +
                        EscapeForDisplay(path) + " instead");
    } else if (!name.empty() && name[0] == '/') {
        path = name;
        notes.push_back("data file " + Quoted(spelled) + " lies outside the sheet's folder");
    } else {
        path = folder_ + "/" + name;
        if (LeavesFolder(name))
            notes.push_back("data file " + Quoted(spelled) + " lies outside the sheet's folder");
    }
    if (::stat(path.c_str(), &st) != 0) {
        const int why = errno;
        const std::string other = why == ENOENT ? OtherCase(FolderOf(path), BaseOf(path)) : "";
        if (other.empty())
            return Failure{why == ENOENT ? DiscError::kMissingFile : DiscError::kUnreadableImage,
                           "names data file " + Quoted(spelled) + ", which " +
                               (why == ENOENT
                                    ? std::string("is missing")
                                    : "cannot be opened: " + std::string(std::strerror(why))) +
                               " (" + EscapeForDisplay(path) + ")"};
        path = FolderOf(path) + "/" + other;
        notes.push_back("data file " + Quoted(spelled) + " is missing; read " +
                        EscapeForDisplay(other) + ", which differs from it only in case");
        if (::stat(path.c_str(), &st) != 0)
            return Failure{DiscError::kMissingFile,
                           "names data file " + Quoted(spelled) + ", which is missing"};
    }
    const char* what = nullptr;
    if (S_ISDIR(st.st_mode))
        what = "a folder";
    else if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))
        what = "a device";
    else if (S_ISFIFO(st.st_mode))
        what = "a FIFO";
    else if (!S_ISREG(st.st_mode))
        what = "not a regular file";
    if (what)
        return Failure{DiscError::kNotRegularFile,
                       "names data file " + Quoted(spelled) + ", which is " + what +
                           ", not a data file (" + EscapeForDisplay(path) + ")"};
    file.path = path;
    file.size = st.st_size;
    return file;
}

int AddFile(ImageTable& table, CFileLookup& lookup, const std::string& spelled, Failure& error) {
    for (std::size_t i = 0; i < table.files.size(); ++i)
        if (table.files[i].spelled == spelled)
            return int(i);
    Result<DataFile> file = lookup.Find(spelled, table.notes);
    if (!file) {
        error = file.Error();
        return -1;
    }
    table.files.push_back(std::move(*file));
    return int(table.files.size() - 1);
}

int ImageTrack::MainFile() const {
    std::int64_t at = 0;
    for (const Piece& piece : pieces) {
        if (piece.file >= 0 && at + piece.sectors > pregap)
            return piece.file;
        at += piece.sectors;
    }
    for (const Piece& piece : pieces)
        if (piece.file >= 0)
            return piece.file;
    return -1;
}

void PlaceTracks(ImageTable& table) {
    std::int64_t next = 0;
    for (std::size_t i = 0; i < table.tracks.size(); ++i) {
        ImageTrack& track = table.tracks[i];
        if (track.lsn < 0)
            track.lsn = i == 0 ? 0 : next + track.pregap;
        next = track.End();
    }
}

std::string TrackText(int number) {
    return "track " + std::to_string(number);
}

bool CheckTable(const ImageTable& table, Failure& error) {
    if (table.tracks.empty())
        return error.Fail(DiscError::kMalformedSheet, "lists no track");
    if (table.tracks.front().number != 1)
        return error.Fail(DiscError::kMalformedSheet,
                          "its first track is numbered " +
                              std::to_string(table.tracks.front().number) +
                              ", not 1: a disc's tracks are numbered from 1");
    for (std::size_t i = 0; i < table.tracks.size(); ++i) {
        const ImageTrack& track = table.tracks[i];
        const std::string name = TrackText(track.number);
        if (track.number > kMaxTrackNumber)
            return error.Fail(DiscError::kMalformedSheet,
                              "lists " + name + ": a disc has at most 99 tracks");
        if (i > 0 && track.number != table.tracks[i - 1].number + 1)
            return error.Fail(DiscError::kMalformedSheet,
                              "lists " + name + " after " + TrackText(table.tracks[i - 1].number) +
                                  ": tracks follow each other by one");
        for (const Piece& piece : track.pieces)
            if (piece.sectors > kMaxDiscSectors || piece.offset > (std::int64_t(1) << 50))
                return error.Fail(DiscError::kMalformedSheet, name + " is larger than any disc");
        if (track.lsn > kMaxDiscSectors || track.pregap > kMaxDiscSectors ||
            track.Sectors() > kMaxDiscSectors || track.End() > kMaxDiscSectors)
            return error.Fail(DiscError::kMalformedSheet, name + " lies beyond any disc's end");
        if (track.Sectors() - track.pregap <= 0)
            return error.Fail(DiscError::kMalformedSheet, name + " has no sectors (zero length)");
        if (track.pregap < 0 || track.lsn < 0)
            return error.Fail(DiscError::kMalformedSheet, name + " has no place on the disc");
        for (const Piece& piece : track.pieces) {
            if (piece.sectors < 0)
                return error.Fail(DiscError::kMalformedSheet, name + " has a part of no length");
            if (piece.file < 0)
                continue;
            if (std::size_t(piece.file) >= table.files.size())
                return error.Fail(DiscError::kMalformedSheet, name + " lies in no data file");
            const DataFile& file = table.files[std::size_t(piece.file)];
            const std::int64_t end = piece.offset + piece.sectors * track.sectorSize;
            if (piece.offset < 0 || end > file.size)
                return error.Fail(DiscError::kImageTooShort,
                                  name + " lies past the end of data file \"" +
                                      EscapeForDisplay(file.spelled) +
                                      "\" (its sectors end at byte " + std::to_string(end) +
                                      ", the file holds " + std::to_string(file.size) + ")");
        }
        if (i > 0) {
            const ImageTrack& before = table.tracks[i - 1];
            if (track.lsn - track.pregap < before.End())
                return error.Fail(DiscError::kMalformedSheet, name + " begins before " +
                                                                  TrackText(before.number) +
                                                                  " ends: its index goes back");
        }
    }
    return true;
}

std::vector<Extent> ExtentsOf(const ImageTable& table) {
    std::vector<Extent> extents;
    for (const ImageTrack& track : table.tracks) {
        std::int64_t lsn = track.lsn - track.pregap;
        for (const Piece& piece : track.pieces) {
            if (piece.sectors > 0)
                extents.push_back(
                    {lsn, piece.sectors, piece.file, piece.offset, track.sectorSize, track.mode});
            lsn += piece.sectors;
        }
    }
    return extents;
}

std::int64_t LastLsnOf(const ImageTable& table, std::size_t track) {
    if (track + 1 < table.tracks.size())
        return table.tracks[track + 1].lsn - 1;
    return table.tracks[track].End() - 1;
}

} // namespace sevrin::disc::images
