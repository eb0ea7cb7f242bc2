#include "boardsim/Simulator.h"

#include <algorithm>
#include <cstring>

namespace boardsim {

namespace {

constexpr std::uint16_t kDelayPort = 0xED;
constexpr std::uint16_t kFirstSelector = 0x0107;
constexpr std::uint16_t kSelectorStep = 8;
constexpr std::uint16_t kContigSelector = 0x00C7;
constexpr std::uint32_t kDiocVersion = 0x0400;
constexpr std::uint32_t kContigMemory = 0x00100000;
constexpr std::uint32_t kLinearMemory = 0x80000000u;
constexpr std::uint32_t kAdapterBlockBytes = 360;
constexpr std::uint32_t kAdapterEntryBytes = 60;
constexpr std::uint32_t kModuleId = 0x000A1011;
constexpr std::uint32_t kModuleVendor = 0x1011;
constexpr std::uint32_t kModuleDevice = 0x000A;

enum : std::uint32_t {
    kGetDiocVersion,
    kGetVxdVersion,
    kGetContigMemory,
    kGetPciServices,
    kGetPciSelBR0,
    kGetPciSelBR1,
    kGetPciSelBR2,
    kGetPciSelContig,
    kGetVxdStructure,
    kPciFindModule,
    kPciCnfgRead,
    kPciCnfgWrite,
    kGetLinearMemory,
};

bool IsControllerRegister(std::uint32_t address) {
    address &= ~3u;
    return address == kIicData || address == kIicControl;
}

// "\\.\tarn" behind the NT driver: positioned word transfers on module 0.
class NtDevice : public platform::DriverDevice {
public:
    NtDevice(Simulator& sim) : sim_(sim) {}
    ~NtDevice() override {
        sim_.NtClosed();
        sim_.GetTrace().Add(Trace::Kind::kOther,
                            std::string("CLOSE \"") + platform::kNtDriverPath + "\"");
    }
    bool Seek(std::uint32_t offset) override {
        position_ = offset;
        return true;
    }
    bool Read(void* buffer, std::uint32_t count, std::uint32_t* done) override {
        sim_.NoteTransfer('R', position_, count);
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint32_t i = 0; i < count; i += 4) {
            std::uint32_t word = sim_.NtRead(position_ + i);
            std::memcpy(out + i, &word, std::min<std::uint32_t>(4, count - i));
        }
        position_ += count;
        *done = count;
        return true;
    }
    bool Write(const void* data, std::uint32_t count, std::uint32_t* done) override {
        sim_.NoteTransfer('W', position_, count);
        auto* in = static_cast<const std::uint8_t*>(data);
        for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
            std::uint32_t word;
            std::memcpy(&word, in + i, 4);
            sim_.NtWrite(position_ + i, word);
        }
        position_ += count;
        *done = count;
        return true;
    }
    bool IoControl(std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t,
                   std::uint32_t* returned) override {
        *returned = 0;
        return false;
    }

private:
    Simulator& sim_;
    std::uint32_t position_ = 0;
};

// The VxD: requests only; the memory window goes through the selectors.
class VxdDevice : public platform::DriverDevice {
public:
    VxdDevice(Simulator& sim) : sim_(sim) {}
    ~VxdDevice() override {
        sim_.VxdClosed();
        sim_.GetTrace().Add(Trace::Kind::kOther, std::string("CLOSE \"") +
                                                     platform::kVxdPathPrefix + platform::kVxdName +
                                                     "\"");
    }
    bool Seek(std::uint32_t) override { return false; }
    bool Read(void*, std::uint32_t, std::uint32_t* done) override {
        *done = 0;
        return false;
    }
    bool Write(const void*, std::uint32_t, std::uint32_t* done) override {
        *done = 0;
        return false;
    }
    bool IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                   std::uint32_t outSize, std::uint32_t* returned) override {
        return sim_.VxdRequest(code, in, inSize, out, outSize, returned);
    }

private:
    Simulator& sim_;
};

} // namespace

