#include "boardsim/SimConfig.h"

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

bool ParseYesNo(const std::string& text, bool* value) {
    if (text == "yes" || text == "1") {
        *value = true;
        return true;
    }
    if (text == "no" || text == "0") {
        *value = false;
        return true;
    }
    return false;
}

bool Apply(const std::string& key, const std::string& value, SimConfig* c) {
    long n = 0;
    if (key == "pass") {
        if (!ParseNumber(value, 0, 15, &n))
            return false;
        c->pass = int(n);
    } else if (key == "decoder") {
        if (value == "saa7111")
            c->decoder = Decoder::kSaa7111;
        else if (value == "saa7110")
            c->decoder = Decoder::kSaa7110;
        else if (value == "bt819")
            c->decoder = Decoder::kBt819;
        else if (value == "badbits")
            c->decoder = Decoder::kBadBits;
        else
            return false;
    } else if (key == "btid") {
        if (!ParseNumber(value, 0, 0xFF, &n))
            return false;
        c->btId = int(n);
    } else if (key == "encoder") {
        if (value == "adv7176")
            c->encoder = Encoder::kAdv7176;
        else if (value == "saa7185")
            c->encoder = Encoder::kSaa7185;
        else if (value == "none")
            c->encoder = Encoder::kNone;
        else
            return false;
    } else if (key == "dsp") {
        if (value == "ad2171")
            c->dsp = Dsp::kAd2171;
        else if (value == "ad2181")
            c->dsp = Dsp::kAd2181;
        else
            return false;
    } else if (key == "dram") {
        if (!ParseNumber(value, 1, 4, &n) || n == 3)
            return false;
        c->dramMiB = int(n);
    } else if (key == "signal") {
        return ParseYesNo(value, &c->signal);
    } else if (key == "modules") {
        if (!ParseNumber(value, 1, kMaxSimModules, &n))
            return false;
        c->modules = int(n);
    } else if (key == "nack") {
        if (!ParseNumber(value, 0, 0xFF, &n))
            return false;
        c->nackAddress = int(n) & 0xFE;
    } else if (key == "nackdata") {
        if (!ParseNumber(value, 0, 0xFF, &n))
            return false;
        c->nackDataAddress = int(n) & 0xFE;
    } else if (key == "nackbyte") {
        std::size_t colon = value.find(':');
        long index = 0;
        if (colon == std::string::npos || !ParseNumber(value.substr(0, colon), 0, 0xFF, &n) ||
            !ParseNumber(value.substr(colon + 1), 1, 1000, &index))
            return false;
        c->nackByteAddress = int(n) & 0xFE;
        c->nackByteIndex = int(index);
    } else if (key == "gem") {
        return ParseYesNo(value, &c->gem);
    } else if (key == "bt856") {
        return ParseYesNo(value, &c->bt856);
    } else if (key == "capturereads") {
        if (!ParseNumber(value, 0, 1000000, &n))
            return false;
        c->captureReads = int(n);
    } else if (key == "busyreads") {
        if (!ParseNumber(value, 0, 1000000, &n))
            return false;
        c->microcodeBusyReads = int(n);
    } else if (key == "subsystem") {
        if (!ParseNumber(value, 0, 0xFFFFFFFFL, &n))
            return false;
        c->subsystemId = std::uint32_t(n);
    } else if (key == "pinstuck") {
        return ParseYesNo(value, &c->pinStuck);
    } else if (key == "busstuck") {
        return ParseYesNo(value, &c->busStuck);
    } else if (key == "wrongreg") {
        if (!ParseNumber(value, 0, 0xFF, &n))
            return false;
        c->wrongRegister = int(n);
    } else if (key == "driver") {
        return ParseYesNo(value, &c->driverPresent);
    } else if (key == "vxdversion") {
        if (!ParseNumber(value, 0, 0xFFFFFFFFL, &n))
            return false;
        c->vxdVersion = std::uint32_t(n);
    } else {
        return false;
    }
    return true;
}

} // namespace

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
        std::string key = item.substr(0, equals);
        std::string value = item.substr(equals + 1);
        if (!Apply(key, value, config)) {
            if (error)
                *error = "--sim: bad key or value \"" + item + "\"";
            return false;
        }
    }
    return true;
}

} // namespace boardsim
