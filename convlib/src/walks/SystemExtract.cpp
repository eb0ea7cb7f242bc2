// The system-stream extraction's sector walk: the data field of every kept
// sector goes to the output.
#include "LibraryState.h"
#include "Outputs.h"
#include "SectorPass.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/CdSector.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

void ExtractSystemStream(CFileStream& reader, const std::string& destination,
                         void* progressWindow) {
    platform::OutputFile output;
    CWriteBatch batch;
    CByteSink* sink = nullptr;
    reader.SetGuard(&batch);
    for (;;) {
        PassResult pass = BeginPass(reader, batch, progressWindow);
        if (pass == PassResult::End)
            break;
        if (pass == PassResult::Skipped)
            continue;
        if (!sink) {
            if (!CreateOutput(output, destination))
                break;
            sink = batch.AddOutput(output.Contents());
        }
        if (!reader.CopyToFile(kDataFieldSize, *sink)) {
            SetError(MPEGERR_STREAM);
            break;
        }
        reader.Skip(kEdcSize);
    }
    EndWalk(batch);
    PublishOutput(output);
    reader.SetGuard(nullptr);
}

} // namespace sevrin
