#pragma once
// Devices on the module's I2C bus. Each answers the bus events the way a
// device does: a START with its address (acknowledge or not), bytes sent to
// it (acknowledge or not), bytes read from it, STOP.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace boardsim {

class I2cSlave {
public:
    virtual ~I2cSlave() = default;
    virtual std::string Name() const = 0;
    // address is the 8-bit write form.
    virtual bool Answers(std::uint8_t address) const = 0;
    virtual bool Start(std::uint8_t address, bool read) = 0;
    virtual bool Send(std::uint8_t byte) = 0;
    virtual std::uint8_t Receive() = 0;
    virtual void Stop() = 0;
};

// A register file with a sub-address pointer: the first byte written after
// the address sets it, each further byte written or read moves it on.
class RegisterSlave : public I2cSlave {
public:
    RegisterSlave(std::string name, std::vector<std::uint8_t> addresses, unsigned size);

    std::string Name() const override { return name_; }
    bool Answers(std::uint8_t address) const override;
    bool Start(std::uint8_t address, bool read) override;
    bool Send(std::uint8_t byte) override;
    std::uint8_t Receive() override;
    void Stop() override {}

    std::uint8_t Register(unsigned reg) const { return regs_.at(reg % regs_.size()); }
    void SetRegister(unsigned reg, std::uint8_t value) { regs_.at(reg % regs_.size()) = value; }
    // How often the register was written over the bus.
    unsigned Writes(unsigned reg) const { return writes_.at(reg % writes_.size()); }
    void MakeReadOnly(unsigned reg) { readOnly_.insert(reg); }
    // Reads of the register give its value with bit 0 flipped.
    void MakeFaulty(unsigned reg) { faulty_.insert(reg); }
    void RemoveAddress(std::uint8_t address);

protected:
    virtual std::uint8_t ReadRegister(unsigned reg) { return regs_[reg]; }

    std::string name_;
    std::vector<std::uint8_t> addresses_;
    std::vector<std::uint8_t> regs_;
    std::vector<unsigned> writes_;
    std::set<unsigned> readOnly_;
    std::set<unsigned> faulty_;
    unsigned pointer_ = 0;
    bool havePointer_ = false;
};

// Bt819 video decoder: 32 registers, status 0x00 (bit 7: video present) and
// ID 0x17 read-only.
class Bt819 : public RegisterSlave {
public:
    Bt819(std::vector<std::uint8_t> addresses, std::uint8_t id, const bool* signal);

protected:
    std::uint8_t ReadRegister(unsigned reg) override;

private:
    const bool* signal_;
};

// SAA7111 video decoder: status 0x1F, bit 6 clear while video is present.
class Saa7111 : public RegisterSlave {
public:
    Saa7111(const bool* signal);

protected:
    std::uint8_t ReadRegister(unsigned reg) override;

private:
    const bool* signal_;
};

// SAA7110: its addresses answer, it keeps nothing.
class Saa7110 : public I2cSlave {
public:
    std::string Name() const override { return "SAA7110"; }
    bool Answers(std::uint8_t address) const override { return address == 0x9C; }
    bool Start(std::uint8_t, bool) override { return true; }
    bool Send(std::uint8_t) override { return true; }
    std::uint8_t Receive() override { return 0x00; }
    void Stop() override {}
};

} // namespace boardsim
