#pragma once
// The PCF8584 I2C bus controller as the module maps it: S0 (data, and by
// selection the own-address and clock registers) and S1 (control/status).
// A byte goes on the wire when it is written and is finished (PIN 0) at the
// next status read; a byte to receive is started by a read of S0 and is
// finished at the next status read (or START or STOP), acknowledged by the
// master when ACK is set at that moment. S0 accesses while a byte is on the
// wire start nothing, as on the chip, where the library's read-back of a
// write comes long before the byte has been clocked out.
#include <cstdint>
#include <memory>
#include <vector>

#include "boardsim/I2cSlaves.h"
#include "boardsim/Trace.h"

namespace boardsim {

class Pcf8584 {
public:
    Pcf8584(Trace* trace) : trace_(trace) {}

    void AddSlave(std::unique_ptr<I2cSlave> slave) { slaves_.push_back(std::move(slave)); }
    I2cSlave* FindSlave(std::uint8_t address) const;

    void WriteData(std::uint8_t value);
    std::uint8_t ReadData();
    void WriteControl(std::uint8_t value);
    std::uint8_t ReadStatus();
    // What the last control and data writes left in the register's upper
    // lanes, as a 32-bit read of the register shows them.
    std::uint8_t LastControl() const { return control_; }
    std::uint8_t LastData() const { return lastData_; }

    std::uint8_t OwnAddress() const { return ownAddress_; }
    std::uint8_t ClockRegister() const { return clock_; }
    bool BusBusy() const { return master_; }

    // Faults.
    int nackAddress = -1;
    int nackDataAddress = -1;
    bool pinStuck = false;
    bool busStuck = false;

private:
    static constexpr std::uint8_t kPin = 0x80, kEso = 0x40, kEs1 = 0x20, kSta = 0x04, kSto = 0x02,
                                  kAck = 0x01;

    void SendAddress(std::uint8_t address, bool repeated);
    void FinishReception();

    Trace* trace_;
    std::vector<std::unique_ptr<I2cSlave>> slaves_;
    std::uint8_t control_ = 0;
    std::uint8_t s0_ = 0;
    std::uint8_t lastData_ = 0;
    std::uint8_t ownAddress_ = 0;
    std::uint8_t clock_ = 0;
    bool pin_ = true;
    bool lrb_ = false;
    bool master_ = false;
    bool receiver_ = false;
    bool addressNext_ = false; // after a repeated START the next S0 write is an address
    bool receiving_ = false;
    bool transferring_ = false; // a byte sent, finished at the next status read
    I2cSlave* current_ = nullptr;
    std::uint8_t currentAddress_ = 0;
};

} // namespace boardsim
