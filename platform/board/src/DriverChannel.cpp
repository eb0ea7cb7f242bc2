/*
 * Turns file-style driver calls on numeric handles into calls on device objects that a backend
 * supplies. One process-wide Channel holds the backend in use and the table of open handles:
 * opening asks the backend for a device and files it under a new number, and later handle calls
 * look that number up. Selector, port, version and note calls need no handle and go straight to
 * the current backend. Changing the backend closes the handles the outgoing one opened, so a host
 * installs its backend before it opens handles it means to keep.
 */
#include "platform/DriverChannel.h"

#include <map>

#include "platform/DriverLinux.h"

namespace platform {

namespace {

struct OpenHandle {
    DriverBackend* backend;
    std::unique_ptr<DriverDevice> device;
};

struct Channel {
    DriverBackend* chosen = nullptr;
    // Declared before handles, so at destruction the devices go first, while this backend still
    // exists.
    std::unique_ptr<LinuxPciBackend> fallback;
    std::map<DriverHandle, OpenHandle> handles;
    DriverHandle next = 1;

    DriverBackend& Backend() {
        if (chosen)
            return *chosen;
        // Created on first need and then kept, even while another backend is chosen.
        if (!fallback)
            fallback = std::make_unique<LinuxPciBackend>();
        return *fallback;
    }
};

Channel& TheChannel() {
    static Channel channel;
    return channel;
}

// Null for a number that was not handed out or is closed. Numbers count upwards and are not
// reused, so a stale handle makes a call fail instead of reaching a newer device.
DriverDevice* DeviceOf(DriverHandle handle) {
    auto& handles = TheChannel().handles;
    auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second.device.get();
}

} // namespace

DriverDevice::~DriverDevice() = default;
DriverBackend::~DriverBackend() = default;

// The defaults from here on serve a backend without selectors or ports: reads give all ones and
// writes vanish.
std::uint32_t DriverBackend::SelectorRead(std::uint16_t, std::uint32_t) {
    return 0xFFFFFFFFu;
}
void DriverBackend::SelectorWrite(std::uint16_t, std::uint32_t, std::uint32_t) {}
void DriverBackend::PortWrite8(std::uint16_t, std::uint8_t) {}
std::uint8_t DriverBackend::PortRead8(std::uint16_t) {
    return 0xFF;
}
void DriverBackend::Note(DriverNote, std::int32_t) {}
std::string DriverBackend::OpenFailure() const {
    return {};
}

void SetDriverBackend(DriverBackend* backend) {
    Channel& channel = TheChannel();
    if (backend == channel.chosen)
        return; // no change, and the open handles stay
    // Backend() and not chosen, because a null chosen stands for the fallback, whose handles must
    // be closed too.
    DriverBackend* previous = &channel.Backend();
    for (auto it = channel.handles.begin(); it != channel.handles.end();) {
        if (it->second.backend == previous)
            it = channel.handles.erase(it);
        else
            ++it;
    }
    channel.chosen = backend;
}

DriverBackend& CurrentDriverBackend() {
    return TheChannel().Backend();
}

DriverHandle CreateDriverFile(const char* path, unsigned access, unsigned /*share*/,
                              unsigned disposition, unsigned flags) {
    // Must come before Open, whose std::string parameter cannot be built from a null pointer.
    if (!path)
        return kInvalidDriverHandle;
    Channel& channel = TheChannel();
    DriverBackend& backend = channel.Backend();
    std::unique_ptr<DriverDevice> device = backend.Open(path, access, disposition, flags);
    // If the numbers have run out, the device just opened is released by its unique_ptr on return.
    if (!device || channel.next <= 0)
        return kInvalidDriverHandle;
    DriverHandle handle = channel.next++;
    channel.handles.emplace(handle, OpenHandle{&backend, std::move(device)});
    return handle;
}

bool CloseDriverHandle(DriverHandle handle) {
    return TheChannel().handles.erase(handle) != 0;
}

bool IsDriverHandleOpen(DriverHandle handle) {
    return DeviceOf(handle) != nullptr;
}

bool SetDriverPointer(DriverHandle handle, std::uint32_t offset) {
    DriverDevice* device = DeviceOf(handle);
    return device && device->Seek(offset);
}

bool ReadDriver(DriverHandle handle, void* buffer, std::uint32_t count, std::uint32_t* done) {
    if (done)
        *done = 0;
    DriverDevice* device = DeviceOf(handle);
    std::uint32_t got = 0;
    // The device is not called with a null buffer, and got then stays 0. A count the device sets
    // is passed on even when Read fails.
    bool ok = device && buffer && device->Read(buffer, count, &got);
    if (done)
        *done = got;
    return ok;
}

bool WriteDriver(DriverHandle handle, const void* data, std::uint32_t count, std::uint32_t* done) {
    if (done)
        *done = 0;
    DriverDevice* device = DeviceOf(handle);
    std::uint32_t put = 0;
    bool ok = device && data && device->Write(data, count, &put);
    if (done)
        *done = put;
    return ok;
}

bool DeviceIoControl(DriverHandle handle, std::uint32_t code, const void* in, std::uint32_t inSize,
                     void* out, std::uint32_t outSize, std::uint32_t* returned) {
    if (returned)
        *returned = 0;
    DriverDevice* device = DeviceOf(handle);
    std::uint32_t got = 0;
    // Null buffers go through to the device here, unlike in ReadDriver and WriteDriver.
    bool ok = device && device->IoControl(code, in, inSize, out, outSize, &got);
    if (returned)
        *returned = got;
    return ok;
}

std::uint32_t GetVersion() {
    return CurrentDriverBackend().SystemVersion();
}

std::uint32_t SelectorRead32(std::uint16_t selector, std::uint32_t offset) {
    return CurrentDriverBackend().SelectorRead(selector, offset);
}

void SelectorWrite32(std::uint16_t selector, std::uint32_t offset, std::uint32_t value) {
    CurrentDriverBackend().SelectorWrite(selector, offset, value);
}

void PortOut8(std::uint16_t port, std::uint8_t value) {
    CurrentDriverBackend().PortWrite8(port, value);
}

std::uint8_t PortIn8(std::uint16_t port) {
    return CurrentDriverBackend().PortRead8(port);
}

void NoteDriver(DriverNote note, std::int32_t value) {
    CurrentDriverBackend().Note(note, value);
}

std::string DriverOpenFailure() {
    return CurrentDriverBackend().OpenFailure();
}

} // namespace platform
