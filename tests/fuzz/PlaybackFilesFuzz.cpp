// Crafted PSD and LOT files read as a disc's playback control: the first
// byte is the offset multiplier, the next two the PSD's length, the PSD,
// then LOT. No read outside the bytes, every list within the PSD, every
// link to a list that was read, and the walk ends however the lists lead.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlaybackFiles.h"

using namespace sevrin::disc;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

constexpr std::size_t kHead = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHead)
        return 0;
    const int multiplier = data[0];
    const std::size_t psdSize =
        std::min<std::size_t>(std::size_t(data[1] << 8 | data[2]), size - kHead);
    // Copies of exactly their sizes, so that a read past them is seen.
    const std::vector<std::uint8_t> psd(data + kHead, data + kHead + psdSize);
    const std::vector<std::uint8_t> lot(data + kHead + psdSize, data + size);
    const PlaybackControl control =
        ReadPlaybackControl(psd.data(), psd.size(), lot.data(), lot.size(), multiplier);
    const std::size_t step = std::size_t(multiplier ? multiplier : 8);
    int previous = -1;
    for (const PsdList& list : control.lists) {
        Check(list.offset > previous && std::size_t(list.offset) * step < psd.size());
        previous = list.offset;
        for (const PsdLink* link :
             {&list.previous, &list.next, &list.back, &list.defaultLink, &list.timeoutLink})
            Check(link->kind != PsdLinkKind::kList ||
                  (link->list >= 0 && std::size_t(link->list) < control.lists.size()));
        for (const PsdLink& link : list.choices)
            Check(link.kind != PsdLinkKind::kList ||
                  (link.list >= 0 && std::size_t(link.list) < control.lists.size() &&
                   control.lists[std::size_t(link.list)].offset == link.offset));
    }
    return 0;
}
