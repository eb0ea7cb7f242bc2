#include "boardsim/Pcf8584.h"

namespace boardsim {

I2cSlave* Pcf8584::FindSlave(std::uint8_t address) const {
    for (const auto& slave : slaves_) {
        if (slave->Answers(address & 0xFE))
            return slave.get();
    }
    return nullptr;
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
    bool ack = current_ && int(address & 0xFE) != nackAddress &&
               current_->Start(std::uint8_t(address & 0xFE), receiver_);
    if (!ack)
        current_ = nullptr;
    lrb_ = !ack;
    pin_ = true;
    transferring_ = true;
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
    s0_ = value;
    if (addressNext_) {
        addressNext_ = false;
        SendAddress(value, true);
        return;
    }
    if (master_ && !receiver_) {
        bool ack = current_ && current_->Send(value) && int(currentAddress_) != nackDataAddress;
        lrb_ = !ack;
        pin_ = true;
        transferring_ = true;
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
    if (transferring_ || receiving_)
        return value;
    if (master_ && receiver_) {
        // Reading S0 in master receiver mode starts the next byte.
        receiving_ = true;
        pin_ = true;
    }
    return value;
}

void Pcf8584::WriteControl(std::uint8_t value) {
    control_ = value;
    if (!(value & kEso)) {
        addressNext_ = false;
        return;
    }
    if (value & kSto) {
        FinishReception();
        transferring_ = false;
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
        pin_ = true;
        return;
    }
    if (value & kSta) {
        FinishReception();
        transferring_ = false;
        if (busStuck && !master_)
            return; // another master holds the bus: no START, nothing finishes
        if (value & kPin) {
            // START (or repeated START while we hold the bus) with the
            // address in S0.
            SendAddress(s0_, master_);
        } else {
            // Repeated START; the address follows in S0.
            if (master_) {
                if (current_)
                    current_->Stop();
                addressNext_ = true;
            } else {
                addressNext_ = true;
            }
        }
    }
}

std::uint8_t Pcf8584::ReadStatus() {
    FinishReception();
    if (transferring_) {
        transferring_ = false;
        pin_ = false;
    }
    bool pin = pin_ || pinStuck;
    bool busFree = !master_ && !busStuck;
    return std::uint8_t((pin ? 0x80 : 0) | (lrb_ ? 0x08 : 0) | (busFree ? 0x01 : 0));
}

} // namespace boardsim
