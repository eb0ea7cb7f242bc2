#include "bringup/I2cRegisters.h"

#include "halvard/CChip.h"

namespace halvard::bringup {

bool WriteSlaveRegister(CChip& chip, int reg, int value, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (chip.iic_write(reg, value))
            return true;
    }
    return false;
}

bool ReadSlaveRegister(CChip& chip, int reg, int& value) {
    for (int i = 0; i < kRegisterAttempts; ++i) {
        char byte = 0;
        if (chip.iic_write_byte(reg) && chip.iic_read(1, &byte)) {
            value = static_cast<signed char>(byte);
            return true;
        }
    }
    value = kFailedRead;
    return false;
}

bool ReadSlaveBlock(CChip& chip, int count, char* buffer) {
    for (int i = 0; i < kRegisterAttempts; ++i) {
        if (chip.iic_write_byte(0) && chip.iic_read(count, buffer))
            return true;
    }
    return false;
}

} // namespace halvard::bringup
