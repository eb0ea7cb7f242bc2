// A host of someone else's, on the installed Halvard: the register template
// loader reads a sample template, and GfxChip is there with no module found.
#include <halvard/CChip.h>
#include <halvard/RegisterLoader.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: halvard_consumer ADV7176_ns.dat\n");
        return 2;
    }
    CRegisterLoader loader(argv[1]);
    int address = -1;
    int value = -1;
    if (!loader.GetNextAddressData(address, value) || address != 0x00 || value != 0x04) {
        std::fprintf(stderr, "first entry %d %d, expected 0 4\n", address, value);
        return 1;
    }
    if (GfxChip.GetSlotsFound() != 0) {
        std::fprintf(stderr, "modules found before ModuleSize\n");
        return 1;
    }
    return 0;
}
