#include "DiscReader.h"

#include <cdio/cdio.h>
#include <cdio/mmc_cmds.h>

#include "DiscLog.h"
#include "DiscSector.h"

namespace sevrin::disc {

namespace {

// READ CD: any sector type, sync, header and subheader (code 3), user data
// and EDC/ECC, no C2 and no subchannel: exactly the 2352 bytes of a DAT.
bool ReadCd(CdIo_t* cdio, int lsn, int count, std::uint8_t* out) {
    return mmc_read_cd(cdio, out, lsn, 0, false, true, 3, true, true, 0, 0,
                       std::uint16_t(kSectorSize), std::uint32_t(count)) == DRIVER_OP_SUCCESS;
}

// Each sector's 2336 bytes land at the end of its 2352-byte slot, so that
// rebuilding the sector in place never overwrites bytes not yet moved.
bool ReadMode2Rebuilt(CdIo_t* cdio, int lsn, int count, std::uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        std::uint8_t* slot = out + std::size_t(i) * kSectorSize;
        std::uint8_t* tail = slot + kSyncSize + kHeaderSize;
        if (cdio_read_mode2_sector(cdio, tail, lsn_t(lsn + i), true) != DRIVER_OP_SUCCESS)
            return false;
        RebuildRawSector(lsn + i, tail, slot);
    }
    return true;
}

} // namespace

bool CCdioReader::ReadRaw(int lsn, int count, std::uint8_t* out) {
    if (count <= 0)
        return true;
    // A failing drive makes libcdio log every bad read; the source counts
    // them instead.
    CCdioLogCapture quiet;
    switch (kind_) {
    case RawReadKind::kDriveReadCd:
        return ReadCd(cdio_, lsn, count, out);
    case RawReadKind::kMode2Rebuilt:
        return ReadMode2Rebuilt(cdio_, lsn, count, out);
    }
    return false;
}

} // namespace sevrin::disc
