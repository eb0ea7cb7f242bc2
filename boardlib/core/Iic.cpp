// The module's PCF8584 I2C bus controller: set-up, the named slaves and the
// transfers with their attempts and resets.
#include <cstring>

#include "bringup/Decoders.h"
#include "core/ChipInternal.h"

using namespace halvard;

namespace {

constexpr int kControlRegister = 1;
constexpr int kDataRegister = 0;
constexpr int kCsrShift = 16;

constexpr int kSetupOwnAddress = 0x55;
constexpr int kSetupClock = 0x1C;
constexpr int kAttempts = 5;
constexpr int kPollReads = 100;
constexpr int kPollWaitUs = 10;
constexpr int kBusyReads = 100;
constexpr int kBusyWaitUs = 100;
constexpr int kByteMask = 0xFF;

constexpr int kPollAck = 1;
constexpr int kPollNoAck = 2;
constexpr int kPollTimeout = 0;

struct SlaveEntry {
    const char* name;
    int device; // 0 for the controller itself; nothing reads it
    int address;
    int offset;
};

constexpr SlaveEntry kSlaves[] = {
    {"iic_master", 0, 0xB6, 0},       {"iic_7199_reg", 1, 0xB0, 2},
    {"iic_7199_clut", 1, 0xB0, 0},    {"iic_ddc_edid0", 1, 0xA0, 0},
    {"iic_ddc_edid1", 1, 0xA0, 0x80}, {"iic_ddc_vdif0", 1, 0xA0, 0x80},
    {"iic_ddc_vdif1", 1, 0xA0, 0xC0}, {"iic_bt819", 1, 0x88, 0},
    {"iic_bt819_gem", 1, 0x8A, 0},    {"iic_bt856_gem", 1, 0x88, 0},
    {"iic_7110_dec", 1, 0x9C, 0},     {"iic_7110_status", 1, 0x9D, 0},
    {"iic_7111_dec", 1, 0x48, 0},     {"iic_7111_status", 1, 0x10, 0},
};
static_assert(sizeof kSlaves / sizeof kSlaves[0] == 14);

} // namespace

void CChip::SendControl(int value) {
    iic_write_csr(kControlRegister, value);
}
void CChip::SendData(int value) {
    iic_write_csr(kDataRegister, value);
}

int CChip::iic_write_csr(int reg, int value) {
    if (reg == kControlRegister) {
        m_iicControlShadow = value;
        write_reg(kIicControl, std::int32_t(std::uint32_t(value) << kCsrShift));
    } else {
        write_reg(kIicData, std::int32_t(std::uint32_t(value) << kCsrShift));
    }
    return 1;
}

int CChip::iic_read_csr(int reg) {
    return read_reg(reg == kControlRegister ? kIicControl : kIicData);
}

void CChip::init_iic_controller() {
    SelectVideoPort();
    SendControl(kIicOwnAddressNext);
    SendData(kSetupOwnAddress);
    SendControl(kIicClockNextSetUp);
    SendData(kSetupClock);
    SendControl(kIicIdle);
    // Any other type leaves the current slave as it is.
    if (const auto* decoder = bringup::FindDecoder(GfxChip.m_driverData.decoderType))
        iic_set_slave(GfxChip.m_driverData.gemFlag ? decoder->gemSlave : decoder->slave);
}

void CChip::iic_reset() {
    SelectVideoPort();
    SendControl(kIicOwnAddressNext);
    SendControl(kIicOwnAddressReset);
    SendData((kSlaves[0].address & 0xFE) >> 1);
    SendControl(kIicClockNext);
    SendData(GfxChip.m_driverData.iicClock);
    SendControl(kIicIdle);
}

void CChip::iic_enable() {
    SendControl(kIicIdle);
}

void CChip::iic_set_slave(const char* name) {
    if (!name)
        return;
    for (const SlaveEntry& entry : kSlaves) {
        if (std::strcmp(entry.name, name) == 0) {
            iic_set_slave(entry.address, entry.offset);
            return;
        }
    }
}

