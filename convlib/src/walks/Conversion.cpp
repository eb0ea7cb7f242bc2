// The frame of both conversions over a sector source: the reader, the
// "RIFF" check, the walk, and the end of the run.
#include <memory>
#include <new>

#include "Outputs.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/OutputNaming.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

constexpr std::uint32_t kRiff = 0x52494646; // "RIFF"

// Unlocks the reader's buffer when the run ends, however it ends.
class RunLock {
public:
    explicit RunLock(CFileStream& reader) : reader_(reader) { reader_.Lock(); }
    ~RunLock() { reader_.Unlock(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    CFileStream& reader_;
};

// A DAT file must begin with "RIFF" (one whose first read failed holds
// zeros). A track has no header, its first sector starts at offset 0; an
// opening read that brought nothing of a track that is not empty failed.
bool CanWalk(CSectorSource& source, CFileStream& reader, CallContext& call) {
    if (source.HasRiffHeader()) {
        if (reader.ReadLong() == kRiff)
            return true;
        call.Fail(MPEGERR_NOT_RIFF);
        return false;
    }
    if (reader.FileSize() != 0 && reader.Limit() == 0) {
        call.Fail(MPEGERR_READ);
        return false;
    }
    return true;
}

template <typename Walk>
int RunConversion(CSectorSource& source, CallContext& call, std::int32_t readerCapacity,
                  Walk walk) {
    call.error = 0;
    call.keptSectorFound = false;
    call.fileFailure = {};
    call.source = source.Identity();
    {
        std::unique_ptr<CFileStream> reader(new (std::nothrow)
                                                CFileStream(readerCapacity, &source, 0));
        if (!reader || reader->ReaderError() != 0 || !reader->IsAllocated()) {
            call.Fail(MPEGERR_MEMORY);
        } else {
            RunLock lock(*reader);
            if (CanWalk(source, *reader, call))
                walk(*reader);
        }
    }
    EndCall(call);
    return call.Result();
}

} // namespace

int ConvertSystemStream(CSectorSource& source, const std::string& destination, CallContext& call,
                        std::int32_t readerCapacity) {
    return RunConversion(source, call, readerCapacity, [&](CFileStream& reader) {
        ExtractSystemStream(reader, destination, call);
    });
}

int ConvertElementaryStreams(CSectorSource& source, const std::string& destinationBase,
                             CallContext& call, int streamSelector, std::int32_t readerCapacity) {
    return RunConversion(source, call, readerCapacity, [&](CFileStream& reader) {
        DemultiplexStreams(reader, destinationBase, call, streamSelector);
    });
}

int ConvertWithWalk(CSectorSource& source, CallContext& call,
                    const std::function<void(CFileStream&)>& walk, std::int32_t readerCapacity) {
    return RunConversion(source, call, readerCapacity, walk);
}

void EndCall(CallContext& call) {
    if (call.cancel)
        call.cancel->Clear();
    if (call.Failed())
        call.fileFailure = platform::LastFileFailure();
}

// A named pipe is refused without waiting for a writer.
int ConvertDatFile(const std::string& path, CallContext& call,
                   const std::function<int(CSectorSource&)>& convert) {
    call.error = 0;
    call.keptSectorFound = false;
    platform::ClearFileFailure();
    // Only this call's outputs are deleted when it is cancelled.
    platform::ForgetPublishedOutputs();
    platform::File file = platform::File::OpenForReading(path);
    if (!file.IsOpen()) {
        call.Fail(MPEGERR_OPEN);
        EndCall(call);
        return 0;
    }
    CDatFileSource dat(file);
    return convert(dat);
}

int ConvertDatSystemStream(const std::string& path, const std::string& destination,
                           CallContext& call) {
    return ConvertDatFile(path, call, [&](CSectorSource& dat) {
        return ConvertSystemStream(dat, destination, call);
    });
}

int ConvertDatElementaryStreams(const std::string& path, const std::string& destinationBase,
                                CallContext& call, int streamSelector) {
    // The exports' base is cut at its extension; the walk uses its base whole.
    const std::string base = CutAtExtension(destinationBase);
    return ConvertDatFile(path, call, [&](CSectorSource& dat) {
        return ConvertElementaryStreams(dat, base, call, streamSelector);
    });
}

} // namespace sevrin
