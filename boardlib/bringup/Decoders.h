#pragma once
// The video decoders a module may carry, one row each, found by the type
// that the video control register gives. Each chip keeps its row, set-up
// table and register access in a file of its own (Bt819.cpp, Saa7111.cpp,
// Saa7110.cpp); the rest of the library reaches a decoder only through
// this table.
class CChip;

namespace halvard::bringup {

struct DecoderChip {
    int type; // kDecoderSaa7111, kDecoderSaa7110, kDecoderBt819
    const char* name;
    const char* slave;    // slave table name
    const char* gemSlave; // on a GEM module
    void (*init)(CChip& chip, int standard, int input);
    int (*signal)(CChip& chip);
};

extern const DecoderChip kBt819;
extern const DecoderChip kSaa7111;
extern const DecoderChip kSaa7110;

// Null for a type without a decoder.
const DecoderChip* FindDecoder(int type);

} // namespace halvard::bringup
