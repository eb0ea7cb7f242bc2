#pragma once
// The channel to the board's kernel driver, in place of the Windows calls
// the board library was written against: opening the driver by name,
// positioned reads and writes on its handle, device I/O control requests,
// the Windows 95 selector window and I/O port, and the system version.
//
// A host chooses the backend (the board simulator, a test double); with
// none chosen the default serves a real module through Linux sysfs:
// "\\.\tarn" opens when a module is present and fails otherwise, and the
// Windows 95 services do not exist.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Export.h"

namespace platform {

using DriverHandle = std::int32_t;
inline constexpr DriverHandle kInvalidDriverHandle = -1;

// Access, creation and flag values as CreateFileA takes them.
inline constexpr unsigned kGenericRead = 0x80000000u;
inline constexpr unsigned kGenericWrite = 0x40000000u;
inline constexpr unsigned kOpenExisting = 3;
inline constexpr unsigned kFileAttributeNormal = 0x00000080u;
inline constexpr unsigned kFileFlagDeleteOnClose = 0x04000000u;

// The NT driver's name and the VxD's path.
inline constexpr const char* kNtDriverPath = "\\\\.\\tarn";
inline constexpr const char* kVxdName = "40871cfg.vxd";
inline constexpr const char* kVxdPathPrefix = "\\\\.\\";

// What the library tells the backend about its own doing, so that a trace
// can show it: the delays it was asked for, and where a pair list begins
// and ends.
enum class DriverNote { kDelayMicroseconds, kDelayMilliseconds, kPairsBegin, kPairsEnd };

// One open driver handle.
class PLATFORM_API DriverDevice {
public:
    virtual ~DriverDevice();
    // Moves the handle's position (from the start).
    virtual bool Seek(std::uint32_t offset) = 0;
    // Transfers at the position and moves it on; done receives the bytes
    // transferred.
    virtual bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) = 0;
    virtual bool Write(const void* data, std::uint32_t count, std::uint32_t* done) = 0;
    virtual bool IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                           std::uint32_t outSize, std::uint32_t* returned) = 0;
};

class PLATFORM_API DriverBackend {
public:
    virtual ~DriverBackend();
    // The system version word: low byte major, next byte minor, bit 31 set
    // outside the NT family.
    virtual std::uint32_t SystemVersion() = 0;
    // Null when there is no such driver.
    virtual std::unique_ptr<DriverDevice> Open(const std::string& path, unsigned access,
                                               unsigned disposition, unsigned flags) = 0;
    // Windows 95 selector window: 32-bit words at offsets of the segment.
    // Without such a segment a read gives 0xFFFFFFFF and a write is dropped.
    virtual std::uint32_t SelectorRead(std::uint16_t selector, std::uint32_t offset);
    virtual void SelectorWrite(std::uint16_t selector, std::uint32_t offset, std::uint32_t value);
    // Windows 95 I/O ports (the library uses port 0xED as a delay step).
    virtual void PortWrite8(std::uint16_t port, std::uint8_t value);
    virtual std::uint8_t PortRead8(std::uint16_t port);
    virtual void Note(DriverNote note, std::int32_t value);
    // Why the latest Open failed, in the terms of this system (which file,
    // how to mend it); empty when the backend has nothing to say beyond
    // the failure itself, as a Windows driver has not.
    virtual std::string OpenFailure() const;
};

// The host's choice; null restores the default. Handles opened through the
// previous backend are closed, so none outlives the backend that made it.
// The backend stays the caller's; it must outlive its use.
PLATFORM_API void SetDriverBackend(DriverBackend* backend);
PLATFORM_API DriverBackend& CurrentDriverBackend();

// Handles are small positive numbers, never reused in a process, so a
// stale handle can never reach a driver opened later.
PLATFORM_API DriverHandle CreateDriverFile(const char* path, unsigned access, unsigned share,
                                           unsigned disposition, unsigned flags);
PLATFORM_API bool CloseDriverHandle(DriverHandle handle);
PLATFORM_API bool IsDriverHandleOpen(DriverHandle handle);
PLATFORM_API bool SetDriverPointer(DriverHandle handle, std::uint32_t offset);
PLATFORM_API bool ReadDriver(DriverHandle handle, void* buffer, std::uint32_t count,
                             std::uint32_t* done);
PLATFORM_API bool WriteDriver(DriverHandle handle, const void* data, std::uint32_t count,
                              std::uint32_t* done);
PLATFORM_API bool DeviceIoControl(DriverHandle handle, std::uint32_t code, const void* in,
                                  std::uint32_t inSize, void* out, std::uint32_t outSize,
                                  std::uint32_t* returned);
PLATFORM_API std::uint32_t GetVersion();
PLATFORM_API std::uint32_t SelectorRead32(std::uint16_t selector, std::uint32_t offset);
PLATFORM_API void SelectorWrite32(std::uint16_t selector, std::uint32_t offset,
                                  std::uint32_t value);
PLATFORM_API void PortOut8(std::uint16_t port, std::uint8_t value);
PLATFORM_API std::uint8_t PortIn8(std::uint16_t port);
PLATFORM_API void NoteDriver(DriverNote note, std::int32_t value);
PLATFORM_API std::string DriverOpenFailure();

} // namespace platform
