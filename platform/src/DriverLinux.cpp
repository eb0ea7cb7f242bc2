#include "platform/DriverLinux.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr unsigned long kModuleVendor = 0x1011;
constexpr unsigned long kModuleDevice = 0x000A;
constexpr std::uint32_t kFloatingBus = 0xFFFFFFFFu;
// Windows NT 4.0 as GetVersion gives it (build 1381 in the high word).
constexpr std::uint32_t kNtVersion = 0x05650004u;

std::optional<unsigned long> ReadHexFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[32] = {};
    ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 16);
    if (end == text)
        return std::nullopt;
    return value;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class Mapping {
public:
    Mapping() = default;
    Mapping(void* base, std::size_t size) : base_(base), size_(size) {}
    ~Mapping() {
        if (base_)
            ::munmap(base_, size_);
    }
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
    SysfsModule(Descriptor config, Descriptor region, Mapping map)
        : config_(std::move(config)), region_(std::move(region)), map_(std::move(map)) {}

    bool Seek(std::uint32_t offset) override {
        position_ = offset;
        return true;
    }

    bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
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
        return a + 4 > kConfigWindowBase && a < kConfigWindowBase + kConfigWindowSize;
    }
    static bool WholeInConfigWindow(std::uint64_t a) {
        return a >= kConfigWindowBase && a + 4 <= kConfigWindowBase + kConfigWindowSize;
    }

    std::uint32_t ReadWord(std::uint64_t a) {
        if (InConfigWindow(a)) {
            std::uint32_t word = kFloatingBus;
            if (!WholeInConfigWindow(a) ||
                ::pread(config_.get(), &word, 4, off_t(a - kConfigWindowBase)) != 4)
                return kFloatingBus;
            return word;
        }
        if (a + 4 > map_.size())
            return kFloatingBus;
        if (a % 4 == 0)
            return *reinterpret_cast<volatile std::uint32_t*>(map_.bytes() + a);
        std::uint32_t word;
        std::memcpy(&word, map_.bytes() + a, 4);
        return word;
    }

    void WriteWord(std::uint64_t a, std::uint32_t word) {
        if (InConfigWindow(a)) {
            if (WholeInConfigWindow(a))
                (void)!::pwrite(config_.get(), &word, 4, off_t(a - kConfigWindowBase));
            return;
        }
        if (a + 4 > map_.size())
            return;
        if (a % 4 == 0)
            *reinterpret_cast<volatile std::uint32_t*>(map_.bytes() + a) = word;
        else
            std::memcpy(map_.bytes() + a, &word, 4);
    }

    Descriptor config_;
    Descriptor region_;
    Mapping map_;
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
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string folder = root + "/" + name;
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

std::unique_ptr<DriverDevice> LinuxPciBackend::Open(const std::string& path, unsigned, unsigned,
                                                    unsigned) {
    if (path != kNtDriverPath)
        return nullptr;
    std::optional<std::string> folder = FindModuleDevice(root_);
    if (!folder)
        return nullptr;
    Descriptor config(::open((*folder + "/config").c_str(), O_RDWR | O_CLOEXEC));
    if (config.get() < 0)
        return nullptr;
    Descriptor region(::open((*folder + "/resource0").c_str(), O_RDWR | O_CLOEXEC));
    if (region.get() < 0)
        return nullptr;
    struct stat info;
    if (::fstat(region.get(), &info) != 0 || info.st_size <= 0)
        return nullptr;
    std::size_t size = std::size_t(info.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, region.get(), 0);
    if (base == MAP_FAILED)
        return nullptr;
    return std::make_unique<SysfsModule>(std::move(config), std::move(region), Mapping(base, size));
}

} // namespace platform
