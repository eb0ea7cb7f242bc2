#include "VcdFiles.h"

#include <algorithm>
#include <cstring>

#include "DiscSector.h"

namespace sevrin::disc {

namespace {

constexpr int kDescriptorSector = 16;
constexpr std::size_t kUserData = 2048;
constexpr std::size_t kRootRecord = 156;
constexpr std::size_t kMinRecord = 34;
// A Video CD's folders fill a sector or two; these bounds are far above.
constexpr std::uint32_t kMaxFolderSectors = 32;
constexpr std::size_t kMaxFiles = 512;
constexpr std::uint8_t kFolderFlag = 0x02;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The 2048 bytes of user data of a Mode 1 or Mode 2 Form 1 sector.
bool ReadUserData(CDiscReader& reader, int lsn, std::uint8_t* out) {
    std::uint8_t raw[kRawSectorSize];
    if (lsn < 0 || !reader.ReadRaw(lsn, 1, raw))
        return false;
    const std::size_t at = raw[15] == 1 ? 16 : raw[15] == 2 ? 24 : 0;
    if (at == 0)
        return false;
    std::memcpy(out, raw + at, kUserData);
    return true;
}

struct Record {
    std::string name;
    std::uint32_t lsn;
    std::uint32_t bytes;
    bool folder;
};

std::vector<Record> ReadFolder(CDiscReader& reader, std::uint32_t lsn, std::uint32_t bytes) {
    std::vector<Record> records;
    const std::uint32_t sectors =
        std::min<std::uint32_t>((bytes + kUserData - 1) / kUserData, kMaxFolderSectors);
    std::uint8_t data[kUserData];
    for (std::uint32_t s = 0; s < sectors; ++s) {
        if (lsn + s > std::uint32_t(1) << 30 || !ReadUserData(reader, int(lsn + s), data))
            break;
        std::size_t at = 0;
        while (at + kMinRecord <= kUserData && records.size() < kMaxFiles) {
            const std::size_t length = data[at];
            if (length == 0)
                break; // the rest of the sector is padding
            const std::size_t nameLength = data[at + 32];
            if (length < kMinRecord || at + length > kUserData || 33 + nameLength > length)
                break;
            Record record;
            record.lsn = Le32(data + at + 2);
            record.bytes = Le32(data + at + 10);
            record.folder = (data[at + 25] & kFolderFlag) != 0;
            record.name.assign(reinterpret_cast<const char*>(data + at + 33), nameLength);
            records.push_back(std::move(record));
            at += length;
        }
    }
    return records;
}

// "AVSEQ01.DAT;1" -> "AVSEQ01" when it ends in extension.
std::string Stem(const std::string& name, const char* extension) {
    std::string stem = name.substr(0, name.find(';'));
    const auto dot = stem.find('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string ext = stem.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (ext != extension)
        return {};
    return stem.substr(0, dot);
}

} // namespace

std::vector<VcdFile> FindVcdFiles(CDiscReader& reader) {
    std::vector<VcdFile> files;
    std::uint8_t descriptor[kUserData];
    if (!ReadUserData(reader, kDescriptorSector, descriptor) || descriptor[0] != 1 ||
        std::memcmp(descriptor + 1, "CD001", 5) != 0)
        return files;
    const std::uint8_t* root = descriptor + kRootRecord;
    for (const Record& folder : ReadFolder(reader, Le32(root + 2), Le32(root + 10))) {
        const char* extension = folder.name == "MPEGAV"  ? ".DAT"
                                : folder.name == "MPEG2" ? ".MPG"
                                                         : nullptr;
        if (!folder.folder || !extension)
            continue;
        for (const Record& file : ReadFolder(reader, folder.lsn, folder.bytes)) {
            const std::string stem = file.folder ? std::string() : Stem(file.name, extension);
            if (!stem.empty() && files.size() < kMaxFiles)
                files.push_back({stem,
                                 int(std::min<std::uint32_t>(file.lsn, std::uint32_t(1) << 30)),
                                 file.bytes});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const VcdFile& a, const VcdFile& b) { return a.lsn < b.lsn; });
    return files;
}

} // namespace sevrin::disc
