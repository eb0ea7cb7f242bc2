#pragma once
// The simulated module(s) behind a simulated kernel driver, in one of two
// personalities: the Windows NT driver "\\.\tarn" (positioned reads and
// writes on the handle, the system version of NT 4.0) or the Windows 95
// VxD "40871cfg.vxd" (requests 0 to 12, an adapter block of up to six
// modules, a selector per module for the memory window, I/O port 0xED, the
// system version of Windows 95). Time is virtual: a port delay step is one
// microsecond, a tick count read one microsecond, a microsecond delay on
// the NT side as long as asked, and nothing waits.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boardsim/SimConfig.h"
#include "boardsim/SimModule.h"
#include "boardsim/Trace.h"
#include "platform/Clock.h"
#include "platform/DriverChannel.h"
#include "platform/MessageSink.h"

namespace boardsim {

inline constexpr int kVxdRequests = 13;

class Simulator : public platform::DriverBackend, public platform::Clock {
public:
    explicit Simulator(const SimConfig& config = SimConfig());
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // platform::DriverBackend
    std::uint32_t SystemVersion() override;
    std::unique_ptr<platform::DriverDevice> Open(const std::string& path, unsigned access,
                                                 unsigned disposition, unsigned flags) override;
    std::uint32_t SelectorRead(std::uint16_t selector, std::uint32_t offset) override;
    void SelectorWrite(std::uint16_t selector, std::uint32_t offset, std::uint32_t value) override;
    void PortWrite8(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t PortRead8(std::uint16_t port) override;
    void Note(platform::DriverNote note, std::int32_t value) override;

    // platform::Clock
    std::uint32_t TickCount() override;
    void WaitMicroseconds(std::uint32_t microseconds) override;

    const SimConfig& Config() const { return config_; }
    Trace& GetTrace() { return trace_; }
    std::vector<std::string> Lines(TraceView view = TraceView::kBus) const {
        return trace_.Lines(view);
    }
    int ModuleCount() const { return int(modules_.size()); }
    SimModule& Module(int index) { return *modules_.at(std::size_t(index)); }
    std::uint64_t NowMicroseconds() const { return nowUs_; }
    std::uint16_t SelectorOf(int module) const;

    // Driver answers for tests: the number of bytes a VxD request returns
    // (-1: its normal length) and the version it reports.
    std::array<int, kVxdRequests> answerBytes;
    std::uint32_t vxdVersion;
    bool pciServices;
    // How often the driver was opened, by path.
    unsigned Opens(const std::string& path) const;
    int OpenVxdHandles() const { return openVxd_; }

    // Traced accesses as the devices make them.
    std::uint32_t TracedRead(SimModule& module, std::uint32_t address);
    void TracedWrite(SimModule& module, std::uint32_t address, std::uint32_t value);
    std::uint32_t TracedConfigRead(SimModule& module, std::uint32_t offset);
    void TracedConfigWrite(SimModule& module, std::uint32_t offset, std::uint32_t value);
    // The NT driver's view: configuration space at 0x70000, region 0
    // elsewhere; each transfer as it arrives.
    std::uint32_t NtRead(std::uint32_t address);
    void NtWrite(std::uint32_t address, std::uint32_t value);
    void NoteTransfer(char op, std::uint32_t address, std::uint32_t bytes);
    // Accesses of all modules to offsets the model does not implement.
    unsigned Unimplemented() const;
    bool VxdRequest(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                    std::uint32_t outSize, std::uint32_t* returned);
    void VxdClosed() { --openVxd_; }
    void NtClosed() { --openNt_; }

private:
    const char* Region(std::uint32_t address) const;
    SimModule* ModuleOfSelector(std::uint16_t selector);

    SimConfig config_;
    Trace trace_;
    std::vector<std::unique_ptr<SimModule>> modules_;
    std::uint64_t nowUs_ = 0;
    bool inPairs_ = false;
    int openVxd_ = 0;
    int openNt_ = 0;
    std::vector<std::pair<std::string, unsigned>> opens_;
};

// Puts a simulator behind the driver channel, the clock and (optionally)
// the message sink for as long as it lives; message boxes then appear in
// the trace as MSG lines and are passed on to `next` when given.
class SimInstallation {
public:
    explicit SimInstallation(Simulator& sim, bool recordMessages = true,
                             platform::MessageSink next = nullptr, void* nextContext = nullptr);
    ~SimInstallation();
    SimInstallation(const SimInstallation&) = delete;
    SimInstallation& operator=(const SimInstallation&) = delete;

private:
    static int Record(void* context, const platform::MessageBoxRequest& request);
    Simulator& sim_;
    bool messages_;
    platform::MessageSink next_;
    void* nextContext_;
};

} // namespace boardsim
