#pragma once
// Files with 64-bit sizes and offsets, closed by their owner's destructor.
//
// One convention for every file call here: a failure returns its failure
// value (false, -1, a closed File, nothing), leaves errno as the system set
// it, and is recorded as this thread's LastFileFailure() by File's
// operations and by the creation and publishing of outputs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>
#include <utility>
#include <vector>

#include "platform/Export.h"

namespace platform {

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
// Puts back a failure saved earlier, when what failed since was recovered.
PLATFORM_API void RestoreFileFailure(const FileFailure& failure);

// Which file a name leads to: the same device and inode is the same file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

class PLATFORM_API File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // An existing file for reading. A named pipe or a socket is refused
    // (kNotRegular) without waiting for a writer: it has no size to read.
    static File OpenForReading(const std::string& path);
    // An existing file for reading and writing.
    static File OpenForReadWrite(const std::string& path);
    // A new file, or an existing one truncated, for writing, in place.
    // Outputs use OutputFile instead.
    static File Create(const std::string& path);

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // The name the file was opened under (an output's final name).
    const std::string& Path() const { return path_; }
    void Close();

    // -1 when the size cannot be read.
    std::int64_t Size() const;
    std::optional<FileId> Identity() const;
    bool IsRegular() const;
    bool Seek(std::int64_t offset);
    // Bytes read (short at the end of the file), or -1 on failure.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t count);
    std::int64_t Read(void* buffer, std::size_t count);
    // Writes everything or fails; retries short writes and interruptions.
    bool WriteAll(const void* data, std::size_t count);
    // Same for a list of pieces, written in order.
    bool WriteAll(const iovec* pieces, int count);
    // Waits until what was written is on the disc.
    bool Sync();

    // Device files (FileDevice.cpp): a whole write at an offset, and an
    // exclusive advisory lock (flock) that fails at once when another open
    // file holds it; it ends when the file is closed.
    bool WriteAt(std::int64_t offset, const void* data, std::size_t count);
    bool TryLockExclusive();

private:
    friend class OutputFile;
    File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    void Fail(FileFailure::Op op) const;
    int fd_ = -1;
    std::string path_;
};

// A file written under no name (or a hidden one where the file system
// cannot make unnamed files) in the folder of its final name, and put under
// that name by Publish: a reader of the name sees the old file or the whole
// new one, a killed process leaves nothing under the name, two writers never
// share a file, and a link at the name is replaced, never followed. Dropped
// unpublished, the file is gone.
class PLATFORM_API OutputFile {
public:
    enum class Remember { kYes, kNo };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Refused, before anything is written, when the name is the file
    // `notThis` (kIsSource: by a hard link or through a symbolic link) or
    // names something other than a regular file or a link (kNotRegular).
    // mode is the new file's, less the umask.
    static OutputFile Create(const std::string& path, std::optional<FileId> notThis = {},
                             mode_t mode = 0666);

    bool IsOpen() const { return contents_.IsOpen(); }
    File& Contents() { return contents_; }
    // What Publish may put the file over: anything at the name, or nothing
    // at all. The partial output of a failed or cancelled call goes only
    // where the name was free when the file was created and still is: it
    // never replaces a complete file, nor one that another writer has put
    // there since, nor takes the place of one deleted meanwhile.
    enum class Replace { kAnything, kNothing };

    // Gives the file its name; it stays open. With kYes it is remembered
    // for DeletePublishedOutput. False when it could not be published. With
    // kNothing and a name that was not free or is not any more, nothing is
    // published and the file is dropped at Close (true: that is no failure).
    bool Publish(Remember remember = Remember::kYes, Replace replace = Replace::kAnything);
    // Drops the file when unpublished; closes it.
    void Close();

private:
    void Discard();
    File contents_;
    int folder_ = -1;          // the folder of the final name
    std::string name_;         // the final name in that folder
    std::string tempName_;     // the hidden name, when unnamed files are not available
    bool nameWasFree_ = false; // nothing was at the name at Create
    bool published_ = false;
};

// Deletes the file published under path by this process's latest
// OutputFile::Publish to that path, by its name in the folder it was
// published in, and only while that name still holds the file published.
// False when nothing of ours is there.
PLATFORM_API bool DeletePublishedOutput(const std::string& path);
// Forgets what was published so far: a conversion call starts with it, so
// that deleting its outputs never takes an earlier call's whole file that
// the name still holds.
PLATFORM_API void ForgetPublishedOutputs();
// The paths published and remembered since then, in the order published:
// the files a conversion call wrote.
PLATFORM_API std::vector<std::string> PublishedOutputs();

// Whether the name exists; a link, dangling or not, counts.
PLATFORM_API bool FileExists(const std::string& path);
PLATFORM_API std::optional<std::int64_t> FileSize(const std::string& path);
PLATFORM_API bool DeleteFile(const std::string& path);
// What precedes the last '/', or "." when there is none.
PLATFORM_API std::string FolderOf(const std::string& path);
// Free bytes for an unprivileged user on the file system that holds the
// folder of the path (the path itself when it names a folder).
PLATFORM_API std::optional<std::uint64_t> FreeBytes(const std::string& path);

} // namespace platform
