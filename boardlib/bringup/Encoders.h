#pragma once
// The video encoders a GEM module may carry, one row each, in probe order;
// the type is the index in that order. Each chip keeps its row in a file
// of its own (Adv7176.cpp, Saa7185.cpp); its registers come from a
// template per video standard ("Registers\\ADV7176_ns.dat").
#include <span>

namespace halvard::bringup {

struct EncoderChip {
    int type;         // kEncoderAdv7176, kEncoderSaa7185
    const char* name; // also the stem of its template names
    int address;      // I2C write address, probed with a one-byte read
};

extern const EncoderChip kAdv7176;
extern const EncoderChip kSaa7185;

// In probe order.
std::span<const EncoderChip* const> ProbedEncoders();
// Null for kNoEncoder or another type.
const EncoderChip* FindEncoder(int type);

} // namespace halvard::bringup
