#pragma once
// The part of a sector walk's pass that both conversions share: progress,
// cancel test, finding the sector, and telling whether it is kept.
#include "FileStream.h"
#include "WriteBatch.h"
#include "sevrin/CallContext.h"

namespace sevrin {

enum class PassResult {
    Kept,    // the read position is on the sector's data field
    Skipped, // the sector has been passed over
    End      // the walk ends; the error code is set if it failed
};

PassResult BeginPass(CFileStream& reader, const CWriteBatch& batch, CallContext& call);

// The end of every walk: what is still queued is written.
void EndWalk(CWriteBatch& batch, CallContext& call);

} // namespace sevrin
