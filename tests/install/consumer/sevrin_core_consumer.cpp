// A program of someone else's, on the installed core library: the catalog
// lists a DAT file as one entry, whose conversion fails with MPEGERR_OPEN
// when the file is missing.
#include <cstdio>
#include <string>

#include <sevrin/Sevrin.h>
#include <sevrin/SourceCatalog.h>
#include <sevrin/SourceConversion.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sevrin_core_consumer MISSING.dat OUT.mpg\n");
        return 2;
    }
    sevrin::sources::CSourceCatalog catalog;
    const sevrin::sources::SourceEntries found = catalog.EntriesOf(argv[1]);
    if (found.entries.size() != 1 || found.entries.front().text != argv[1]) {
        std::fprintf(stderr, "a DAT file is not one entry: %s\n", found.failure.message.c_str());
        return 1;
    }
    sevrin::sources::CSourceConverter converter(catalog, nullptr);
    if (converter.SysExtract(found.entries.front().id, argv[2]) != 0 ||
        converter.LastErrorCode() != MPEGERR_OPEN) {
        std::fprintf(stderr, "conversion of a missing source: code %u\n",
                     unsigned(converter.LastErrorCode()));
        return 1;
    }
    return 0;
}