void CChip::iic_set_slave(int address, int offset) {
    GfxChip.m_driverData.slaveAddress = address;
    GfxChip.m_driverData.slaveOffset = offset;
}

void CChip::iic_get_slave(int* address, int* offset) {
    if (address)
        *address = GfxChip.m_driverData.slaveAddress;
    if (offset)
        *offset = GfxChip.m_driverData.slaveOffset;
}

int CChip::iic_poll() {
    for (int i = 0; i < kPollReads; ++i) {
        int status = iic_read_csr(kControlRegister);
        if (!(status & kIicStatusPin))
            return (status & kIicStatusLrb) ? kPollNoAck : kPollAck;
        usdelay(kPollWaitUs);
    }
    return kPollTimeout;
}

int CChip::iic_busy() {
    for (int i = 0; i < kBusyReads; ++i) {
        if (iic_read_csr(kControlRegister) & kIicStatusBb)
            return 0;
        usdelay(kBusyWaitUs);
    }
    return 1;
}

int CChip::iic_write(int address, int subaddress, int data) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        iic_busy(); // goes on whatever it says
        SendData(address);
        SendControl(kIicStart);
        bool sent = false;
        if (iic_poll() == kPollAck) {
            SendData(subaddress);
            if (iic_poll() == kPollAck) {
                SendData(data);
                sent = iic_poll() == kPollAck;
            }
        }
        SendControl(kIicStop);
        if (sent)
            return 1;
        iic_reset();
    }
    return 0;
}

int CChip::iic_write(int subaddress, int data) {
    return iic_write(GfxChip.m_driverData.slaveAddress, subaddress, data);
}

int CChip::iic_write_byte(int address, int byte, int stop) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        iic_busy();
        SendData(address);
        SendControl(kIicStart);
        bool sent = false;
        if (iic_poll() == kPollAck) {
            SendData(byte);
            // The byte counts as sent whether or not it was acknowledged.
            int result = iic_poll();
            sent = result == kPollAck || result == kPollNoAck;
        }
        if (stop)
            SendControl(kIicStop);
        if (sent)
            return 1;
        iic_reset();
    }
    return 0;
}

int CChip::iic_write_byte(int byte) {
    return iic_write_byte(GfxChip.m_driverData.slaveAddress, byte, 1);
}

namespace {

// Steps after the read address went out: the first data register read
// starts the first byte; each later read takes one byte and starts the
// next; 0x40 makes the controller leave the last one unacknowledged.
// Returns the bytes stored.
int ReceiveBytes(CChip& chip, int count, char* buffer) {
    int stored = 0;
    if (chip.iic_poll() == kPollAck) {
        (void)chip.iic_read_csr(kDataRegister);
        while (stored < count) {
            int result = chip.iic_poll();
            if (result != kPollAck && result != kPollNoAck)
                break;
            buffer[stored++] = char(chip.iic_read_csr(kDataRegister) & kByteMask);
        }
        chip.iic_write_csr(kControlRegister, kIicNoAck);
        (void)chip.iic_poll();
    }
    chip.iic_write_csr(kControlRegister, kIicStop);
    return stored;
}

} // namespace

int CChip::iic_read(int address, int count, char* buffer) {
    // Nothing to read is no read: refused before any bus traffic.
    if (count <= 0 || !buffer)
        return 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        iic_busy();
        SendData(address + 1);
        SendControl(kIicStart);
        if (ReceiveBytes(*this, count, buffer) == count)
            return 1;
    }
    return 0;
}

int CChip::iic_read(int count, char* buffer) {
    return iic_read(GfxChip.m_driverData.slaveAddress, count, buffer);
}

int CChip::iic_read(int address, int subaddress, int count, char* buffer) {
    if (count <= 0 || !buffer)
        return 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        iic_busy();
        (void)iic_write_byte(address, subaddress, 0);
        SendControl(kIicRepeatedStart);
        SendData(address + 1);
        SendControl(kIicStart);
        if (ReceiveBytes(*this, count, buffer) == count)
            return 1;
    }
    return 0;
}
