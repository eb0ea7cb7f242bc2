#pragma once
// What a source's name says: its extension by the one cut rule, whether it
// is a DAT file or a disc image, and the names of a disc's outputs' folder.
// Front ends and the library ask here; none restates a rule beside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sevrin::sources {

enum class SourceKind {
    kDatFile, // anything that is not an image or a drive: converted as a DAT file
    kImage,   // a name of kImageExtensions
    kDrive,   // a block device, or a path under /dev/ that is not there
};

// The last part of path, after its last "/".
std::string FileNameOf(const std::string& path);
// The one cut rule of a source's name: its extension runs from the last "."
// of its file name that is not one of the name's leading dots, in lower
// case ("movie.part1.DAT" has ".dat"; ".hidden" and "..dat" have none).
std::string ExtensionOf(const std::string& path);
// The file name without its extension: "movie.part1", ".hidden". What the
// run names a DAT file's outputs after and a disc image's folder after.
std::string StemOf(const std::string& path);

// A DAT file is named "*.dat" in any case; its raw sectors follow a RIFF
// header of this size, which begins with kRiffTag.
inline constexpr char kDatExtension[] = ".dat";
inline constexpr std::int64_t kRiffHeaderSize = 44;
inline constexpr char kRiffTag[] = "RIFF";
inline constexpr std::size_t kRiffTagSize = sizeof kRiffTag - 1;
bool IsDatName(const std::string& path);
// Whether the first bytes of a file are a RIFF header's tag.
bool IsRiffHead(const char* head, std::size_t size);

// How a disc image file is opened.
enum class ImageRole {
    kSheet, // read by its format's own reader
    kData,  // raw sectors: through a sheet of `sheets` beside it, else alone
};
struct ImageExtension {
    const char* extension;
    ImageRole role = ImageRole::kSheet;
    // A data file's sheets, looked for beside it in this order.
    std::array<const char*, 2> sheets = {};
};
// Every disc image's extension, in the order the texts list them; a new
// format adds its row (and its reader where ImageFiles opens sheets).
inline constexpr ImageExtension kImageExtensions[] = {
    {".cue"},
    {".toc"},
    {".nrg"},
    {".ccd"},
    {".mds"},
    {".chd"},
    {".bin", ImageRole::kData, {".cue", ".toc"}},
    {".img", ImageRole::kData, {".ccd", ".cue"}},
    {".mdf", ImageRole::kData, {".mds"}},
};
// The row of path's extension; null when path names no disc image.
const ImageExtension* FindImageExtension(const std::string& path);
bool IsImageName(const std::string& path);
// The extensions joined as a text lists them: ".cue, .toc, ..." with ", ",
// the patterns "*.cue *.toc ..." with prefix "*" and " ".
std::string ImageExtensionList(const char* separator, const char* prefix = "");

// What path is, from the file system and its name (nothing is read); a
// path under /dev/ that is not there is a drive.
SourceKind KindOfPath(const std::string& path);

// The folder of a disc's outputs, so that two discs' tracks of one name
// never meet: an image's file name without its extension (StemOf:
// "/media/movie-cd1.cue" gives "movie-cd1"); a drive's volume id when it
// is made of A-Z, 0-9, '_' and '.' alone and is not "." or "..", else its
// device name ("sr0").
std::string DiscFolderName(const std::string& path, SourceKind kind,
                           const std::string& volumeId = {});

} // namespace sevrin::sources