Simulator::Simulator(const SimConfig& config)
    : vxdVersion(config.vxdVersion), pciServices(config.pciServices), config_(config) {
    answerBytes.fill(-1);
    int count = std::clamp(config.modules, 1, kMaxSimModules);
    for (int k = 0; k < count; ++k)
        modules_.push_back(std::make_unique<SimModule>(config_, k, &trace_, &nowUs_));
}

Simulator::~Simulator() = default;

std::uint32_t Simulator::SystemVersion() {
    if (config_.systemVersion)
        return config_.systemVersion;
    return config_.personality == Personality::kNt ? kNt4Version : kWindows95Version;
}

unsigned Simulator::Opens(const std::string& path) const {
    for (const auto& [name, count] : opens_) {
        if (name == path)
            return count;
    }
    return 0;
}

std::unique_ptr<platform::DriverDevice> Simulator::Open(const std::string& path, unsigned, unsigned,
                                                        unsigned) {
    auto it = std::find_if(opens_.begin(), opens_.end(),
                           [&](const auto& entry) { return entry.first == path; });
    if (it == opens_.end())
        opens_.emplace_back(path, 1);
    else
        ++it->second;
    std::string vxdPath = std::string(platform::kVxdPathPrefix) + platform::kVxdName;
    std::unique_ptr<platform::DriverDevice> device;
    if (config_.driverPresent) {
        if (config_.personality == Personality::kNt && path == platform::kNtDriverPath &&
            !openNt_) {
            // The NT driver admits one opener at a time.
            ++openNt_;
            device = std::make_unique<NtDevice>(*this);
        } else if (config_.personality == Personality::kVxd && path == vxdPath) {
            ++openVxd_;
            device = std::make_unique<VxdDevice>(*this);
        }
    }
    trace_.Add(Trace::Kind::kOther, "OPEN \"" + path + "\"" + (device ? "" : " FAIL"));
    return device;
}

const char* Simulator::Region(std::uint32_t address) const {
    if (inPairs_)
        return "pairs";
    switch (SimModule::AreaOf(address & ~3u)) {
    case SimModule::Area::kConfig:
        return "cfg";
    case SimModule::Area::kDram:
        return "dram";
    default:
        return "reg";
    }
}

void Simulator::NoteTransfer(char op, std::uint32_t address, std::uint32_t bytes) {
    // Single words are the access lines themselves; any other size is shown
    // as the driver received it, so that one block and n single transfers
    // differ.
    if (bytes != 4)
        trace_.Add(Trace::Kind::kAccess, std::string("XFER ") + op + " " + Trace::Hex8(address) +
                                             " " + std::to_string(bytes));
}

std::uint32_t Simulator::NtRead(std::uint32_t address) {
    // The NT driver reaches configuration space itself, by configuration
    // cycles, whatever the command register says.
    if (SimModule::AreaOf(address & ~3u) == SimModule::Area::kConfig)
        return TracedConfigRead(Module(0), address - kConfigWindow);
    return TracedRead(Module(0), address);
}

void Simulator::NtWrite(std::uint32_t address, std::uint32_t value) {
    if (SimModule::AreaOf(address & ~3u) == SimModule::Area::kConfig)
        TracedConfigWrite(Module(0), address - kConfigWindow, value);
    else
        TracedWrite(Module(0), address, value);
}

unsigned Simulator::Unimplemented() const {
    unsigned n = 0;
    for (const auto& module : modules_)
        n += module->Unimplemented();
    return n;
}

std::uint32_t Simulator::TracedRead(SimModule& module, std::uint32_t address) {
    std::uint32_t value = module.Read(address);
    trace_.Add(IsControllerRegister(address) ? Trace::Kind::kControllerAccess
                                             : Trace::Kind::kAccess,
               std::string("R ") + Region(address) + " " + Trace::Hex8(address) + " " +
                   Trace::Hex8(value));
    return value;
}

void Simulator::TracedWrite(SimModule& module, std::uint32_t address, std::uint32_t value) {
    trace_.Add(IsControllerRegister(address) ? Trace::Kind::kControllerAccess
                                             : Trace::Kind::kAccess,
               std::string("W ") + Region(address) + " " + Trace::Hex8(address) + " " +
                   Trace::Hex8(value));
    module.Write(address, value);
}

