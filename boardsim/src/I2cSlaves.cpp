#include "boardsim/I2cSlaves.h"

#include <algorithm>

namespace boardsim {

namespace {

constexpr unsigned kBt819Status = 0x00;
constexpr unsigned kBt819Id = 0x17;
constexpr std::uint8_t kBt819VideoPresent = 0x80;
constexpr unsigned kSaa7111Version = 0x00;
constexpr unsigned kSaa7111Status = 0x1F;
constexpr std::uint8_t kSaa7111NoVideo = 0x40;

} // namespace

RegisterSlave::RegisterSlave(std::string name, std::vector<std::uint8_t> addresses, unsigned size)
    : name_(std::move(name)), addresses_(std::move(addresses)), regs_(size, 0), writes_(size, 0) {}

bool RegisterSlave::Answers(std::uint8_t address) const {
    return std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
}

void RegisterSlave::RemoveAddress(std::uint8_t address) {
    addresses_.erase(std::remove(addresses_.begin(), addresses_.end(), address), addresses_.end());
}

bool RegisterSlave::Start(std::uint8_t, bool read) {
    // A write transaction sets the pointer with its first byte; a read goes
    // on from where the pointer is.
    if (!read)
        havePointer_ = false;
    return true;
}

bool RegisterSlave::Send(std::uint8_t byte) {
    if (!havePointer_) {
        pointer_ = byte % regs_.size();
        havePointer_ = true;
        return true;
    }
    if (!readOnly_.count(pointer_))
        regs_[pointer_] = byte;
    ++writes_[pointer_];
    pointer_ = (pointer_ + 1) % regs_.size();
    return true;
}

std::uint8_t RegisterSlave::Receive() {
    std::uint8_t value = ReadRegister(pointer_);
    if (faulty_.count(pointer_))
        value ^= 0x01;
    pointer_ = (pointer_ + 1) % regs_.size();
    return value;
}

Bt819::Bt819(std::vector<std::uint8_t> addresses, std::uint8_t id, const bool* signal)
    : RegisterSlave("Bt819", std::move(addresses), 32), signal_(signal) {
    regs_[kBt819Id] = id;
    MakeReadOnly(kBt819Status);
    MakeReadOnly(kBt819Id);
}

std::uint8_t Bt819::ReadRegister(unsigned reg) {
    if (reg == kBt819Status)
        return std::uint8_t((regs_[reg] & ~kBt819VideoPresent) |
                            (*signal_ ? kBt819VideoPresent : 0));
    return regs_[reg];
}

Saa7111::Saa7111(const bool* signal) : RegisterSlave("SAA7111", {0x48}, 32), signal_(signal) {
    regs_[kSaa7111Version] = 0x11;
    MakeReadOnly(kSaa7111Version);
    MakeReadOnly(kSaa7111Status);
}

std::uint8_t Saa7111::ReadRegister(unsigned reg) {
    if (reg == kSaa7111Status)
        return std::uint8_t((regs_[reg] & ~kSaa7111NoVideo) | (*signal_ ? 0 : kSaa7111NoVideo));
    return regs_[reg];
}

} // namespace boardsim
