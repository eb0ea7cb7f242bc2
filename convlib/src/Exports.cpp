// The four functions that libsevrin.so exports, and the frame that both
// conversion calls share: open the source, make the reader, check "RIFF",
// walk, release everything.
#include <memory>
#include <new>
#include <string>

#include "FileStream.h"
#include "LibraryState.h"
#include "Outputs.h"
#include "TestHooks.h"
#include "Walks.h"
#include "platform/Files.h"
#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

constexpr std::int32_t kReaderCapacity = 0x40000;
constexpr std::uint32_t kRiff = 0x52494646; // "RIFF"

// Paths are copied whole: no length limit.
std::string CopyPath(const char* path) {
    return path ? std::string(path) : std::string();
}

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

template <typename Walk> int RunConversion(const std::string& source, Walk walk) {
    {
        // A named pipe is refused without waiting for a writer.
        platform::File file = platform::File::OpenForReading(source);
        SetCallSource(file.Identity());
        if (!file.IsOpen()) {
            SetError(MPEGERR_OPEN);
        } else {
            std::unique_ptr<CFileStream> reader;
            if (!testhooks::AllocationFails())
                reader.reset(new (std::nothrow) CFileStream(kReaderCapacity, &file, 0));
            if (!reader || reader->ReaderError() != 0 || !reader->IsAllocated()) {
                SetError(MPEGERR_MEMORY);
            } else {
                RunLock lock(*reader);
                if (reader->ReadLong() != kRiff)
                    SetError(MPEGERR_NOT_RIFF);
                else
                    walk(*reader);
            }
            // The reader goes before the source it reads.
        }
    }
    ClearCancel();
    return LastError() == 0 ? 1 : 0;
}

} // namespace

} // namespace sevrin

extern "C" {

SEVRIN_API int MCDDLL_MPEG1VCDSysExtractFromFile(const char* source, const char* destination,
                                                 void* progressWindow) {
    sevrin::SetError(0);
    platform::ClearFileFailure();
    const std::string sourcePath = sevrin::CopyPath(source);
    const std::string destinationPath = sevrin::CopyPath(destination);
    return sevrin::RunConversion(sourcePath, [&](sevrin::CFileStream& reader) {
        sevrin::ExtractSystemStream(reader, destinationPath, progressWindow);
    });
}

SEVRIN_API int MCDDLL_MPEG1VCDDemuxFromFile(const char* source, const char* destinationBase,
                                            void* progressWindow, int streamSelector) {
    sevrin::SetError(0);
    platform::ClearFileFailure();
    const std::string sourcePath = sevrin::CopyPath(source);
    const std::string basePath = sevrin::CopyPath(destinationBase);
    return sevrin::RunConversion(sourcePath, [&](sevrin::CFileStream& reader) {
        sevrin::DemultiplexStreams(reader, basePath, progressWindow, streamSelector);
    });
}

SEVRIN_API unsigned short MCDDLL_GetMPEGErrorCode(void) {
    return sevrin::TakeError();
}

SEVRIN_API void DatMpgConvert_Cancel(void) {
    sevrin::RequestCancel();
}

} // extern "C"