std::uint32_t Simulator::TracedConfigRead(SimModule& module, std::uint32_t offset) {
    std::uint32_t value = module.ConfigRead(offset);
    trace_.Add(Trace::Kind::kAccess,
               "R cfg " + Trace::Hex8(kConfigWindow + (offset & 0xFC)) + " " + Trace::Hex8(value));
    return value;
}

void Simulator::TracedConfigWrite(SimModule& module, std::uint32_t offset, std::uint32_t value) {
    trace_.Add(Trace::Kind::kAccess,
               "W cfg " + Trace::Hex8(kConfigWindow + (offset & 0xFC)) + " " + Trace::Hex8(value));
    module.ConfigWrite(offset, value);
}

std::uint16_t Simulator::SelectorOf(int module) const {
    return std::uint16_t(kFirstSelector + kSelectorStep * module);
}

SimModule* Simulator::ModuleOfSelector(std::uint16_t selector) {
    // The selectors belong to the VxD: they exist while it is open.
    if (config_.personality != Personality::kVxd || openVxd_ <= 0)
        return nullptr;
    for (auto& module : modules_) {
        if (SelectorOf(module->Index()) == selector)
            return module.get();
    }
    return nullptr;
}

std::uint32_t Simulator::SelectorRead(std::uint16_t selector, std::uint32_t offset) {
    SimModule* module = ModuleOfSelector(selector);
    if (!module) {
        trace_.Add(Trace::Kind::kOther,
                   "FAULT R selector " + Trace::Hex8(selector) + " " + Trace::Hex8(offset));
        return kNoDevice;
    }
    return TracedRead(*module, offset);
}

void Simulator::SelectorWrite(std::uint16_t selector, std::uint32_t offset, std::uint32_t value) {
    SimModule* module = ModuleOfSelector(selector);
    if (!module) {
        trace_.Add(Trace::Kind::kOther,
                   "FAULT W selector " + Trace::Hex8(selector) + " " + Trace::Hex8(offset));
        return;
    }
    TracedWrite(*module, offset, value);
}

void Simulator::PortWrite8(std::uint16_t port, std::uint8_t value) {
    if (config_.personality != Personality::kVxd) {
        // No port I/O reaches a module behind the NT driver.
        trace_.Add(Trace::Kind::kOther,
                   "FAULT PORT W " + Trace::Hex8(port) + " " + Trace::Hex2(value));
        return;
    }
    if (port != kDelayPort)
        return;
    // One write and one read of the port make a step of one microsecond;
    // the step is counted at its write.
    trace_.Add(Trace::Kind::kTiming, "PORT");
    ++nowUs_;
}

std::uint8_t Simulator::PortRead8(std::uint16_t port) {
    if (config_.personality != Personality::kVxd)
        trace_.Add(Trace::Kind::kOther, "FAULT PORT R " + Trace::Hex8(port));
    return 0xFF;
}

void Simulator::Note(platform::DriverNote note, std::int32_t value) {
    switch (note) {
    case platform::DriverNote::kDelayMicroseconds:
        // The time itself passes in the port steps (Windows 95) or in the
        // clock's wait (Windows NT).
        trace_.Add(Trace::Kind::kTiming, "DELAY us " + std::to_string(value));
        break;
    case platform::DriverNote::kDelayMilliseconds:
        trace_.Add(Trace::Kind::kTiming, "DELAY ms " + std::to_string(value));
        break;
    case platform::DriverNote::kPairsBegin:
        inPairs_ = true;
        break;
    case platform::DriverNote::kPairsEnd:
        inPairs_ = false;
        break;
    }
}

std::uint32_t Simulator::TickCount() {
    // Reading the tick costs a microsecond of virtual time, so a wait on
    // it ends.
    ++nowUs_;
    return std::uint32_t(nowUs_ / 1000);
}

void Simulator::WaitMicroseconds(std::uint32_t microseconds) {
    nowUs_ += microseconds;
}

