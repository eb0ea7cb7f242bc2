#include "bringup/MicrocodeFile.h"

#include "regloader/HexScan.h"

namespace halvard::bringup {

bool IsRawMicrocodeName(const std::string& name) {
    return name.find(".bin") != std::string::npos || name.find(".BIN") != std::string::npos;
}

std::vector<char> ReadMicrocodeData(std::FILE* file, std::size_t& length) {
    std::vector<char> buffer(kMicrocodeBufferSize, 0);
    length = file != nullptr ? std::fread(buffer.data(), 1, buffer.size(), file) : 0;
    return buffer;
}

std::vector<int> DecodeRawPairs(const char* data, std::size_t length) {
    const std::size_t pairs = RawPairCount(length);
    std::vector<int> list(pairs * 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const unsigned char* p = bytes + 4 * i;
        const std::uint32_t word = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        list[i] = static_cast<int>(word);
    }
    return list;
}

bool ParseTextRecord(const char* data, std::size_t length, std::size_t start, std::uint32_t& offset,
                     std::uint32_t& value) {
    if (start >= length)
        return false;
    std::size_t used = 0;
    std::uint32_t first = 0;
    if (!ScanHex32(data + start, length - start, first, &used))
        return false;
    // The blank between the two numbers matches any run of white space;
    // the second conversion skips it anyway.
    std::uint32_t second = 0;
    if (!ScanHex32(data + start + used, length - start - used, second))
        return false;
    offset = first;
    value = second;
    return true;
}

std::size_t ForEachTextRecord(const char* data, std::size_t length,
                              const std::function<void(std::uint32_t, std::uint32_t)>& write) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < length; start += kTextRecordSize) {
        std::uint32_t offset = 0;
        std::uint32_t value = 0;
        if (!ParseTextRecord(data, length, start, offset, value))
            break;
        write(offset, value);
        ++count;
        if (offset == 0)
            break;
    }
    return count;
}

} // namespace halvard::bringup
