#pragma once
// Files with 64-bit sizes and offsets, closed by their owner's destructor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/uio.h>

#include "platform/Export.h"

namespace platform {

class PLATFORM_API File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // An existing file for reading.
    static File OpenForReading(const std::string& path);
    // An existing file for reading and writing.
    static File OpenForReadWrite(const std::string& path);
    // A new file, or an existing one truncated, for writing.
    static File Create(const std::string& path);

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    void Close();

    // -1 when the size cannot be read.
    std::int64_t Size() const;
    bool Seek(std::int64_t offset);
    // Bytes read (short at the end of the file), or -1 on failure.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count);
    std::int64_t Read(void* buffer, std::size_t count);
    // Writes everything or fails; retries short writes and interruptions.
    bool WriteAll(const void* data, std::size_t count);
    // Same for a list of pieces, written in order.
    bool WriteAll(const iovec* pieces, int count);

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Why the latest failed file operation of this thread failed; the
// conversion library's File calls record it, the front ends read it
// after a failed call to say why.
struct FileFailure {
    enum class Op { kNone, kOpen, kRead, kCreate, kWrite, kPublish };
    enum class Cause { kSystem, kIsSource, kNotRegular };
    Op op = Op::kNone;
    Cause cause = Cause::kSystem;
    std::string path; // the file concerned (source or output)
    int error = 0;    // errno, when cause is kSystem
};
PLATFORM_API FileFailure LastFileFailure();
PLATFORM_API void ClearFileFailure();

PLATFORM_API bool FileExists(const std::string& path);
PLATFORM_API std::optional<std::int64_t> FileSize(const std::string& path);
PLATFORM_API bool DeleteFile(const std::string& path);
// What precedes the last '/', or "." when there is none.
PLATFORM_API std::string FolderOf(const std::string& path);
// Free bytes for an unprivileged user on the file system that holds the
// folder of the path (the path itself when it names a folder).
PLATFORM_API std::optional<std::uint64_t> FreeBytes(const std::string& path);

} // namespace platform
