// big-dat SAMPLE OUTPUT MEGABYTES: writes a DAT of at least MEGABYTES MB
// made of the RIFF header of SAMPLE followed by its sectors, repeated.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
constexpr std::size_t kRiffHeaderSize = 44;
constexpr std::size_t kSectorSize = 2352;
constexpr std::size_t kMegabyte = 1000 * 1000;
} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SAMPLE OUTPUT MEGABYTES\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> sample((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    if (sample.size() < kRiffHeaderSize + kSectorSize) {
        std::fprintf(stderr, "%s: %s is not a DAT file\n", argv[0], argv[1]);
        return 1;
    }
    std::size_t sectors = (sample.size() - kRiffHeaderSize) / kSectorSize;
    std::size_t body = sectors * kSectorSize;
    std::size_t wanted = std::size_t(std::atoll(argv[3])) * kMegabyte;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(sample.data(), kRiffHeaderSize);
    for (std::size_t written = kRiffHeaderSize; written < wanted; written += body)
        out.write(sample.data() + kRiffHeaderSize, std::streamsize(body));
    if (!out.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
