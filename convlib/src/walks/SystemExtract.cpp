// The system-stream extraction's sector walk: the data field of every kept
// sector goes to the output.
#include "Outputs.h"
#include "SectorPass.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

void ExtractSystemStream(CFileStream& reader, const std::string& destination, CallContext& call) {
    platform::OutputFile output;
    CWriteBatch batch;
    CByteSink* sink = nullptr;
    reader.SetGuard(&batch);
    for (;;) {
        PassResult pass = BeginPass(reader, batch, call);
        if (pass == PassResult::End)
            break;
        if (pass == PassResult::Skipped)
            continue;
        if (!sink) {
            if (!CreateOutput(output, destination, call))
                break;
            sink = batch.AddOutput(output.Contents());
        }
        if (!reader.CopyToFile(kDataFieldSize, *sink)) {
            call.Fail(MPEGERR_STREAM);
            break;
        }
        reader.Skip(kEdcSize);
    }
    EndWalk(batch, call);
    PublishOutput(output, call);
    reader.SetGuard(nullptr);
}

} // namespace sevrin
