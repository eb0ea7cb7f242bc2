#include "IsoImage.h"

#include <cstring>
#include <vector>

#include "IsoFileSystem.h"
#include "platform/Files.h"
#include "sevrin/Escape.h"

namespace sevrin::disc {

namespace {

constexpr int kDescriptorSector = 16;
constexpr std::size_t kRiffBytes = 12; // "RIFF", a length, "CDXA"

// Files of the disc's MPEG folders that begin as a DAT file does.
std::vector<std::string> RiffFiles(const UserDataRead& read, const IsoVolume& volume) {
    std::vector<std::string> found;
    for (const char* folder : {"MPEGAV", "MPEG2", "SEGMENT"})
        if (const IsoFolder* in = volume.Folder(folder))
            for (const IsoFile& file : in->files) {
                std::vector<std::uint8_t> head;
                if (file.folder || !ReadIsoFile(read, file, kRiffBytes, head) ||
                    head.size() < kRiffBytes || std::memcmp(head.data(), "RIFF", 4) != 0 ||
                    std::memcmp(head.data() + 8, "CDXA", 4) != 0)
                    continue;
                found.push_back(std::string(folder) + "/" + EscapeForDisplay(file.name));
            }
    return found;
}

} // namespace

std::string ExplainIsoImage(const std::string& path) {
    platform::File file = platform::File::OpenForReading(path);
    if (!file.IsOpen() || !file.IsRegular())
        return {};
    const std::int64_t size = file.Size();
    if (size % std::int64_t(kUserDataSize) != 0 ||
        size <= std::int64_t(kDescriptorSector) * std::int64_t(kUserDataSize))
        return {};
    const UserDataRead read = [&](int lsn, std::uint8_t* out) {
        const std::int64_t at = std::int64_t(lsn) * std::int64_t(kUserDataSize);
        return lsn >= 0 && at + std::int64_t(kUserDataSize) <= size &&
               file.ReadAt(at, out, kUserDataSize) == std::int64_t(kUserDataSize);
    };
    IsoVolume volume;
    if (ReadIsoVolume(read, volume) != IsoStatus::kOk)
        return {};
    const bool super = volume.Folder("MPEG2") || volume.Find("SVCD", "INFO.SVD");
    const bool video = volume.Find("VCD", "INFO.VCD") || volume.Folder("MPEGAV");
    if (!super && !video && !volume.Folder("SEGMENT"))
        return {};
    std::string text =
        EscapeForDisplay(path) + ": is an image of 2048-byte sectors of a " +
        (super ? "Super Video CD" : "Video CD") +
        ": it holds only the 2048-byte parts of the disc (its file system), while the MPEG "
        "tracks are Form 2 sectors of 2324 bytes that such an image cannot carry. A raw image "
        "is needed: \"cdrdao read-cd --read-raw\", or a BIN/CUE from a tool that reads raw "
        "sectors";
    const std::vector<std::string> riff = RiffFiles(read, volume);
    if (!riff.empty()) {
        text += "; its ";
        for (std::size_t i = 0; i < riff.size(); ++i)
            text += (i == 0 ? "" : i + 1 == riff.size() ? " and " : ", ") + riff[i];
        text += std::string(riff.size() == 1 ? " holds a DAT file" : " hold DAT files") +
                " with the RIFF header: convert " + (riff.size() == 1 ? "it" : "them") +
                " instead, from the image mounted";
    }
    return text;
}

} // namespace sevrin::disc
