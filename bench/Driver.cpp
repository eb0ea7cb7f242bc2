// sevrin-driver system|audio|video|both SOURCE DEST: one conversion through
// the library's exports, for the benchmark.
#include <cstdio>
#include <cstring>

#include "sevrin/Sevrin.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s system|audio|video|both SOURCE DEST\n", argv[0]);
        return 2;
    }
    int ok = 0;
    if (std::strcmp(argv[1], "system") == 0)
        ok = MCDDLL_MPEG1VCDSysExtractFromFile(argv[2], argv[3], nullptr);
    else if (std::strcmp(argv[1], "audio") == 0)
        ok = MCDDLL_MPEG1VCDDemuxFromFile(argv[2], argv[3], nullptr, 1);
    else if (std::strcmp(argv[1], "video") == 0)
        ok = MCDDLL_MPEG1VCDDemuxFromFile(argv[2], argv[3], nullptr, 2);
    else if (std::strcmp(argv[1], "both") == 0)
        ok = MCDDLL_MPEG1VCDDemuxFromFile(argv[2], argv[3], nullptr, 0);
    else
        return 2;
    unsigned code = MCDDLL_GetMPEGErrorCode();
    if (!ok)
        std::fprintf(stderr, "%s: error %u\n", argv[2], code);
    return ok ? 0 : 1;
}
