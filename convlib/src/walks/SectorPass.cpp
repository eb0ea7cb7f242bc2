#include "SectorPass.h"

#include "LibraryState.h"
#include "SyncSearch.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

PassResult BeginPass(CFileStream& reader, const CWriteBatch& batch, void* progressWindow) {
    // A queued write that failed while the buffer moved (inside a Skip)
    // ends the walk where the write would have ended it.
    if (batch.Failed()) {
        SetError(MPEGERR_STREAM);
        return PassResult::End;
    }
    ProgressStep(reader, progressWindow);
    if (CancelRequested())
        return PassResult::End;
    if (!FindNextSector(reader)) {
        if (batch.Failed())
            SetError(MPEGERR_STREAM);
        return PassResult::End;
    }
    std::uint32_t header = reader.ReadLong();
    if (std::uint8_t(header) != kMode2) {
        reader.Skip(kAfterHeader);
        return PassResult::Skipped;
    }
    std::uint32_t subheader = reader.ReadLong();
    if (reader.ReadLong() != subheader) {
        SetError(MPEGERR_STREAM);
        return PassResult::End;
    }
    if (!IsKeptSector(subheader, reader.Rule())) {
        reader.Skip(kAfterSubheaders);
        return PassResult::Skipped;
    }
    return PassResult::Kept;
}

void EndWalk(CWriteBatch& batch) {
    if (!batch.Flush())
        SetError(MPEGERR_STREAM);
    batch.ReleaseReserve();
}

} // namespace sevrin
