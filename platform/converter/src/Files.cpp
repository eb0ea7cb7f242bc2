/*
 * Wraps file descriptors for reading and writing, and stages outputs so that a name receives
 * finished contents in one rename. An output is created without its final name, written through
 * its contents file and then published; closing it unpublished drops it. Published files can be
 * entered in a process-wide list under a mutex, through which a later deletion checks that the
 * name still holds the same file. Failures that are recorded go to a per-thread record, beside
 * errno.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "UnnamedFile.h"

namespace platform {

namespace {

// Names tried before giving up on a unique hidden name.
constexpr int kNameAttempts = 100;
// Hidden names keep a recognisable part of the final name, within NAME_MAX.
constexpr std::size_t kNameHint = 200;
// Published outputs remembered for their deletion: a call publishes one file
// for each audio stream of a track (32 at most) and the video, and its caller
// deletes them right after it.
constexpr std::size_t kRememberedOutputs = 40;

// One record per thread, so threads don't overwrite each other's failures. Successful calls leave
// it as it is: clear it first to tell a new failure from an old one.
thread_local FileFailure gFailure;

void Record(FileFailure::Op op, FileFailure::Cause cause, const std::string& path, int error) {
    gFailure.op = op;
    gFailure.cause = cause;
    gFailure.path = path;
    // Causes other than kSystem come from checks made here, so no system error is stored with
    // them.
    gFailure.error = cause == FileFailure::Cause::kSystem ? error : 0;
}

void RecordSystem(FileFailure::Op op, const std::string& path) {
    // errno is saved first, since copying the path may allocate and change it, and put back for
    // callers that test it afterwards.
    int error = errno;
    Record(op, FileFailure::Cause::kSystem, path, error);
    errno = error;
}

bool WriteRest(int fd, const iovec* pieces, int count, std::size_t skip);

// With "song.wav" and a random value of 0x1234 the name is ".song.wav.000000001234". At most 1 +
// 200 + 13 = 214 bytes result. Uniqueness is not promised: callers try another name on EEXIST.
std::string HiddenName(const std::string& name) {
    std::uint64_t r = 0;
    // GRND_NONBLOCK fails instead of waiting while the system's random pool is not ready; process
    // id, time and a counter then stand in.
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) {
        static std::uint64_t counter = 0;
        r = (std::uint64_t(::getpid()) << 32) ^ std::uint64_t(::time(nullptr)) ^ ++counter;
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(r & 0xffffffffffffULL));
    return "." + name.substr(0, kNameHint) + suffix;
}

// The folder descriptor belongs to the entry, but no destructor closes it: whoever removes an
// entry must close it. Folder and name together still find the file after the working directory
// changes.
struct Published {
    std::string path;
    int folder = -1;
    std::string name;
    FileId id;
};

std::mutex gPublishedLock;
// Oldest first: new entries go to the end, and the front one makes room.
std::vector<Published> gPublished;

bool IsSame(const struct stat& st, const std::optional<FileId>& id) {
    return id && st.st_dev == id->device && st.st_ino == id->inode;
}

} // namespace

FileFailure LastFileFailure() {
    return gFailure;
}

void ClearFileFailure() {
    gFailure = FileFailure{};
}

// Replaces the whole record, so a copy from LastFileFailure can be put back after other file
// calls.
void RestoreFileFailure(const FileFailure& failure) {
    gFailure = failure;
}

File::~File() {
    Close();
}

// The source is left with -1, so its destructor doesn't close the descriptor now held here.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Assigning to itself would otherwise close the very descriptor it should keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

// Reads errno, so callers set it by hand where no system call has failed.
void File::Fail(FileFailure::Op op) const {
    RecordSystem(op, path_);
}

// Refuses pipes and sockets, but a directory or a device still opens; IsRegular tells them apart.
File File::OpenForReading(const std::string& path) {
    // Not blocking: opening a named pipe would wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        RecordSystem(FileFailure::Op::kOpen, path);
        return File();
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Recorded before the close, which may change errno.
        RecordSystem(FileFailure::Op::kOpen, path);
        ::close(fd);
        return File();
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd);
        Record(FileFailure::Op::kOpen, FileFailure::Cause::kNotRegular, path, 0);
        errno = EINVAL;
        return File();
    }
    // O_NONBLOCK was wanted for the open alone; later reads should wait for their data.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return File(fd, path);
}

File File::OpenForReadWrite(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        RecordSystem(FileFailure::Op::kOpen, path);
    return File(fd, path);
}

// Empties an existing file at once and follows a link, unlike OutputFile, which leaves the name
// alone until Publish.
File File::Create(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        RecordSystem(FileFailure::Op::kCreate, path);
    return File(fd, path);
}

// Can be repeated, as fd_ is -1 after the first call. The path stays for later failure records.
void File::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::int64_t File::Size() const {
    struct stat st;
    if (fd_ < 0) {
        errno = EBADF;
        Fail(FileFailure::Op::kRead);
        return -1;
    }
    if (::fstat(fd_, &st) != 0) {
        Fail(FileFailure::Op::kRead);
        return -1;
    }
    return st.st_size;
}

// Device and inode name the file itself, whatever path led to it. A failure here is not recorded.
std::optional<FileId> File::Identity() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool File::IsRegular() const {
    struct stat st;
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool File::Seek(std::int64_t offset) {
    if (fd_ >= 0 && ::lseek(fd_, offset, SEEK_SET) == offset)
        return true;
    if (fd_ < 0)
        errno = EBADF;
    Fail(FileFailure::Op::kRead);
    return false;
}

// Returns fewer bytes than asked only at the end of the file: 20 bytes at offset 90 of a 100-byte
// file give 10. An error gives -1 even if some bytes had already arrived.
std::int64_t File::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
    if (fd_ < 0 || offset < 0) {
        errno = fd_ < 0 ? EBADF : EINVAL;
        Fail(FileFailure::Op::kRead);
        return -1;
    }
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(fd_, bytes + done, count - done, offset + std::int64_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Fail(FileFailure::Op::kRead);
            return -1;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

// Makes one successful read at most, so a short count need not mean the end of the file; 0 does,
// for a non-zero count. Unlike ReadAt, it advances the file position.
std::int64_t File::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) {
        errno = EBADF;
        Fail(FileFailure::Op::kRead);
        return -1;
    }
    for (;;) {
        ssize_t n = ::read(fd_, buffer, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(FileFailure::Op::kRead);
        return n;
    }
}

bool File::WriteAll(const void* data, std::size_t count) {
    // The cast is needed because iovec has no const form; writev only reads the data.
    iovec piece{const_cast<void*>(data), count};
    return WriteAll(&piece, 1);
}

bool File::WriteAll(const iovec* pieces, int count) {
    if (fd_ < 0 || count < 0) {
        errno = fd_ < 0 ? EBADF : EINVAL;
        Fail(FileFailure::Op::kWrite);
        return false;
    }
    // The common case: one call takes everything, nothing to copy.
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += pieces[i].iov_len;
    if (total == 0)
        return true;
    bool ok = false;
    // writev refuses more than IOV_MAX pieces, so longer lists go straight to the batches of
    // WriteRest.
    if (count <= IOV_MAX) {
        ssize_t n = ::writev(fd_, pieces, count);
        if (n >= 0 && std::size_t(n) == total)
            return true;
        if (n < 0 && errno != EINTR) {
            Fail(FileFailure::Op::kWrite);
            return false;
        }
        // After a short write, n bytes are skipped; after EINTR nothing was written, so the skip
        // is 0.
        ok = WriteRest(fd_, pieces, count, n > 0 ? std::size_t(n) : 0);
    } else {
        ok = WriteRest(fd_, pieces, count, 0);
    }
    if (!ok)
        Fail(FileFailure::Op::kWrite);
    return ok;
}

bool File::Sync() {
    if (fd_ >= 0 && ::fsync(fd_) == 0)
        return true;
    if (fd_ < 0)
        errno = EBADF;
    Fail(FileFailure::Op::kWrite);
    return false;
}

namespace {
bool WriteRest(int fd, const iovec* pieces, int count, std::size_t skip) {
    // A copy, because the caller's pieces are const and these are moved forward as data is
    // written. With pieces of 10, 20 and 30 bytes and a skip of 15, the first is passed and the
    // second starts 5 bytes in.
    std::vector<iovec> rest(pieces, pieces + count);
    std::size_t first = 0;
    // Pass over what an earlier call already wrote.
    while (skip > 0 && first < rest.size()) {
        std::size_t step = std::min(skip, rest[first].iov_len);
        rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + step;
        rest[first].iov_len -= step;
        skip -= step;
        if (rest[first].iov_len == 0)
            ++first;
    }
    while (first < rest.size()) {
        // Empty pieces are passed over so that each batch starts with data; a return of 0 from
        // writev then really means no progress.
        if (rest[first].iov_len == 0) {
            ++first;
            continue;
        }
        int batch = int(std::min<std::size_t>(rest.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd, rest.data() + first, batch);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and says nothing is an I/O failure.
            if (n == 0)
                errno = EIO;
            return false;
        }
        auto left = std::size_t(n);
        // With n = 15 over pieces of 10 and 20 bytes, the first is done and 5 bytes come off the
        // second. Testing left first keeps the loop from reading past the last piece once all is
        // written.
        while (left > 0 && left >= rest[first].iov_len) {
            left -= rest[first].iov_len;
            ++first;
        }
        if (left > 0) {
            rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + left;
            rest[first].iov_len -= left;
        }
    }
    return true;
}
} // namespace

OutputFile::~OutputFile() {
    Close();
}

// A folder_ of -1 keeps the moved-from object from deleting the hidden file, since Discard does
// nothing without a folder.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : contents_(std::move(other.contents_)), folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)), tempName_(std::move(other.tempName_)),
      nameWasFree_(other.nameWasFree_), published_(other.published_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // Drops this object's own unpublished output before taking over the other.
        Close();
        contents_ = std::move(other.contents_);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
        tempName_ = std::move(other.tempName_);
        nameWasFree_ = other.nameWasFree_;
        published_ = other.published_;
    }
    return *this;
}

// On failure the returned object has no open contents, and both errno and the failure record are
// set. notThis identifies a file that must not be replaced, whatever name or link leads to it.
OutputFile OutputFile::Create(const std::string& path, std::optional<FileId> notThis, mode_t mode) {
    using Op = FileFailure::Op;
    using Cause = FileFailure::Cause;
    OutputFile out;
    auto slash = path.rfind('/');
    // "out/a.wav" gives the name "a.wav"; "out/" gives an empty one and fails with EISDIR.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        errno = path.empty() ? ENOENT : EISDIR;
        RecordSystem(Op::kCreate, path);
        return out;
    }
    // Later steps work relative to this descriptor, so the output stays in the same folder even if
    // that is renamed or the working directory changes.
    out.folder_ = ::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (out.folder_ < 0) {
        RecordSystem(Op::kCreate, path);
        return out;
    }
    // What the name holds now: it is never opened, so a pipe cannot block
    // and a link cannot lead the writes elsewhere.
    struct stat st;
    if (::fstatat(out.folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        struct stat target;
        bool isSource = false;
        // A link is refused only if it leads to notThis. Other links pass, even broken ones,
        // because publishing replaces the link and not its target.
        if (S_ISLNK(st.st_mode))
            isSource =
                ::fstatat(out.folder_, name.c_str(), &target, 0) == 0 && IsSame(target, notThis);
        else if (!S_ISREG(st.st_mode)) {
            Record(Op::kCreate, Cause::kNotRegular, path, 0);
            errno = EEXIST;
            return out;
        } else
            isSource = IsSame(st, notThis);
        if (isSource) {
            Record(Op::kCreate, Cause::kIsSource, path, 0);
            errno = EEXIST;
            return out;
        }
    } else if (errno == ENOENT) {
        out.nameWasFree_ = true;
    } else {
        RecordSystem(Op::kCreate, path);
        return out;
    }
    // A file system without unnamed files says so (EOPNOTSUPP), as does a
    // kernel older than them (EISDIR, EINVAL): a hidden name takes their
    // place. Any other failure is the output's.
    int fd = detail::OpenUnnamedFile(out.folder_, mode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
            out.tempName_ = HiddenName(name);
            fd = ::openat(out.folder_, out.tempName_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            // Only a name already taken is worth another try; O_EXCL reports that as EEXIST.
            if (fd < 0 && errno != EEXIST)
                break;
        }
        // The last name tried may be another writer's file, which Discard would delete if the name
        // stayed here.
        if (fd < 0)
            out.tempName_.clear();
    }
    if (fd < 0) {
        RecordSystem(Op::kCreate, path);
        return out;
    }
    out.name_ = std::move(name);
    out.contents_ = File(fd, path);
    return out;
}

// True means no error, not that this file is now at the name: with Replace::kNothing a taken name
// also gives true. The contents stay open afterwards, so further writes would go into the
// published file.
bool OutputFile::Publish(Remember remember, Replace replace) {
    if (published_)
        return true;
    if (replace == Replace::kNothing && !nameWasFree_)
        return true; // what was at the name stays, ours is dropped
    if (!contents_.IsOpen()) {
        errno = EBADF;
        RecordSystem(FileFailure::Op::kPublish, contents_.Path());
        return false;
    }
    std::string staged = tempName_;
    if (staged.empty()) {
        // An unnamed file gets a unique hidden name first: linking it under
        // its final name directly would fail when the name exists.
        const std::string self = "/proc/self/fd/" + std::to_string(contents_.Descriptor());
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string candidate = HiddenName(name_);
            // The /proc entry is itself a link; AT_SYMLINK_FOLLOW makes linkat link the open file
            // behind it.
            int r = ::linkat(AT_FDCWD, self.c_str(), folder_, candidate.c_str(), AT_SYMLINK_FOLLOW);
            if (r != 0 && errno == ENOENT) // no /proc: the privileged way
                r = ::linkat(contents_.Descriptor(), "", folder_, candidate.c_str(), AT_EMPTY_PATH);
            if (r == 0) {
                staged = candidate;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        if (staged.empty()) {
            RecordSystem(FileFailure::Op::kPublish, contents_.Path());
            return false;
        }
    }
    // The rename replaces whatever is at the name, a link included; where
    // nothing may be replaced, it fails if the name has been taken since.
    const bool keepFree = replace == Replace::kNothing;
    if (::renameat2(folder_, staged.c_str(), folder_, name_.c_str(),
                    keepFree ? RENAME_NOREPLACE : 0) != 0) {
        if (keepFree && errno == EEXIST) {
            // A hidden name made in this call is known only to staged, so it must be removed here.
            // One from Create stays in tempName_ for Discard.
            if (tempName_.empty())
                (void)::unlinkat(folder_, staged.c_str(), 0);
            return true; // another writer's file: it stays, ours is dropped
        }
        RecordSystem(FileFailure::Op::kPublish, contents_.Path());
        // The unlink below may change errno, which the caller is to see as the rename left it.
        int error = errno;
        if (tempName_.empty())
            (void)::unlinkat(folder_, staged.c_str(), 0);
        errno = error;
        return false;
    }
    tempName_.clear();
    published_ = true;
    std::optional<FileId> id = contents_.Identity();
    // Remembering is optional: if the identity or the descriptor copy can't be had, the publish
    // still succeeds, but DeletePublishedOutput won't know the path.
    if (remember == Remember::kYes && id) {
        // The entry outlives this object, whose Close closes folder_, so it needs a descriptor of
        // its own.
        int folder = ::fcntl(folder_, F_DUPFD_CLOEXEC, 0);
        if (folder >= 0) {
            std::lock_guard<std::mutex> lock(gPublishedLock);
            auto same = std::find_if(gPublished.begin(), gPublished.end(), [&](const Published& p) {
                return p.path == contents_.Path();
            });
            // One entry per path: an older one would be found first on deletion, and its identity
            // would no longer match the new file.
            if (same != gPublished.end()) {
                ::close(same->folder);
                gPublished.erase(same);
            }
            // The 41st path pushes out the oldest, which then can't be deleted through
            // DeletePublishedOutput.
            if (gPublished.size() == kRememberedOutputs) {
                ::close(gPublished.front().folder);
                gPublished.erase(gPublished.begin());
            }
            gPublished.push_back(Published{contents_.Path(), folder, name_, *id});
        }
    }
    return true;
}

// Only a hidden name needs removing; an unnamed file vanishes when its last descriptor closes.
void OutputFile::Discard() {
    if (!published_ && !tempName_.empty() && folder_ >= 0)
        (void)::unlinkat(folder_, tempName_.c_str(), 0);
    tempName_.clear();
}

void OutputFile::Close() {
    // Must run before folder_ is closed, as the hidden file is unlinked through it.
    Discard();
    contents_.Close();
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
    published_ = false;
}

// Deletes the file only while its name still holds the one published. Paths are compared as text,
// so "./a.wav" doesn't find "a.wav". The entry is used up even if the deletion fails, and a second
// call gives ENOENT.
bool DeletePublishedOutput(const std::string& path) {
    std::lock_guard<std::mutex> lock(gPublishedLock);
    auto it = std::find_if(gPublished.begin(), gPublished.end(),
                           [&](const Published& p) { return p.path == path; });
    if (it == gPublished.end()) {
        errno = ENOENT;
        return false;
    }
    // Copied because erase destroys the entry, while its folder is still needed.
    Published entry = *it;
    gPublished.erase(it);
    struct stat st;
    bool ours = ::fstatat(entry.folder, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && IsSame(st, entry.id);
    bool deleted = ours && ::unlinkat(entry.folder, entry.name.c_str(), 0) == 0;
    // Taken before the close can change errno. A name that now holds something else is reported as
    // ENOENT.
    int error = ours ? errno : ENOENT;
    ::close(entry.folder);
    if (!deleted)
        errno = error;
    return deleted;
}

// Closes the folder descriptors and empties the list; the files themselves stay.
void ForgetPublishedOutputs() {
    std::lock_guard<std::mutex> lock(gPublishedLock);
    for (const Published& p : gPublished)
        ::close(p.folder);
    gPublished.clear();
}

std::vector<std::string> PublishedOutputs() {
    std::lock_guard<std::mutex> lock(gPublishedLock);
    std::vector<std::string> paths;
    for (const Published& p : gPublished)
        paths.push_back(p.path);
    return paths;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // lstat doesn't follow links, so a broken link counts as existing. An error such as a folder
    // without access reads as false.
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::int64_t> FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_size;
}

bool DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

// "a/b.wav" gives "a", "b.wav" gives "." and "/b.wav" gives "/".
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The path need not exist yet: its folder is asked instead.
std::optional<std::uint64_t> FreeBytes(const std::string& path) {
    struct stat st;
    std::string folder =
        (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? path : FolderOf(path);
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0)
        return std::nullopt;
    // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize:
    // 1000 blocks of 4096 give 4096000 bytes.
    return std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize);
}

} // namespace platform
