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

SimModule::SimModule(const SimConfig& config, int index, Trace* trace)
    : cfg_(config), index_(index), signal_(config.signal), iic_(trace) {
    config_[0] = kModuleId;
    config_[1] = kStatusFixed << 16;
    config_[2] = kClassMultimedia | (std::uint32_t(config.pass) & 0xF);
    config_[4] = kBar0 - std::uint32_t(index) * kRegionSize;
    config_[0x2C / 4] = config.subsystemId;
    config_[0x3C / 4] = 0x0100 | std::uint32_t(0x0A + index);
    int mib = config.dramMiB == 1 || config.dramMiB == 2 ? config.dramMiB : 4;
    dram_.assign(std::size_t(mib) * 0x100000 / 4, 0);

    iic_.nackAddress = config.nackAddress;
    iic_.nackDataAddress = config.nackDataAddress;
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
        // On a GEM module the Bt819 moves to 0x8A; 0x88 it answers only
        // while no encoder sits there.
        std::vector<std::uint8_t> addresses{kBt819GemAddress};
        if (!taken88)
            addresses.push_back(kShared88);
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
    case 0x10:
    case 0x2C:
        return; // read-only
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
    return (ModuleControl() & 0x3) == 0;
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
        return (std::uint32_t(iic_.LastData()) << 16) | iic_.ReadData();
    case kIicControl:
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
        iic_.WriteData(std::uint8_t(value >> 16));
        return;
    case kIicControl:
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

std::uint32_t SimModule::Read(std::uint32_t address) {
    address &= ~3u;
    if (address >= kRegionSize)
        return kNoDevice;
    if (address >= kConfigWindow && address < kConfigWindow + kConfigSize)
        return ConfigRead(address - kConfigWindow);
    if (address >= kDramBase && address < kDramBase + kDramWindowSize) {
        std::size_t word = (address - kDramBase) / 4;
        return word < dram_.size() ? dram_[word] : 0; // beyond the installed size: nothing kept
    }
    if (address >= kSecondWindow && address < kSecondWindow + kSecondWindowSize) {
        auto it = second_.find(address);
        return it == second_.end() ? 0 : it->second;
    }
    return ReadRegister(address);
}

void SimModule::Write(std::uint32_t address, std::uint32_t value) {
    address &= ~3u;
    if (address >= kRegionSize)
        return;
    ++writes_[address];
    if (address >= kConfigWindow && address < kConfigWindow + kConfigSize) {
        ConfigWrite(address - kConfigWindow, value);
        return;
    }
    if (address >= kDramBase && address < kDramBase + kDramWindowSize) {
        std::size_t word = (address - kDramBase) / 4;
        if (word < dram_.size())
            dram_[word] = value;
        return;
    }
    if (address >= kSecondWindow && address < kSecondWindow + kSecondWindowSize) {
        second_[address] = value;
        return;
    }
    WriteRegister(address, value);
}

unsigned SimModule::Writes(std::uint32_t address) const {
    auto it = writes_.find(address & ~3u);
    return it == writes_.end() ? 0 : it->second;
}

std::uint32_t SimModule::Peek(std::uint32_t address) const {
    address &= ~3u;
    if (address >= kConfigWindow && address < kConfigWindow + kConfigSize)
        return config_[(address - kConfigWindow) / 4];
    if (address >= kDramBase && address < kDramBase + kDramWindowSize) {
        std::size_t word = (address - kDramBase) / 4;
        return word < dram_.size() ? dram_[word] : 0;
    }
    if (address >= kSecondWindow && address < kSecondWindow + kSecondWindowSize) {
        auto it = second_.find(address);
        return it == second_.end() ? 0 : it->second;
    }
    if (address == kVideoControl)
        return videoControl_;
    if (address == kMicrocodeControl)
        return microcode_;
    auto it = other_.find(address);
    return it == other_.end() ? 0 : it->second;
}

} // namespace boardsim
