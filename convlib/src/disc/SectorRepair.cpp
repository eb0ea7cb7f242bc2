#include "SectorRepair.h"

#include <algorithm>
#include <cstring>

#include "DiscSector.h"
#include "SectorEdc.h"

namespace sevrin::disc {

namespace {

constexpr std::uint8_t kSync[kSyncSize] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kModeAt = kSyncSize + 3;
constexpr std::size_t kSubheaderAt = kSyncSize + kHeaderSize;
constexpr std::size_t kSubheaderSize = 4;
constexpr std::size_t kCopyAt = kSubheaderAt + kSubheaderSize;
constexpr std::size_t kSubmodeAt = kSubheaderAt + 2;
constexpr std::uint8_t kForm2Bit = 0x20;
// Where each kind of sector keeps its EDC, and where the bytes it covers
// begin (a Mode 1 EDC covers sync and header too).
constexpr std::size_t kForm2EdcAt = 2348;
constexpr std::size_t kForm1EdcAt = 2072;
constexpr std::size_t kMode1EdcAt = 2064;

std::uint32_t Little32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

bool EdcMatches(const std::uint8_t* sector, std::size_t from, std::size_t storedAt) {
    return Edc(sector + from, storedAt - from) == Little32(sector + storedAt);
}

bool HasSync(const std::uint8_t* sector) {
    return std::memcmp(sector, kSync, kSyncSize) == 0;
}

bool CopiesAgree(const std::uint8_t* sector) {
    return std::memcmp(sector + kSubheaderAt, sector + kCopyAt, kSubheaderSize) == 0;
}

// A sector that is what its header says, though not Form 2.
bool IsGenuineOtherSector(const std::uint8_t* sector) {
    if (sector[kModeAt] == 1)
        return EdcMatches(sector, 0, kMode1EdcAt);
    return sector[kModeAt] == kMode2 && CopiesAgree(sector) &&
           (sector[kSubmodeAt] & kForm2Bit) == 0 && EdcMatches(sector, kSubheaderAt, kForm1EdcAt);
}

// Puts the subheader at `from` into both places; true when the EDC then
// matches. Left as it was when it does not.
bool TrySubheader(std::uint8_t* sector, std::size_t from) {
    std::uint8_t before[2 * kSubheaderSize], chosen[kSubheaderSize];
    std::memcpy(before, sector + kSubheaderAt, sizeof before);
    std::memcpy(chosen, sector + from, kSubheaderSize);
    std::memcpy(sector + kSubheaderAt, chosen, kSubheaderSize);
    std::memcpy(sector + kCopyAt, chosen, kSubheaderSize);
    if (EdcMatches(sector, kSubheaderAt, kForm2EdcAt))
        return true;
    std::memcpy(sector + kSubheaderAt, before, sizeof before);
    return false;
}

} // namespace

bool HeaderLooksSound(const std::uint8_t* rawSector) {
    return !HasSync(rawSector) || (rawSector[kModeAt] == kMode2 && CopiesAgree(rawSector) &&
                                   (rawSector[kSubmodeAt] & kForm2Bit) != 0);
}

HeaderVerdict RepairForm2Header(std::uint8_t* rawSector) {
    if (HeaderLooksSound(rawSector) || IsGenuineOtherSector(rawSector))
        return {};
    HeaderVerdict verdict;
    verdict.fault = CopiesAgree(rawSector) ? HeaderFault::kNotForm2 : HeaderFault::kCopiesDisagree;
    // An EDC of zero records none: nothing to prove with.
    if (Little32(rawSector + kForm2EdcAt) == 0)
        return verdict;
    for (std::size_t from : {kSubheaderAt, kCopyAt}) {
        if ((rawSector[from + 2] & kForm2Bit) != 0 && TrySubheader(rawSector, from)) {
            rawSector[kModeAt] = kMode2;
            verdict.repaired = true;
            return verdict;
        }
    }
    return verdict;
}

} // namespace sevrin::disc
