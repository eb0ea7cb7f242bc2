/*
 * Finds the module's sysfs folder, locks its "config" file, maps "resource0" and serves both as
 * one seekable address space. LinuxPciBackend::Open does the set-up step by step and hands the
 * files and the mapping to a SysfsModule, which owns them from then on. Read and Write there cut a
 * transfer into 32-bit words, and ReadWord and WriteWord route each word to configuration space or
 * to the mapped registers. A refused word does not fail the transfer, so callers see success and
 * the full count.
 */
#include "platform/DriverLinux.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr unsigned long kModuleVendor = 0x1011;
constexpr unsigned long kModuleDevice = 0x000A;
constexpr std::uint32_t kFloatingBus = 0xFFFFFFFFu;
// Windows NT 4.0 as GetVersion gives it (build 1381 in the high word).
constexpr std::uint32_t kNtVersion = 0x05650004u;

std::optional<unsigned long> ReadHexFile(const std::string& path) {
    File file = File::OpenForReading(path);
    // One byte less than the buffer is read, so the text stays zero-terminated for strtoul.
    char text[32] = {};
    if (file.ReadAt(0, text, sizeof text - 1) <= 0)
        return std::nullopt;
    char* end = nullptr;
    // Base 16 accepts a leading "0x" and stops at the first other character: "0x1011" with a
    // newline gives 0x1011. Text without digits leaves end at the start.
    unsigned long value = std::strtoul(text, &end, 16);
    if (end == text)
        return std::nullopt;
    return value;
}

// Owns one mmap region; a null base means it owns nothing. MAP_FAILED is not null, so it must be
// ruled out before a Mapping is built.
class Mapping {
public:
    Mapping() = default;
    Mapping(void* base, std::size_t size) : base_(base), size_(size) {}
    ~Mapping() {
        if (base_)
            ::munmap(base_, size_);
    }
    // The source is emptied so that its destructor does not unmap the region the new owner uses.
    Mapping(Mapping&& o) noexcept : base_(o.base_), size_(o.size_) {
        o.base_ = nullptr;
        o.size_ = 0;
    }
    Mapping& operator=(Mapping&&) = delete;
    std::uint8_t* bytes() const { return static_cast<std::uint8_t*>(base_); }
    std::size_t size() const { return size_; }

private:
    void* base_ = nullptr;
    std::size_t size_ = 0;
};

class SysfsModule : public DriverDevice {
public:
    SysfsModule(File config, std::int64_t configSize, File region, Mapping map)
        : config_(std::move(config)), configSize_(configSize), region_(std::move(region)),
          map_(std::move(map)) {}

    // Any offset is accepted; the range is checked later, word by word.
    bool Seek(std::uint32_t offset) override {
        position_ = offset;
        return true;
    }

    bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        // The last word may be copied in part: a count of 6 reads two words and keeps two bytes of
        // the second, so out is not overrun.
        for (std::uint32_t i = 0; i < count; i += 4) {
            std::uint32_t word = ReadWord(position_ + i);
            std::memcpy(out + i, &word, std::min<std::uint32_t>(4, count - i));
        }
        position_ += count;
        *done = count;
        return true;
    }

    bool Write(const void* data, std::uint32_t count, std::uint32_t* done) override {
        auto* in = static_cast<const std::uint8_t*>(data);
        // Only whole words are written: a count of 6 writes one word, while the position still
        // moves on by 6.
        for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
            std::uint32_t word;
            std::memcpy(&word, in + i, 4);
            WriteWord(position_ + i, word);
        }
        position_ += count;
        *done = count;
        return true;
    }

    bool IoControl(std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t,
                   std::uint32_t* returned) override {
        *returned = 0; // the NT path sends no requests
        return false;
    }

private:
    // Any word that touches the window belongs to it; one that runs past
    // its end reaches nothing.
    static bool InConfigWindow(std::uint64_t a) {
        // A word at 0x6FFFE ends at 0x70002 and so belongs to the window; one at 0x6FFFC ends
        // exactly at 0x70000 and goes to the mapping.
        return a + 4 > kConfigWindowBase && a < kConfigWindowBase + kConfigWindowSize;
    }
    // Configuration space is dwords: an unaligned one would read or change
    // bytes of two registers. Beyond the end of a short "config" file sysfs
    // reads nothing and writes nothing.
    bool WholeInConfigWindow(std::uint64_t a) const {
        // With a 64-byte file, 0x7003C passes (60 + 4 = 64) and 0x70040 does not (64 + 4 = 68).
        return a % 4 == 0 && a >= kConfigWindowBase &&
               a + 4 <= kConfigWindowBase + kConfigWindowSize &&
               std::int64_t(a - kConfigWindowBase) + 4 <= configSize_;
    }
    // Registers may have read side effects: only whole aligned words
    // inside the mapping are touched.
    bool InMapping(std::uint64_t a) const { return a % 4 == 0 && a + 4 <= map_.size(); }

    std::uint32_t ReadWord(std::uint64_t a) {
        if (InConfigWindow(a)) {
            std::uint32_t word = kFloatingBus;
            if (!WholeInConfigWindow(a) ||
                config_.ReadAt(std::int64_t(a - kConfigWindowBase), &word, 4) != 4)
                return kFloatingBus;
            return word;
        }
        if (!InMapping(a))
            return kFloatingBus;
        // Volatile keeps the compiler from dropping or merging register reads. The mapping starts
        // on a page boundary, so an aligned offset gives an aligned address.
        return *reinterpret_cast<volatile std::uint32_t*>(map_.bytes() + a);
    }

    void WriteWord(std::uint64_t a, std::uint32_t word) {
        if (InConfigWindow(a)) {
            // The result is ignored: a failed write is dropped like a refused one.
            if (WholeInConfigWindow(a))
                (void)config_.WriteAt(std::int64_t(a - kConfigWindowBase), &word, 4);
            return;
        }
        if (InMapping(a))
            *reinterpret_cast<volatile std::uint32_t*>(map_.bytes() + a) = word;
    }

    // Members are destroyed in reverse order, so the region is unmapped before config_ closes and
    // gives up the lock to the next opener.
    File config_;
    std::int64_t configSize_;
    File region_;
    Mapping map_;
    // 64 bits wide, so moving past 0xFFFFFFFF does not wrap round to the first registers.
    std::uint64_t position_ = 0;
};

} // namespace

