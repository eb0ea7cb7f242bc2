#include "sevrin/SourceNames.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace sevrin::sources {

namespace {

// A drive that is not there (no disc, unplugged) is still a drive: its
// open says what is wrong.
constexpr const char* kDevices = "/dev/";

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Where the extension of a file name begins; its size when it has none.
std::size_t ExtensionAt(const std::string& name) {
    const std::size_t first = name.find_first_not_of('.');
    const std::size_t dot = name.rfind('.');
    if (first == std::string::npos || dot == std::string::npos || dot < first)
        return name.size();
    return dot;
}

bool VolumeIdIsSafe(const std::string& volumeId) {
    // A volume id is the disc's own text: used only when it cannot climb out
    // of the destination or confuse a terminal.
    return !volumeId.empty() && volumeId != "." && volumeId != ".." &&
           std::all_of(volumeId.begin(), volumeId.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
           });
}

} // namespace

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    std::string extension = name.substr(ExtensionAt(name));
    std::transform(extension.begin(), extension.end(), extension.begin(), LowerAscii);
    return extension;
}

std::string StemOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    return name.substr(0, ExtensionAt(name));
}

bool IsDatName(const std::string& path) {
    return ExtensionOf(path) == kDatExtension;
}

bool IsRiffHead(const char* head, std::size_t size) {
    return size >= kRiffTagSize && std::memcmp(head, kRiffTag, kRiffTagSize) == 0;
}

const ImageExtension* FindImageExtension(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    for (const ImageExtension& image : kImageExtensions)
        if (extension == image.extension)
            return &image;
    return nullptr;
}

bool IsImageName(const std::string& path) {
    return FindImageExtension(path) != nullptr;
}

std::string ImageExtensionList(const char* separator, const char* prefix) {
    std::string list;
    for (const ImageExtension& image : kImageExtensions)
        list += (list.empty() ? "" : separator) + std::string(prefix) + image.extension;
    return list;
}

SourceKind KindOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 ? S_ISBLK(st.st_mode) : path.rfind(kDevices, 0) == 0)
        return SourceKind::kDrive;
    return IsImageName(path) ? SourceKind::kImage : SourceKind::kDatFile;
}

std::string DiscFolderName(const std::string& path, SourceKind kind, const std::string& volumeId) {
    if (kind == SourceKind::kDrive && VolumeIdIsSafe(volumeId))
        return volumeId;
    return kind == SourceKind::kDrive ? FileNameOf(path) : StemOf(path);
}

} // namespace sevrin::sources
