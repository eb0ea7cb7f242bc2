#pragma once
// The PCF8584 I2C bus controller as the module maps it: S0 (data, and by
// selection the own-address and clock registers) and S1 (control/status).
// A byte takes its time on the wire at the SCL rate of the clock register
// (S2 bits 0-1: 90, 45, 11 or 1.5 kHz; nine clocks a byte): PIN reads 1
// until then. A byte to send goes out when written to S0 (an address with
// a control byte that carries STA and PIN); a byte to receive is started by
// a read of S0 and acknowledged by the master when ACK is set as it ends.
// While a byte is on the wire, a write to S0, or a control byte that
// starts, stops or switches the interface, is a bus fault: the byte is
// lost and the trace shows FAULT. Changing only ACK is how a master refuses
// the last byte, and is allowed.
#include <cstdint>
#include <memory>
#include <vector>

#include "boardsim/I2cSlaves.h"
#include "boardsim/Trace.h"

namespace boardsim {

class Pcf8584 {
public:
    // now: the module's time in microseconds.
    Pcf8584(Trace* trace, const std::uint64_t* now) : trace_(trace), now_(now) {}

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
    // This slave refuses the n-th byte sent to it after its address (1 is
    // the first, usually the sub-address).
    int nackByteAddress = -1;
    int nackByteIndex = 0;
    bool pinStuck = false;
    bool busStuck = false;

private:
    static constexpr std::uint8_t kPin = 0x80, kEso = 0x40, kEs1 = 0x20, kEs2 = 0x10, kSta = 0x04,
                                  kSto = 0x02, kAck = 0x01;

    void SendAddress(std::uint8_t address, bool repeated);
    void FinishReception();
    // Ends the byte on the wire once its time is up.
    void Advance();
    bool InFlight();
    void Fault(const char* what, std::uint8_t value);
    std::uint64_t ByteMicroseconds() const;

    Trace* trace_;
    const std::uint64_t* now_;
    std::uint64_t doneAt_ = 0;
    int bytesSent_ = 0;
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
    bool addressNext_ = false; // after a repeated START the next START sends S0 as address
    bool receiving_ = false;
    bool transferring_ = false; // a byte sent, finished at doneAt_
    I2cSlave* current_ = nullptr;
    std::uint8_t currentAddress_ = 0;
};

} // namespace boardsim
