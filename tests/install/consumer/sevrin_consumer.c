/* A program of someone else's, on the installed Sevrin: a source that
   cannot be opened gives 0 and MPEGERR_OPEN. */
#include <sevrin/Sevrin.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: sevrin_consumer MISSING.dat OUT.mpg\n");
        return 2;
    }
    if (MCDDLL_MPEG1VCDSysExtractFromFile(argv[1], argv[2], NULL) != 0) {
        fprintf(stderr, "conversion of a missing source succeeded\n");
        return 1;
    }
    unsigned short code = MCDDLL_GetMPEGErrorCode();
    if (code != MPEGERR_OPEN) {
        fprintf(stderr, "error code %u, expected %d\n", code, MPEGERR_OPEN);
        return 1;
    }
    return 0;
}
