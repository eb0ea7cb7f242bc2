// DSP microcode: the count and the triples, as the loader takes them.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "bringup/DspFile.h"

// Reads the input bytes as a DSP file through an in-memory stream: the count first, then triples
// until the reader stops or FirstIndex(n) + 1 of them are taken, so even a huge count ends with
// the data.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (f == nullptr)
        return 0;
    halvard::bringup::DspFileReader reader(f);
    std::uint32_t n = 0;
    if (reader.Next(n)) {
        std::uint64_t index = halvard::bringup::DspFileReader::FirstIndex(n);
        std::uint32_t b0, b1, b2;
        while (reader.NextTriple(b0, b1, b2)) {
            (void)halvard::bringup::DspFileReader::Word(b0, b1, b2);
            if (index == 0)
                break;
            --index;
        }
    }
    std::fclose(f);
    return 0;
}