bool Simulator::VxdRequest(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                           std::uint32_t outSize, std::uint32_t* returned) {
    *returned = 0;
    std::int32_t words[3] = {0, 0, 0};
    if (in)
        std::memcpy(words, in, std::min<std::size_t>(inSize, sizeof words));
    else
        inSize = 0;
    std::string text = "IOCTL " + Trace::Hex2(code);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(inSize / 4, 3); ++i)
        text += " " + Trace::Hex8(std::uint32_t(words[i]));
    int module = words[0];
    bool moduleValid = module >= 0 && module < ModuleCount();

    std::uint8_t answer[kAdapterBlockBytes] = {};
    std::uint32_t length = 4;
    std::uint32_t word = 0;
    switch (code) {
    case kGetDiocVersion:
        word = kDiocVersion;
        break;
    case kGetVxdVersion:
        word = vxdVersion;
        break;
    case kGetContigMemory:
        word = kContigMemory;
        break;
    case kGetPciServices:
        word = pciServices ? 1 : 0;
        break;
    case kGetPciSelBR0:
        word = moduleValid ? SelectorOf(module) : 0;
        break;
    case kGetPciSelBR1:
    case kGetPciSelBR2:
        word = 0;
        break;
    case kGetPciSelContig:
        word = kContigSelector;
        break;
    case kGetVxdStructure:
        length = kAdapterBlockBytes;
        for (int k = 0; k < ModuleCount() && k < kMaxSimModules; ++k) {
            std::uint32_t slot = std::uint32_t(Module(k).DeviceNumber()) << 3;
            std::memcpy(answer + k * kAdapterEntryBytes, &slot, 4);
            std::memcpy(answer + k * kAdapterEntryBytes + 4, &kModuleId, 4);
        }
        break;
    case kPciFindModule:
        word = std::uint32_t(words[0]) == kModuleVendor && std::uint32_t(words[1]) == kModuleDevice
                   ? 1
                   : 0;
        break;
    case kPciCnfgRead:
        if (!moduleValid || inSize < 8)
            length = 0;
        else
            word = TracedConfigRead(Module(module), std::uint32_t(words[1]));
        break;
    case kPciCnfgWrite:
        if (!moduleValid || inSize < 12)
            length = 0;
        else
            TracedConfigWrite(Module(module), std::uint32_t(words[1]), std::uint32_t(words[2]));
        break;
    case kGetLinearMemory:
        word = kLinearMemory;
        break;
    default:
        trace_.Add(Trace::Kind::kOther, text + " -> refused");
        return false;
    }
    if (length == 4)
        std::memcpy(answer, &word, 4);
    // A test may make the driver claim another length than it has (even
    // more than asked for); no more than the buffer is ever copied.
    if (code < kVxdRequests && answerBytes[code] >= 0)
        length = std::uint32_t(answerBytes[code]);
    std::uint32_t copied = std::min({length, outSize, kAdapterBlockBytes});
    if (out && copied)
        std::memcpy(out, answer, copied);
    *returned = length;
    std::uint32_t shown = 0;
    std::memcpy(&shown, answer, 4);
    trace_.Add(Trace::Kind::kOther,
               text + " -> " + std::to_string(length) + " " + Trace::Hex8(shown));
    return length > 0;
}

SimInstallation::SimInstallation(Simulator& sim, bool recordMessages, platform::MessageSink next,
                                 void* nextContext)
    : sim_(sim), messages_(recordMessages), next_(next), nextContext_(nextContext) {
    platform::SetDriverBackend(&sim_);
    platform::SetClock(&sim_);
    if (messages_)
        platform::SetMessageSink(Record, this);
}

SimInstallation::~SimInstallation() {
    if (messages_)
        platform::SetMessageSink(nullptr, nullptr);
    platform::SetClock(nullptr);
    platform::SetDriverBackend(nullptr);
}

int SimInstallation::Record(void* context, const platform::MessageBoxRequest& request) {
    auto* self = static_cast<SimInstallation*>(context);
    self->sim_.GetTrace().Add(Trace::Kind::kOther,
                              "MSG \"" + request.title + "\" \"" + request.text + "\"");
    if (self->next_)
        return self->next_(self->nextContext_, request);
    return platform::kIdOk;
}

} // namespace boardsim
