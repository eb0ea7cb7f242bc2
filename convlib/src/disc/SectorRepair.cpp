#include "SectorRepair.h"

#include <algorithm>
#include <cstring>

#include "SectorEdc.h"
#include "sevrin/CdSector.h"

namespace sevrin::disc {

namespace {

constexpr int kCopyOffset = kSubheaderOffset + kSubheaderSize;
constexpr int kSubmode = 2; // within a subheader
// Where a Form 1 sector and a Mode 1 sector keep their EDC; a Mode 1 EDC
// covers sync and header too, a Form 1 one begins at the subheader.
constexpr int kForm1EdcOffset = kDataFieldOffset + kUserDataSize;
constexpr int kMode1EdcOffset = kMode1DataOffset + kUserDataSize;

std::uint32_t Little32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

bool EdcMatches(const std::uint8_t* sector, int from, int storedAt) {
    return Edc(sector + from, std::size_t(storedAt - from)) == Little32(sector + storedAt);
}

bool CopiesAgree(const std::uint8_t* sector) {
    return std::memcmp(sector + kSubheaderOffset, sector + kCopyOffset, kSubheaderSize) == 0;
}

bool IsForm2(const std::uint8_t* subheader) {
    return (subheader[kSubmode] & kSubmodeForm2) != 0;
}

// Nothing after the header: a Mode 0 sector, or a gap some tools write
// with a sync and a header. It carries nothing to lose.
bool IsEmpty(const std::uint8_t* sector) {
    const std::uint8_t* body = sector + kSubheaderOffset;
    return body[0] == 0 && std::memcmp(body, body + 1, kMode2SectorSize - 1) == 0;
}

// A sector that is what its header says, though not Form 2.
bool IsGenuineOtherSector(const std::uint8_t* sector) {
    if (IsEmpty(sector))
        return true;
    if (sector[kModeOffset] == kMode1)
        return EdcMatches(sector, 0, kMode1EdcOffset);
    return sector[kModeOffset] == kMode2 && CopiesAgree(sector) &&
           !IsForm2(sector + kSubheaderOffset) &&
           EdcMatches(sector, kSubheaderOffset, kForm1EdcOffset);
}

// Puts the subheader at `from` into both places; true when the EDC then
// matches. Left as it was when it does not.
bool TrySubheader(std::uint8_t* sector, int from) {
    std::uint8_t before[2 * kSubheaderSize], chosen[kSubheaderSize];
    std::memcpy(before, sector + kSubheaderOffset, sizeof before);
    std::memcpy(chosen, sector + from, kSubheaderSize);
    std::memcpy(sector + kSubheaderOffset, chosen, kSubheaderSize);
    std::memcpy(sector + kCopyOffset, chosen, kSubheaderSize);
    if (EdcMatches(sector, kSubheaderOffset, kEdcOffset))
        return true;
    std::memcpy(sector + kSubheaderOffset, before, sizeof before);
    return false;
}

} // namespace

bool HeaderLooksSound(const std::uint8_t* rawSector) {
    // No sector at all is zeros where the sync and headers go; a sync that
    // holds anything else is damaged.
    if (!HasSync(rawSector))
        return std::all_of(rawSector, rawSector + kDataFieldOffset,
                           [](std::uint8_t byte) { return byte == 0; });
    return rawSector[kModeOffset] == kMode2 && CopiesAgree(rawSector) &&
           IsForm2(rawSector + kSubheaderOffset);
}

HeaderVerdict RepairForm2Header(std::uint8_t* rawSector) {
    if (HeaderLooksSound(rawSector) || IsGenuineOtherSector(rawSector))
        return {};
    HeaderVerdict verdict;
    verdict.fault = CopiesAgree(rawSector) ? HeaderFault::kNotForm2 : HeaderFault::kCopiesDisagree;
    // An EDC of zero records none: nothing to prove with.
    if (Little32(rawSector + kEdcOffset) == 0)
        return verdict;
    for (int from : {kSubheaderOffset, kCopyOffset}) {
        if (IsForm2(rawSector + from) && TrySubheader(rawSector, from)) {
            std::copy(kSync.begin(), kSync.end(), rawSector);
            rawSector[kModeOffset] = kMode2;
            verdict.repaired = true;
            return verdict;
        }
    }
    return verdict;
}

} // namespace sevrin::disc
