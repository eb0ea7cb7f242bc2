#pragma once
// A real module on Linux: the PCI device 1011:000a found under sysfs, its
// base region 0 mapped from "resource0" and its configuration space read
// and written through "config". It stands behind "\\.\tarn" (the Windows NT
// path of the board library): a handle's position is an offset of the
// module's address space, and offsets 0x70000 to 0x700FF reach
// configuration space. Every access is checked against the mapped size and
// made as one aligned 32-bit word: outside the region, past the end of the
// "config" file or unaligned, a read gives 0xFFFFFFFF and a write is
// dropped. One opener at a time: the "config" file is locked (flock) while
// a handle is open.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/DriverChannel.h"

namespace platform {

inline constexpr const char* kSysfsPciDevices = "/sys/bus/pci/devices";
inline constexpr std::uint32_t kConfigWindowBase = 0x70000;
inline constexpr std::uint32_t kConfigWindowSize = 0x100;

// The folder of the first module under root (in name order), if any.
PLATFORM_API std::optional<std::string> FindModuleDevice(const std::string& root);

class PLATFORM_API LinuxPciBackend : public DriverBackend {
public:
    explicit LinuxPciBackend(std::string root = kSysfsPciDevices);
    // An NT-family version (4.0): the library takes the Windows NT path.
    std::uint32_t SystemVersion() override;
    std::unique_ptr<DriverDevice> Open(const std::string& path, unsigned access,
                                       unsigned disposition, unsigned flags) override;
    // What was wrong at the latest failed Open, and how to mend it.
    std::string OpenFailure() const override;

private:
    std::string root_;
    std::string failure_;
};

} // namespace platform
