#include "IsoFileSystem.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "DiscReader.h"
#include "DiscSector.h"

namespace sevrin::disc {

namespace {

// Volume descriptors start at sector 16; a disc has a handful of them.
constexpr int kFirstDescriptor = 16;
constexpr int kMaxDescriptors = 32;
constexpr std::uint8_t kPrimaryDescriptor = 1;
constexpr std::uint8_t kTerminator = 255;
constexpr const char kStandardId[] = "CD001";

// Offsets in the primary volume descriptor.
constexpr std::size_t kVolumeIdAt = 40;
constexpr std::size_t kVolumeIdSize = 32;
constexpr std::size_t kVolumeBlocksAt = 80;
constexpr std::size_t kBlockSizeAt = 128;
constexpr std::size_t kRootRecordAt = 156;

// Offsets in a directory record.
constexpr std::size_t kRecordMinSize = 33;
constexpr std::size_t kExtentAt = 2;
constexpr std::size_t kSizeAt = 10;
constexpr std::size_t kFlagsAt = 25;
constexpr std::size_t kNameLengthAt = 32;
constexpr std::size_t kNameAt = 33;
constexpr std::uint8_t kFolderFlag = 0x02;

std::uint32_t Little32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t Little16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

std::string TrimmedRight(const std::uint8_t* p, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(p), size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

// "AVSEQ01.DAT;1" -> "AVSEQ01.DAT"; "README.;1" -> "README".
std::string FileName(const std::uint8_t* p, std::size_t size) {
    std::string name(reinterpret_cast<const char*>(p), size);
    if (const auto version = name.rfind(';'); version != std::string::npos)
        name.erase(version);
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

// A record's extent and size, when they can be on a CD.
bool ReadExtent(const std::uint8_t* record, IsoFile& file) {
    const std::uint32_t lsn = Little32(record + kExtentAt);
    file.size = Little32(record + kSizeAt);
    if (lsn > kMaxLsn || file.size / kUserDataSize > kMaxLsn)
        return false;
    file.lsn = int(lsn);
    file.folder = (record[kFlagsAt] & kFolderFlag) != 0;
    return true;
}

// The records of a folder: a record never crosses a sector, and a length
// of zero pads the rest of the sector. False when its first sector cannot
// be read; a later one that cannot ends the folder there.
bool ReadFolder(const UserDataRead& read, const IsoFile& folder, std::vector<IsoFile>& files) {
    const std::uint32_t bytes = std::min(folder.size, kMaxFolderBytes);
    const int sectors = int((bytes + kUserDataSize - 1) / kUserDataSize);
    std::array<std::uint8_t, kUserDataSize> block{};
    for (int s = 0; s < sectors; ++s) {
        if (!read(folder.lsn + s, block.data()))
            return s > 0;
        std::size_t at = 0;
        while (at + kRecordMinSize <= kUserDataSize) {
            const std::size_t length = block[at];
            if (length < kRecordMinSize || at + length > kUserDataSize)
                break;
            const std::uint8_t* record = block.data() + at;
            at += length;
            const std::size_t nameLength = record[kNameLengthAt];
            if (nameLength == 0 || kNameAt + nameLength > length)
                continue;
            // The folder itself and its parent.
            if (nameLength == 1 && (record[kNameAt] == 0 || record[kNameAt] == 1))
                continue;
            IsoFile file;
            if (!ReadExtent(record, file))
                continue;
            file.name = FileName(record + kNameAt, nameLength);
            if (files.size() >= kMaxFolderEntries)
                return true;
            files.push_back(std::move(file));
        }
    }
    return true;
}

} // namespace

bool UserDataOfRawSector(const std::uint8_t* raw, std::uint8_t* out) {
    if (!HasSync(raw))
        return false;
    switch (raw[kModeOffset]) {
    case kMode1:
        std::memcpy(out, raw + kMode1DataOffset, kUserDataSize);
        return true;
    case kMode2:
        if (raw[kSubheaderOffset + 2] & kSubmodeForm2)
            return false;
        std::memcpy(out, raw + kDataFieldOffset, kUserDataSize);
        return true;
    default:
        return false;
    }
}

UserDataRead UserDataOf(CDiscReader& reader) {
    return [&reader](int lsn, std::uint8_t* out) {
        std::array<std::uint8_t, kSectorSize> raw{};
        return reader.ReadRaw(lsn, 1, raw.data()) && UserDataOfRawSector(raw.data(), out);
    };
}

const IsoFolder* IsoVolume::Folder(const std::string& name) const {
    for (const IsoFolder& folder : folders)
        if (folder.name == name)
            return &folder;
    return nullptr;
}

const IsoFile* IsoVolume::Find(const std::string& folder, const std::string& name) const {
    if (const IsoFolder* in = Folder(folder))
        for (const IsoFile& file : in->files)
            if (!file.folder && file.name == name)
                return &file;
    return nullptr;
}

IsoStatus ReadIsoVolume(const UserDataRead& read, IsoVolume& volume) {
    volume = IsoVolume{};
    std::array<std::uint8_t, kUserDataSize> block{};
    bool found = false;
    for (int i = 0; i < kMaxDescriptors && !found; ++i) {
        if (!read(kFirstDescriptor + i, block.data()))
            return IsoStatus::kNoVolume;
        if (std::memcmp(block.data() + 1, kStandardId, 5) != 0 || block[0] == kTerminator)
            return IsoStatus::kNoVolume;
        found = block[0] == kPrimaryDescriptor;
    }
    if (!found || Little16(block.data() + kBlockSizeAt) != kUserDataSize)
        return IsoStatus::kNoVolume;
    volume.volumeId = TrimmedRight(block.data() + kVolumeIdAt, kVolumeIdSize);
    volume.blocks = Little32(block.data() + kVolumeBlocksAt);

    const std::uint8_t* rootRecord = block.data() + kRootRecordAt;
    IsoFile root;
    if (rootRecord[0] < kRecordMinSize || !ReadExtent(rootRecord, root) || !root.folder)
        return IsoStatus::kUnreadableRoot;
    if (!ReadFolder(read, root, volume.root))
        return IsoStatus::kUnreadableRoot;

    // One level down, the Video CD's folders, each once: no folder is read
    // twice, whatever the records point at.
    for (const IsoFile& entry : volume.root) {
        if (!entry.folder || volume.Folder(entry.name))
            continue;
        const bool wanted = std::any_of(std::begin(kVideoCdFolders), std::end(kVideoCdFolders),
                                        [&](const char* name) { return entry.name == name; });
        if (!wanted)
            continue;
        IsoFolder folder{entry.name, {}};
        if (ReadFolder(read, entry, folder.files))
            volume.folders.push_back(std::move(folder));
    }
    return IsoStatus::kOk;
}

bool ReadIsoFile(const UserDataRead& read, const IsoFile& file, std::size_t maxBytes,
                 std::vector<std::uint8_t>& out) {
    const std::size_t bytes = std::min<std::size_t>(file.size, maxBytes);
    out.assign(bytes, 0);
    std::array<std::uint8_t, kUserDataSize> block{};
    for (std::size_t done = 0; done < bytes; done += kUserDataSize) {
        if (!read(file.lsn + int(done / kUserDataSize), block.data()))
            return false;
        std::memcpy(out.data() + done, block.data(),
                    std::min(std::size_t(kUserDataSize), bytes - done));
    }
    return true;
}

} // namespace sevrin::disc
