// Text microcode records: any bytes, at any length up to the load buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bringup/MicrocodeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > halvard::bringup::kMicrocodeBufferSize)
        size = halvard::bringup::kMicrocodeBufferSize;
    // Exactly as long as the data, so that a read past it is caught.
    std::vector<char> buffer(data, data + size);
    std::size_t writes = 0;
    const std::size_t count = halvard::bringup::ForEachTextRecord(
        buffer.data(), buffer.size(), [&](std::uint32_t, std::uint32_t) { ++writes; });
    if (count != writes || count > halvard::bringup::TextRecordCount(size))
        __builtin_trap();
    halvard::bringup::DecodeRawPairs(buffer.data(), buffer.size());
    return 0;
}
