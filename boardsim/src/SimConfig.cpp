#include "boardsim/SimConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace boardsim {

namespace {

bool ParseNumber(const std::string& text, long min, long max, long* value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (errno || *end || v < min || v > max)
        return false;
    *value = v;
    return true;
}

template <int SimConfig::*Member, long Min, long Max>
bool IntKey(const std::string& value, SimConfig* c) {
    long n = 0;
    if (!ParseNumber(value, Min, Max, &n))
        return false;
    c->*Member = int(n);
    return true;
}

template <std::uint32_t SimConfig::*Member> bool WordKey(const std::string& value, SimConfig* c) {
    long n = 0;
    if (!ParseNumber(value, 0, 0xFFFFFFFFL, &n))
        return false;
    c->*Member = std::uint32_t(n);
    return true;
}

// A slave address in its write form: the read bit is dropped.
template <int SimConfig::*Member> bool AddressKey(const std::string& value, SimConfig* c) {
    long n = 0;
    if (!ParseNumber(value, 0, 0xFF, &n))
        return false;
    c->*Member = int(n) & 0xFE;
    return true;
}

template <bool SimConfig::*Member> bool YesNoKey(const std::string& value, SimConfig* c) {
    if (value == "yes" || value == "1")
        c->*Member = true;
    else if (value == "no" || value == "0")
        c->*Member = false;
    else
        return false;
    return true;
}

template <typename Enum, std::size_t N>
bool Choose(const std::string& value, const std::pair<const char*, Enum> (&names)[N], Enum* out) {
    for (const auto& [name, choice] : names) {
        if (value == name) {
            *out = choice;
            return true;
        }
    }
    return false;
}

bool DecoderKey(const std::string& value, SimConfig* c) {
    static constexpr std::pair<const char*, Decoder> kNames[] = {{"saa7111", Decoder::kSaa7111},
                                                                 {"saa7110", Decoder::kSaa7110},
                                                                 {"bt819", Decoder::kBt819},
                                                                 {"badbits", Decoder::kBadBits}};
    return Choose(value, kNames, &c->decoder);
}

bool EncoderKey(const std::string& value, SimConfig* c) {
    static constexpr std::pair<const char*, Encoder> kNames[] = {
        {"adv7176", Encoder::kAdv7176}, {"saa7185", Encoder::kSaa7185}, {"none", Encoder::kNone}};
    return Choose(value, kNames, &c->encoder);
}

bool DspKey(const std::string& value, SimConfig* c) {
    static constexpr std::pair<const char*, Dsp> kNames[] = {{"ad2171", Dsp::kAd2171},
                                                             {"ad2181", Dsp::kAd2181}};
    return Choose(value, kNames, &c->dsp);
}

bool DramKey(const std::string& value, SimConfig* c) {
    long n = 0;
    if (!ParseNumber(value, 1, 4, &n) || n == 3)
        return false;
    c->dramMiB = int(n);
    return true;
}

// ADDRESS:N, the N-th byte after the address refused.
bool NackByteKey(const std::string& value, SimConfig* c) {
    const std::size_t colon = value.find(':');
    long address = 0, index = 0;
    if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 0, 0xFF, &address) ||
        !ParseNumber(value.substr(colon + 1), 1, 1000, &index))
        return false;
    c->nackByteAddress = int(address) & 0xFE;
    c->nackByteIndex = int(index);
    return true;
}

constexpr SimKey kKeys[] = {
    {"pass", "0-15", "chip pass (2)", IntKey<&SimConfig::pass, 0, 15>},
    {"decoder", "saa7111|saa7110|bt819|badbits", "video decoder (bt819)", DecoderKey},
    {"btid", "0-0xFF", "Bt819 ID register (0x70)", IntKey<&SimConfig::btId, 0, 0xFF>},
    {"encoder", "adv7176|saa7185|none", "video encoder (adv7176)", EncoderKey},
    {"dsp", "ad2171|ad2181", "audio DSP (ad2181)", DspKey},
    {"dram", "1|2|4", "DRAM in MiB (4)", DramKey},
    {"signal", "yes|no", "a video signal at the input (yes)", YesNoKey<&SimConfig::signal>},
    {"modules", "1-6", "modules on the bus (1)", IntKey<&SimConfig::modules, 1, kMaxSimModules>},
    {"gem", "yes|no",
     "the GEM strap: the Bt819 answers at 0x8A instead of 0x88, as init --gem expects (no)",
     YesNoKey<&SimConfig::gem>},
    {"bt856", "yes|no", "a Bt856 at 0x88 as well (no)", YesNoKey<&SimConfig::bt856>},
    {"nack", "ADDRESS", "this slave never acknowledges its address",
     AddressKey<&SimConfig::nackAddress>},
    {"nackdata", "ADDRESS", "this slave acknowledges its address but no byte",
     AddressKey<&SimConfig::nackDataAddress>},
    {"nackbyte", "ADDRESS:N", "this slave refuses the N-th byte after its address", NackByteKey},
    {"capturereads", "N", "video control reads until the running bit follows the enable (2)",
     IntKey<&SimConfig::captureReads, 0, 1000000>},
    {"busyreads", "N", "microcode control reads with the busy bit set after a start (3)",
     IntKey<&SimConfig::microcodeBusyReads, 0, 1000000>},
    {"subsystem", "WORD", "subsystem identifier (0x40871011)", WordKey<&SimConfig::subsystemId>},
    {"pinstuck", "yes|no", "the I2C controller never finishes a byte (no)",
     YesNoKey<&SimConfig::pinStuck>},
    {"busstuck", "yes|no", "the I2C bus never reads free (no)", YesNoKey<&SimConfig::busStuck>},
    {"wrongreg", "0-0xFF", "this decoder register reads back one bit off",
     IntKey<&SimConfig::wrongRegister, 0, 0xFF>},
    {"driver", "yes|no", "a driver to open (yes)", YesNoKey<&SimConfig::driverPresent>},
    {"vxdversion", "WORD", "the Windows 95 driver's version (0x100)",
     WordKey<&SimConfig::vxdVersion>},
};

} // namespace

std::span<const SimKey> SimKeys() {
    return kKeys;
}

std::string SimKeysHelp() {
    std::size_t width = 0;
    for (const SimKey& key : kKeys)
        width = std::max(width, std::string(key.name).size() + 1 + std::string(key.values).size());
    std::string text;
    for (const SimKey& key : kKeys) {
        std::string left = std::string(key.name) + " " + key.values;
        left.resize(width, ' ');
        text += "  " + left + "  " + key.help + "\n";
    }
    return text;
}

bool ParseSimOptions(std::string_view text, SimConfig* config, std::string* error) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string item(text.substr(start, comma - start));
        start = comma + 1;
        if (item.empty())
            continue;
        std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            if (error)
                *error = "--sim: \"" + item + "\" is not KEY=VALUE";
            return false;
        }
        const std::string name = item.substr(0, equals);
        const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                      [&](const SimKey& k) { return name == k.name; });
        if (key == std::end(kKeys) || !key->apply(item.substr(equals + 1), config)) {
            if (error)
                *error = "--sim: bad key or value \"" + item + "\"";
            return false;
        }
    }
    return true;
}

} // namespace boardsim
