#include "SectorPass.h"

#include "Progress.h"
#include "SyncSearch.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

PassResult BeginPass(CFileStream& reader, const CWriteBatch& batch, CallContext& call) {
    // A queued write that failed while the buffer moved (inside a Skip)
    // ends the walk where the write would have ended it.
    if (batch.Failed()) {
        call.Fail(MPEGERR_STREAM);
        return PassResult::End;
    }
    ProgressStep(reader, call);
    if (call.CancelRequested())
        return PassResult::End;
    if (!FindNextSector(reader, call)) {
        if (batch.Failed())
            call.Fail(MPEGERR_STREAM);
        return PassResult::End;
    }
    std::uint32_t header = reader.ReadLong();
    if (std::uint8_t(header) != kMode2) {
        reader.Skip(kAfterHeader);
        return PassResult::Skipped;
    }
    std::uint32_t subheader = reader.ReadLong();
    if (reader.ReadLong() != subheader) {
        call.Fail(MPEGERR_STREAM);
        return PassResult::End;
    }
    if (!IsKeptSector(subheader, reader.Rule())) {
        reader.Skip(kAfterSubheaders);
        return PassResult::Skipped;
    }
    call.keptSectorFound = true;
    return PassResult::Kept;
}

void EndWalk(CWriteBatch& batch, CallContext& call) {
    if (!batch.Flush())
        call.Fail(MPEGERR_STREAM);
    batch.ReleaseReserve();
}

} // namespace sevrin