std::optional<std::string> FindModuleDevice(const std::string& root) {
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the choice among several modules repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string folder = root + "/" + name;
        // An unreadable or missing file gives an empty optional, which equals no id, so that
        // folder is passed over.
        if (ReadHexFile(folder + "/vendor") == kModuleVendor &&
            ReadHexFile(folder + "/device") == kModuleDevice)
            return folder;
    }
    return std::nullopt;
}

LinuxPciBackend::LinuxPciBackend(std::string root) : root_(std::move(root)) {}

std::uint32_t LinuxPciBackend::SystemVersion() {
    return kNtVersion;
}

namespace {

std::string AccessHint(const std::string& folder) {
    return "run as root or give your user read and write access to " + folder + "/config and " +
           folder + "/resource0";
}

} // namespace

std::unique_ptr<DriverDevice> LinuxPciBackend::Open(const std::string& path, unsigned, unsigned,
                                                    unsigned) {
    failure_.clear();
    // Another path fails with failure_ left empty, so OpenFailure then has no reason to give.
    if (path != kNtDriverPath)
        return nullptr;
    std::optional<std::string> folder = FindModuleDevice(root_);
    if (!folder) {
        failure_ = "No capture module (PCI device 1011:000a) under " + root_ +
                   ". Is the module seated, and is this the machine it is in?";
        return nullptr;
    }
    const std::string configPath = *folder + "/config";
    const std::string regionPath = *folder + "/resource0";
    File config = File::OpenForReadWrite(configPath);
    if (!config.IsOpen()) {
        // Copied at once, because building the message may change errno.
        int error = errno;
        failure_ =
            error == EACCES || error == EPERM
                ? "Permission denied opening " + configPath + ": " + AccessHint(*folder) + "."
                : "Cannot open " + configPath + ": " + std::strerror(error) + ".";
        return nullptr;
    }
    struct stat info;
    // A sysfs file without write permission has no store: writes would fail.
    if (::fstat(config.Descriptor(), &info) != 0 || !(info.st_mode & 0222)) {
        failure_ = configPath + " is not writable: " + AccessHint(*folder) + ".";
        return nullptr;
    }
    // Saved now, because info is filled again for "resource0" below.
    const std::int64_t configSize = info.st_size;
    // One opener at a time, as the NT driver admits.
    if (!config.TryLockExclusive()) {
        failure_ = "The capture module at " + *folder +
                   " is in use by another process (or another opener in this one); "
                   "close it there first.";
        return nullptr;
    }
    // The lock is already held here, so a refused opener does not get as far as mapping the
    // registers. The failure returns below close config, which releases it.
    File region = File::OpenForReadWrite(regionPath);
    if (!region.IsOpen()) {
        int error = errno;
        if (error == ENOENT)
            failure_ = "The capture module at " + *folder +
                       " has no resource0: its base region 0 is not exposed (is the device "
                       "enabled? try: echo 1 > " +
                       *folder + "/enable as root).";
        else if (error == EACCES || error == EPERM)
            failure_ = "Permission denied opening " + regionPath + ": " + AccessHint(*folder) + ".";
        else
            failure_ = "Cannot open " + regionPath + ": " + std::strerror(error) + ".";
        return nullptr;
    }
    if (::fstat(region.Descriptor(), &info) != 0 || info.st_size <= 0) {
        failure_ = regionPath + " is empty: base region 0 of the module has no address assigned.";
        return nullptr;
    }
    std::size_t size = std::size_t(info.st_size);
    // MAP_SHARED makes stores reach the device; a private mapping would keep them in a copy of the
    // page.
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, region.Descriptor(), 0);
    if (base == MAP_FAILED) {
        failure_ = "Cannot map " + regionPath + ": " + std::strerror(errno) + ".";
        return nullptr;
    }
    return std::make_unique<SysfsModule>(std::move(config), configSize, std::move(region),
                                         Mapping(base, size));
}

std::string LinuxPciBackend::OpenFailure() const {
    return failure_;
}

} // namespace platform
