// The CChip object, its global instance, the operating system check and the
// channel to the board's kernel driver.
#include <cstdlib>
#include <string>

#include "core/ChipInternal.h"
#include "platform/MessageSink.h"

using namespace halvard;

CChip GfxChip;

namespace halvard {

const char* const kVxdRequestNames[kVxdRequestCount] = {
    "Get_Dioc_Version",  "Get_VxD_Version", "Get_Contig_Memory", "Get_PCI_Services",
    "Get_PCI_SelBR0",    "Get_PCI_SelBR1",  "Get_PCI_SelBR2",    "Get_PCI_SelContig",
    "Get_VxD_Structure", "Pci_Find_Module", "Pci_Cnfg_Read",     "Pci_Cnfg_Write",
    "Get_Linear_Memory",
};

} // namespace halvard

namespace {

constexpr std::uint32_t kVersionNotNt = 0x80000000u;
constexpr unsigned kWindows4 = 0x400;
constexpr int kVersionErrorExit = 1;

// Library-wide: set once the VxD has been opened and its version accepted.
// The handle it was accepted on is kept too, so that a driver handle that
// has since been cleared (a second module discovery) or closed
// (ExitHandler) makes the next request open the VxD afresh instead of
// talking to a handle that answers nothing.
int gVxdReady = 0;
CDriverHandle gVxdHandle = kInvalidDriverHandle;
// The NT driver handle last opened, closed before the next opening: the
// driver admits one opener, and a handle cleared from the driver data must
// not stay open unseen.
CDriverHandle gNtHandle = kInvalidDriverHandle;

} // namespace

CChip::CChip() : m_status(0) {}

CChip::~CChip() {
    m_registerShadow.RemoveAll();
}

int CChip::GetOs() {
    std::uint32_t version = platform::GetVersion();
    if (!(version & kVersionNotNt))
        return kWindowsNT;
    unsigned major = version & 0xFF;
    unsigned minor = (version >> 8) & 0xFF;
    if (major * 256 + minor < kWindows4) {
        platform::ShowMessageBox("Windows 95 Must Be Installed", "Version Error",
                                 platform::kMbIconExclamation);
        std::exit(kVersionErrorExit);
    }
    return kWindows95;
}

CDriverHandle CChip::GetNThandle() {
    if (gNtHandle != kInvalidDriverHandle) {
        platform::CloseDriverHandle(gNtHandle);
        gNtHandle = kInvalidDriverHandle;
    }
    CDriverHandle handle = platform::CreateDriverFile(
        platform::kNtDriverPath, platform::kGenericRead | platform::kGenericWrite, 0,
        platform::kOpenExisting, platform::kFileAttributeNormal);
    if (handle == kInvalidDriverHandle) {
        // A driver with something to say (the module on Linux) names what
        // is wrong and how to mend it; a Windows driver has the old box.
        std::string why = platform::DriverOpenFailure();
        if (why.empty())
            platform::ShowMessageBox("Windows NT Kernel Driver",
                                     "Kernel Driver Not Loaded...Use Service Manager To Install",
                                     platform::kMbSetForeground | platform::kMbIconInformation);
        else
            platform::ShowMessageBox("Capture Module", why,
                                     platform::kMbSetForeground | platform::kMbIconInformation);
    }
    gNtHandle = handle;
    return handle;
}

std::uint32_t CChip::get_vxd_info(int code) {
    CDriver_data& d = GfxChip.m_driverData;
    if (gVxdReady && d.driverHandle != gVxdHandle) {
        // The handle the version was accepted on is gone from the driver
        // data: start over.
        if (gVxdHandle != kInvalidDriverHandle && gVxdHandle != d.driverHandle)
            platform::CloseDriverHandle(gVxdHandle);
        gVxdReady = 0;
        gVxdHandle = kInvalidDriverHandle;
    }
    std::int32_t module = d.moduleIndex;
    if (!gVxdReady) {
        std::string path = std::string(platform::kVxdPathPrefix) + platform::kVxdName;
        if (d.driverHandle > 0 && d.driverHandle != gNtHandle)
            platform::CloseDriverHandle(d.driverHandle); // an earlier refused opening
        CDriverHandle handle =
            platform::CreateDriverFile(path.c_str(), 0, 0, 0, platform::kFileFlagDeleteOnClose);
        // On Windows NT there is no VxD; the NT driver's handle is kept
        // rather than lost to a failed opening.
        if (handle == kInvalidDriverHandle && d.windowsType == kWindowsNT)
            return 0;
        d.driverHandle = handle;
        if (d.driverHandle == kInvalidDriverHandle)
            return 0;
        std::uint32_t version = 0;
        std::uint32_t got = 0;
        platform::DeviceIoControl(d.driverHandle, kGetVxdVersion, &module, sizeof module, &version,
                                  sizeof version, &got);
        if (got != sizeof version || version < kMinVxdVersion)
            return 0;
        gVxdReady = 1;
        gVxdHandle = d.driverHandle;
    }
    std::uint32_t got = 0;
    if (code == kGetVxdStructure) {
        platform::DeviceIoControl(d.driverHandle, kGetVxdStructure, nullptr, 0, d.adapters,
                                  kAdapterBlockBytes, &got);
        if (got != kAdapterBlockBytes)
            return 0;
        // The block's address as the driver data keeps it: 32 bits wide.
        return std::uint32_t(reinterpret_cast<std::uintptr_t>(d.adapters));
    }
    std::uint32_t answer = 0;
    platform::DeviceIoControl(d.driverHandle, std::uint32_t(code), &module, sizeof module, &answer,
                              sizeof answer, &got);
    return got == sizeof answer ? answer : 0;
}

void CChip::ExitHandler() {
    CDriver_data& d = GfxChip.m_driverData;
    if (d.driverHandle != kInvalidDriverHandle)
        platform::CloseDriverHandle(d.driverHandle);
    if (d.driverHandle == gNtHandle)
        gNtHandle = kInvalidDriverHandle;
    // The closed handle is not kept: nothing may reach the driver through
    // it afterwards. The next module discovery opens the driver again.
    d.driverHandle = kInvalidDriverHandle;
}
