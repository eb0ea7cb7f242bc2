#include "boardsim/Pcf8584.h"

namespace boardsim {

namespace {

// Nine SCL clocks a byte (eight bits and the acknowledge) at the rate that
// S2 bits 0-1 select.
constexpr std::uint64_t kByteMicroseconds[4] = {100, 200, 819, 6000};
constexpr std::uint8_t kSclBits = 0x03;
constexpr std::uint8_t kStatusPin = 0x80, kStatusLrb = 0x08, kStatusBb = 0x01;

} // namespace

I2cSlave* Pcf8584::FindSlave(std::uint8_t address) const {
    for (const auto& slave : slaves_) {
        if (slave->Answers(address & 0xFE))
            return slave.get();
    }
    return nullptr;
}

std::uint64_t Pcf8584::ByteMicroseconds() const {
    return kByteMicroseconds[clock_ & kSclBits];
}

void Pcf8584::Advance() {
    if (pinStuck || !now_ || *now_ < doneAt_)
        return;
    if (transferring_) {
        transferring_ = false;
        pin_ = false;
    }
    FinishReception();
}

bool Pcf8584::InFlight() {
    Advance();
    return transferring_ || receiving_;
}

void Pcf8584::Fault(const char* what, std::uint8_t value) {
    // The byte on the wire is lost; nothing it carried counts.
    transferring_ = false;
    receiving_ = false;
    pin_ = true;
    if (trace_)
        trace_->Add(Trace::Kind::kOther,
                    std::string("FAULT I2C ") + what + " " + Trace::Hex2(value) + " in flight");
}

void Pcf8584::SendAddress(std::uint8_t address, bool repeated) {
    std::string text = std::string(repeated ? "Sr " : "S ") + Trace::Hex2(address);
    if (trace_) {
        if (repeated && trace_->I2cOpen())
            trace_->AppendI2c(text);
        else
            trace_->BeginI2c(text);
    }
    master_ = true;
    receiver_ = address & 1;
    current_ = FindSlave(address);
    currentAddress_ = std::uint8_t(address & 0xFE);
    bytesSent_ = 0;
    bool ack = current_ && int(address & 0xFE) != nackAddress &&
               current_->Start(std::uint8_t(address & 0xFE), receiver_);
    if (!ack)
        current_ = nullptr;
    lrb_ = !ack;
    pin_ = true;
    transferring_ = true;
    doneAt_ = (now_ ? *now_ : 0) + ByteMicroseconds();
    if (trace_)
        trace_->AppendI2c(ack ? "A" : "N");
}

void Pcf8584::FinishReception() {
    if (!receiving_)
        return;
    receiving_ = false;
    // Nobody drives the bus for an absent slave: the byte reads as ones.
    std::uint8_t byte = current_ ? current_->Receive() : 0xFF;
    bool ack = control_ & kAck;
    s0_ = byte;
    lrb_ = !ack;
    pin_ = false;
    if (trace_)
        trace_->AppendI2c("R " + Trace::Hex2(byte) + (ack ? " A" : " N"));
}

void Pcf8584::WriteData(std::uint8_t value) {
    lastData_ = value;
    if (!(control_ & kEso)) {
        // Serial interface off: S0 reaches the own-address or clock register.
        if (control_ & kEs1)
            clock_ = value;
        else
            ownAddress_ = value;
        return;
    }
    if (InFlight()) {
        Fault("S0", value);
        return;
    }
    s0_ = value;
    if (addressNext_)
        return; // the address of a repeated START, sent with the START
    if (master_ && !receiver_) {
        ++bytesSent_;
        bool refused = int(currentAddress_) == nackDataAddress ||
                       (int(currentAddress_) == nackByteAddress && bytesSent_ == nackByteIndex);
        bool ack = current_ && !refused && current_->Send(value);
        lrb_ = !ack;
        pin_ = true;
        transferring_ = true;
        doneAt_ = (now_ ? *now_ : 0) + ByteMicroseconds();
        if (trace_)
            trace_->AppendI2c(Trace::Hex2(value) + (ack ? " A" : " N"));
    }
}

std::uint8_t Pcf8584::ReadData() {
    if (!(control_ & kEso))
        return (control_ & kEs1) ? clock_ : ownAddress_;
    std::uint8_t value = s0_;
    // While a byte is still on the wire S0 gives what it holds and starts
    // nothing.
    if (InFlight())
        return value;
    if (master_ && receiver_) {
        // Reading S0 in master receiver mode starts the next byte.
        receiving_ = true;
        pin_ = true;
        doneAt_ = (now_ ? *now_ : 0) + ByteMicroseconds();
    }
    return value;
}

void Pcf8584::WriteControl(std::uint8_t value) {
    // Only the acknowledge may change under a byte on the wire.
    bool harmless = (value & kEso) && !(value & (kSta | kSto | kEs1 | kEs2));
    if (InFlight() && !harmless)
        Fault("S1", value);
    control_ = value;
    if (!(value & kEso)) {
        addressNext_ = false;
        return;
    }
    if (value & kSto) {
        if (master_) {
            if (current_)
                current_->Stop();
            if (trace_) {
                trace_->AppendI2c("P");
                trace_->EndI2c();
            }
        }
        master_ = false;
        receiver_ = false;
        current_ = nullptr;
        addressNext_ = false;
        pin_ = true;
        return;
    }
    if (value & kSta) {
        if (busStuck && !master_)
            return; // another master holds the bus: no START, nothing finishes
        if (value & kPin) {
            // START (or repeated START while we hold the bus) with the
            // address in S0.
            bool repeated = master_ || addressNext_;
            addressNext_ = false;
            SendAddress(s0_, repeated);
        } else {
            // Repeated START condition; the address follows in S0 and goes
            // out with the next START.
            if (master_ && current_)
                current_->Stop();
            addressNext_ = true;
        }
    }
}

std::uint8_t Pcf8584::ReadStatus() {
    Advance();
    bool pin = pin_ || pinStuck;
    bool busFree = !master_ && !busStuck;
    return std::uint8_t((pin ? kStatusPin : 0) | (lrb_ ? kStatusLrb : 0) |
                        (busFree ? kStatusBb : 0));
}

} // namespace boardsim
