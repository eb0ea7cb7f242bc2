// Arbitrary bytes as each Video CD file (INFO, ENTRIES, PSD, LOT) and as a
// text to print: no read outside the bytes, counts within the files'
// bounds, and escaped text of printable characters only.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VideoCdFiles.h"
#include "sevrin/Escape.h"

using namespace sevrin::disc;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that a read past them is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    InfoFile info;
    if (ParseInfoFile(bytes.data(), bytes.size(), info)) {
        Check(info.segments.size() <= std::size_t(kMaxSegmentSlots));
        Check(info.pal.size() == std::size_t(kMaxSequences));
    }
    std::vector<EntryRecord> entries;
    if (ParseEntriesFile(bytes.data(), bytes.size(), entries)) {
        Check(entries.size() <= std::size_t(kMaxEntries));
        for (const EntryRecord& entry : entries)
            Check(entry.lsn >= 0 && entry.track >= 1);
    }
    for (bool super : {false, true}) {
        const PsdCounts counts =
            CountPsdLists(bytes.data(), bytes.size(), size ? data[0] : 0, super);
        const std::size_t lists = std::size_t(counts.playLists + counts.selectionLists +
                                              counts.endLists + counts.commandLists);
        // The shortest list takes 5 bytes.
        Check(lists <= size / 5 + 1);
    }
    Check(CountLotEntries(bytes.data(), bytes.size()) <= int(size / 2));
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (char c : sevrin::EscapeForDisplay(text))
        Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    return 0;
}
