#pragma once
// What the simulated module is made of, and the faults it shows on demand.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace boardsim {

// The driver the module sits behind: the Windows NT driver "\\.\tarn"
// (Windows type 1) or the Windows 95 VxD (Windows type 0).
enum class Personality { kNt, kVxd };
enum class Decoder { kSaa7111, kSaa7110, kBt819, kBadBits };
enum class Encoder { kAdv7176, kSaa7185, kNone };
enum class Dsp { kAd2171, kAd2181 };

inline constexpr int kMaxSimModules = 6;
inline constexpr std::uint32_t kNt4Version = 0x05650004u;       // bit 31 clear: NT family
inline constexpr std::uint32_t kWindows95Version = 0xC0000004u; // 4.0 outside the NT family

struct SimConfig {
    Personality personality = Personality::kNt;
    int pass = 2; // chip pass, the revision's low 4 bits
    Decoder decoder = Decoder::kBt819;
    int btId = 0x70; // Bt819 ID register 0x17
    Encoder encoder = Encoder::kAdv7176;
    bool bt856 = false; // a Bt856 at 0x88 as well
    Dsp dsp = Dsp::kAd2181;
    int dramMiB = 4; // 1, 2 or 4
    bool signal = true;
    int modules = 1; // 1 to 6
    std::uint32_t subsystemId = 0x40871011;

    // Status bit 13 follows the capture enable after this many reads of the
    // video control register; busy bit 24 of the microcode control register
    // stays set for this many reads after the engine is started.
    int captureReads = 2;
    int microcodeBusyReads = 3;

    // Faults.
    int nackAddress = -1;      // this slave address (write form) is never acknowledged
    int nackDataAddress = -1;  // this slave acknowledges its address but no byte sent to it
    int nackByteAddress = -1;  // this slave refuses the nackByteIndex-th byte sent to it
    int nackByteIndex = 0;     // 1: the first byte after the address
    bool gem = false;          // GEM strap: the Bt819 answers at 0x8A instead of 0x88
    bool pinStuck = false;     // the controller never finishes a byte
    bool busStuck = false;     // the bus never reads free
    int wrongRegister = -1;    // this decoder register reads back one bit off
    bool driverPresent = true; // false: no driver to open

    // Driver answers (the VxD).
    std::uint32_t vxdVersion = 0x100;
    bool pciServices = true;
    // The system version; 0 gives the personality's own (NT 4.0 or 95).
    std::uint32_t systemVersion = 0;
};

// One key of `halvard --sim=KEY=VALUE,...`: its name, the values it takes
// and what it sets, for the help text, and its parser. This table is the
// only list of the keys: the parsing and `--help` both read it.
struct SimKey {
    const char* name;
    const char* values; // "0-15", "saa7111|saa7110|bt819|badbits"
    const char* help;
    // False on a value the key does not take.
    bool (*apply)(const std::string& value, SimConfig* config);
};
std::span<const SimKey> SimKeys();

// The keys, one line each ("  pass 0-15  chip pass ..."), for `--help`.
std::string SimKeysHelp();

// KEY=VALUE,... as `halvard --sim=` takes it. Numbers in C notation. False
// with a message on a bad key or value.
bool ParseSimOptions(std::string_view text, SimConfig* config, std::string* error);

} // namespace boardsim
