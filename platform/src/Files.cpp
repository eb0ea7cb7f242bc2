#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {
bool WriteRest(int fd, const iovec* pieces, int count, std::size_t skip);
} // namespace

File::~File() {
    Close();
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

File File::OpenForReading(const std::string& path) {
    return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::OpenForReadWrite(const std::string& path) {
    return File(::open(path.c_str(), O_RDWR | O_CLOEXEC));
}

File File::Create(const std::string& path) {
    return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

void File::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::int64_t File::Size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

bool File::Seek(std::int64_t offset) {
    return fd_ >= 0 && ::lseek(fd_, offset, SEEK_SET) == offset;
}

std::int64_t File::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
    if (fd_ < 0 || offset < 0)
        return -1;
    std::size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(fd_, bytes + done, count - done, offset + std::int64_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return std::int64_t(done);
}

std::int64_t File::Read(void* buffer, std::size_t count) {
    if (fd_ < 0)
        return -1;
    for (;;) {
        ssize_t n = ::read(fd_, buffer, count);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

bool File::WriteAll(const void* data, std::size_t count) {
    iovec piece{const_cast<void*>(data), count};
    return WriteAll(&piece, 1);
}

bool File::WriteAll(const iovec* pieces, int count) {
    if (fd_ < 0 || count < 0)
        return false;
    // The common case: one call takes everything, nothing to copy.
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += pieces[i].iov_len;
    if (total == 0)
        return true;
    if (count <= IOV_MAX) {
        ssize_t n = ::writev(fd_, pieces, count);
        if (n >= 0 && std::size_t(n) == total)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            return WriteRest(fd_, pieces, count, std::size_t(n));
    }
    return WriteRest(fd_, pieces, count, 0);
}

namespace {
bool WriteRest(int fd, const iovec* pieces, int count, std::size_t skip) {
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
        if (rest[first].iov_len == 0) {
            ++first;
            continue;
        }
        int batch = int(std::min<std::size_t>(rest.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd, rest.data() + first, batch);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        auto left = std::size_t(n);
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

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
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

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
    struct stat st;
    std::string folder =
        (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? path : FolderOf(path);
    struct statvfs fs;
    if (::statvfs(folder.c_str(), &fs) != 0)
        return std::nullopt;
    return std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize);
}

// Nothing records failures yet: callers fall back on the library's code.
FileFailure LastFileFailure() {
    return {};
}
void ClearFileFailure() {}

} // namespace platform
