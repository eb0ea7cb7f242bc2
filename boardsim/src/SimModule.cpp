#include "boardsim/SimModule.h"

namespace boardsim {

namespace {

constexpr std::uint32_t kModuleId = 0x000A1011;
constexpr std::uint32_t kClassMultimedia = 0x04800000;
constexpr std::uint32_t kStatusFixed = 0x0280;     // medium DEVSEL, fast back-to-back
constexpr std::uint32_t kStatusClearable = 0xF900; // error bits, cleared by writing ones
constexpr std::uint32_t kCommandWritable = 0x0147;
constexpr std::uint32_t kBar0 = 0xF0000000;
constexpr std::uint32_t kResetBit = 0x80000000u;

constexpr std::uint32_t kDecoderBit31 = 0x80000000u;
constexpr std::uint32_t kDecoderBit12 = 0x00001000u;
constexpr std::uint32_t kCaptureRunning = 0x00002000u;
constexpr std::uint32_t kNoSignal = 0x00004000u;
constexpr std::uint32_t kVideoReadOnly =
    kDecoderBit31 | kDecoderBit12 | kCaptureRunning | kNoSignal;
constexpr std::uint32_t kMicrocodeBusy = 0x01000000u;
constexpr std::uint32_t kMicrocodeStart = 0x1;

constexpr std::uint32_t kHipProbeRegister = 0x18;
constexpr std::uint32_t kHipProbeAnswerLow = 0x0001;

constexpr std::uint8_t kAdv7176Address = 0x54;
constexpr std::uint8_t kShared88 = 0x88;
constexpr std::uint8_t kBt819GemAddress = 0x8A;

} // namespace

SimModule::SimModule(const SimConfig& config, int index, Trace* trace, const std::uint64_t* now)
    : cfg_(config), index_(index), trace_(trace), signal_(config.signal),
      iic_(trace, now ? now : &localNow_) {
    config_[0] = kModuleId;
    config_[1] = kStatusFixed << 16;
    config_[2] = kClassMultimedia | (std::uint32_t(config.pass) & 0xF);
    config_[kCfgBar0 / 4] = kBar0 - std::uint32_t(index) * kRegionSize;
    mappedBase_ = config_[kCfgBar0 / 4];
    config_[0x2C / 4] = config.subsystemId;
    config_[0x3C / 4] = 0x0100 | std::uint32_t(0x0A + index);
    int mib = config.dramMiB == 1 || config.dramMiB == 2 ? config.dramMiB : 4;
    dram_.assign(std::size_t(mib) * 0x100000 / 4, 0);

    iic_.nackAddress = config.nackAddress;
    iic_.nackDataAddress = config.nackDataAddress;
    iic_.nackByteAddress = config.nackByteAddress;
    iic_.nackByteIndex = config.nackByteIndex;
    iic_.pinStuck = config.pinStuck;
    iic_.busStuck = config.busStuck;
    bool taken88 = false;
    if (config.encoder == Encoder::kAdv7176) {
        iic_.AddSlave(std::make_unique<RegisterSlave>(
            "ADV7176", std::vector<std::uint8_t>{kAdv7176Address}, 256));
    } else if (config.encoder == Encoder::kSaa7185) {
        iic_.AddSlave(
            std::make_unique<RegisterSlave>("SAA7185", std::vector<std::uint8_t>{kShared88}, 256));
        taken88 = true;
    }
    if (config.bt856 && !taken88) {
        iic_.AddSlave(
            std::make_unique<RegisterSlave>("Bt856", std::vector<std::uint8_t>{kShared88}, 256));
        taken88 = true;
    }
    switch (config.decoder) {
    case Decoder::kSaa7111: {
        auto slave = std::make_unique<Saa7111>(&signal_);
        decoder_ = slave.get();
        iic_.AddSlave(std::move(slave));
        break;
    }
    case Decoder::kSaa7110:
        iic_.AddSlave(std::make_unique<Saa7110>());
        break;
    case Decoder::kBt819:
    case Decoder::kBadBits: {
        // The Bt819 answers at its strapped address only: 0x8A on a GEM
        // module, where an encoder holds 0x88, and 0x88 otherwise.
        bool gemStrap = config.gem;
        std::vector<std::uint8_t> addresses{gemStrap || taken88 ? kBt819GemAddress : kShared88};
        auto slave = std::make_unique<Bt819>(addresses, std::uint8_t(config.btId), &signal_);
        decoder_ = slave.get();
        iic_.AddSlave(std::move(slave));
        break;
    }
    }
    if (decoder_ && config.wrongRegister >= 0)
        decoder_->MakeFaulty(unsigned(config.wrongRegister));
}

RegisterSlave* SimModule::Slave(std::uint8_t address) {
    return dynamic_cast<RegisterSlave*>(iic_.FindSlave(address));
}

std::uint32_t SimModule::ConfigRead(std::uint32_t offset) {
    offset &= 0xFC;
    if (offset == 4)
        return (config_[1] & 0xFFFF) | ((kStatusFixed | statusErrors_) << 16);
    return config_[offset / 4];
}

void SimModule::ConfigWrite(std::uint32_t offset, std::uint32_t value) {
    offset &= 0xFC;
    switch (offset) {
    case 0x00:
    case 0x08:
    case 0x2C:
        return; // read-only
    case kCfgBar0:
        // A memory base: the size probe with all ones reads back the size
        // mask; the base written is kept, and the module decodes there.
        config_[offset / 4] = value & kBar0SizeMask;
        return;
    case 0x04:
        config_[1] = value & kCommandWritable;
        statusErrors_ &= ~((value >> 16) & kStatusClearable);
        return;
    case kCfgModuleControl:
        if ((value & kResetBit) && !(config_[offset / 4] & kResetBit))
            ++resetPulses_;
        config_[offset / 4] = value;
        return;
    default:
        config_[offset / 4] = value;
        return;
    }
}

std::uint32_t SimModule::CaptureEnableBit() const {
    return cfg_.pass == 1 ? 0x80 : 0x200;
}

bool SimModule::DspPortSelected() const {
    return (ModuleControl() & kPortBits) == 0;
}

bool SimModule::VideoPortSelected() const {
    return ModuleControl() & kVideoPortBit;
}

std::uint32_t SimModule::VideoControlValue() {
    bool enabled = videoControl_ & CaptureEnableBit();
    if (enabled != running_) {
        if (runningCountdown_ <= 1)
            running_ = enabled;
        else
            --runningCountdown_;
    }
    std::uint32_t decoderBits = 0;
    switch (cfg_.decoder) {
    case Decoder::kSaa7111:
        break;
    case Decoder::kSaa7110:
        decoderBits = kDecoderBit31;
        break;
    case Decoder::kBt819:
        decoderBits = kDecoderBit31 | kDecoderBit12;
        break;
    case Decoder::kBadBits:
        decoderBits = kDecoderBit12;
        break;
    }
    return (videoControl_ & ~kVideoReadOnly) | decoderBits | (running_ ? kCaptureRunning : 0) |
           (signal_ ? 0 : kNoSignal);
}

std::uint32_t SimModule::ReadRegister(std::uint32_t address) {
    switch (address) {
    case kVideoControl:
        return VideoControlValue();
    case kIicData:
        if (!VideoPortSelected())
            return other_[address];
        return (std::uint32_t(iic_.LastData()) << 16) | iic_.ReadData();
    case kIicControl:
        if (!VideoPortSelected())
            return other_[address];
        return (std::uint32_t(iic_.LastControl()) << 16) | iic_.ReadStatus();
    case kMicrocodeControl: {
        std::uint32_t value = microcode_;
        if (busyReads_ > 0) {
            --busyReads_;
            value |= kMicrocodeBusy;
        }
        return value;
    }
    case kHipProbeRegister:
        if (cfg_.dsp == Dsp::kAd2171 && DspPortSelected())
            return (other_[0x00] & 0xFFFF0000u) | kHipProbeAnswerLow;
        return other_[address];
    default:
        return other_[address];
    }
}

void SimModule::WriteRegister(std::uint32_t address, std::uint32_t value) {
    switch (address) {
    case kVideoControl: {
        bool wasEnabled = videoControl_ & CaptureEnableBit();
        videoControl_ = value & ~kVideoReadOnly;
        bool enabled = videoControl_ & CaptureEnableBit();
        if (enabled != wasEnabled)
            runningCountdown_ = cfg_.captureReads;
        return;
    }
    case kIicData:
    case kIicControl:
        // The controller sits behind the video port, as the host interface
        // behind the DSP port; otherwise the write reaches neither.
        if (!VideoPortSelected()) {
            other_[address] = value;
            return;
        }
        if (address == kIicData)
            iic_.WriteData(std::uint8_t(value >> 16));
        else
            iic_.WriteControl(std::uint8_t(value >> 16));
        return;
    case kMicrocodeControl: {
        bool start = (value & kMicrocodeStart) && !(microcode_ & kMicrocodeStart);
        microcode_ = value & ~kMicrocodeBusy;
        if (start)
            busyReads_ = cfg_.microcodeBusyReads;
        return;
    }
    default:
        if (address <= kHipLast && cfg_.dsp == Dsp::kAd2171 && DspPortSelected())
            hipLog_.push_back((address << 8) | (value & 0xFF));
        other_[address] = value;
        return;
    }
}

SimModule::Area SimModule::AreaOf(std::uint32_t address) {
    if (address >= kConfigWindow && address < kConfigWindow + kConfigSize)
        return Area::kConfig;
    if (address >= kDramBase && address < kDramBase + kDramWindowSize)
        return Area::kDram;
    if (address >= kSecondWindow && address < kSecondWindow + kSecondWindowSize)
        return Area::kSecond;
    if (address >= kMicrocodeMemory && address < kMicrocodeMemory + kMicrocodeMemorySize)
        return Area::kMicrocode;
    if (address >= kGemRegisters && address < kGemRegisters + kGemRegistersSize)
        return Area::kGem;
    if (address >= kShadowedRegisters && address < kShadowedRegisters + kShadowedRegistersSize)
        return Area::kShadowed;
    return Area::kRegister;
}

std::uint32_t* SimModule::Storage(Area area, std::uint32_t address) {
    switch (area) {
    case Area::kDram: {
        std::size_t word = (address - kDramBase) / 4;
        return word < dram_.size() ? &dram_[word] : nullptr; // beyond the installed size
    }
    case Area::kSecond:
        return &second_[address];
    case Area::kMicrocode:
    case Area::kGem:
    case Area::kShadowed:
        return &microcodeMemory_[address];
    default:
        return nullptr;
    }
}

bool SimModule::Implemented(std::uint32_t address) {
    switch (address) {
    case kVideoControl:
    case kVideoAck:
    case kIicData:
    case kVideoVertical:
    case kVideoWindowA:
    case kVideoWindowB:
    case kIicControl:
    case kMicrocodeControl:
        return true;
    default:
        return address <= kHipLast;
    }
}

void SimModule::NoteUnimplemented(char op, std::uint32_t address, std::uint32_t value) {
    ++unimplemented_;
    if (trace_)
        trace_->Add(Trace::Kind::kOther, std::string("UNIMPL ") + op + " " + Trace::Hex8(address) +
                                             " " + Trace::Hex8(value));
}

bool SimModule::Decodes() const {
    return (config_[kCfgCommand / 4] & kCommandMemorySpace) && config_[kCfgBar0 / 4] == mappedBase_;
}

std::uint32_t SimModule::Read(std::uint32_t address) {
    address &= ~3u;
    if (address >= kRegionSize || !Decodes())
        return kNoDevice;
    Area area = AreaOf(address);
    if (area == Area::kConfig)
        return ConfigRead(address - kConfigWindow);
    if (area != Area::kRegister) {
        std::uint32_t* word = Storage(area, address);
        return word ? *word : 0;
    }
    std::uint32_t value = ReadRegister(address);
    if (!Implemented(address))
        NoteUnimplemented('R', address, value);
    return value;
}

void SimModule::Write(std::uint32_t address, std::uint32_t value) {
    address &= ~3u;
    if (address >= kRegionSize || !Decodes())
        return;
    ++writes_[address];
    Area area = AreaOf(address);
    if (area == Area::kConfig) {
        ConfigWrite(address - kConfigWindow, value);
        return;
    }
    if (area != Area::kRegister) {
        if (std::uint32_t* word = Storage(area, address))
            *word = value;
        return;
    }
    if (!Implemented(address))
        NoteUnimplemented('W', address, value);
    WriteRegister(address, value);
}

unsigned SimModule::Writes(std::uint32_t address) const {
    auto it = writes_.find(address & ~3u);
    return it == writes_.end() ? 0 : it->second;
}

std::uint32_t SimModule::Peek(std::uint32_t address) const {
    address &= ~3u;
    Area area = AreaOf(address);
    if (area == Area::kConfig)
        return config_[(address - kConfigWindow) / 4];
    if (area != Area::kRegister) {
        // Storage() makes map entries; a peek must not.
        auto* self = const_cast<SimModule*>(this);
        if (area == Area::kDram)
            return self->Storage(area, address) ? *self->Storage(area, address) : 0;
        const auto& map = area == Area::kSecond ? second_ : microcodeMemory_; // both kinds
        auto it = map.find(address);
        return it == map.end() ? 0 : it->second;
    }
    if (address == kVideoControl)
        return videoControl_;
    if (address == kMicrocodeControl)
        return microcode_;
    auto it = other_.find(address);
    return it == other_.end() ? 0 : it->second;
}

} // namespace boardsim
