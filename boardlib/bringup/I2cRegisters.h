#pragma once
// Register access on the currently selected I2C slave, shared by the
// decoders and the Bt856: a write or a read made of the controller's
// transfers, tried again when one of them fails.
#include <cstdint>

class CChip;

namespace halvard::bringup {

inline constexpr int kRegisterAttempts = 5;
// What a register read gives when every attempt failed.
inline constexpr int kFailedRead = 0;

// Up to `attempts` tries of iic_write(reg, value); true when one succeeded.
bool WriteSlaveRegister(CChip& chip, int reg, int value, int attempts);
// Up to five tries of iic_write_byte(reg) and a one-byte iic_read; the byte
// sign-extended. False when every try failed.
bool ReadSlaveRegister(CChip& chip, int reg, int& value);
// Up to five tries of iic_write_byte(0) and a read of `count` bytes.
bool ReadSlaveBlock(CChip& chip, int count, char* buffer);

} // namespace halvard::bringup
