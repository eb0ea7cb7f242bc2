// The File operations that device files need besides the others.
#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Files.h"

namespace platform {

// Repeats pwrite until all bytes are taken, without moving the file position. After a failure,
// part of the data may already be written.
bool File::WriteAt(std::int64_t offset, const void* data, std::size_t count) {
    if (fd_ < 0 || offset < 0)
        return false;
    std::size_t done = 0;
    const auto* bytes = static_cast<const char*>(data);
    while (done < count) {
        ssize_t n = ::pwrite(fd_, bytes + done, count - done, offset + std::int64_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// LOCK_NB makes this return false at once when another open of the file holds a conflicting lock.
bool File::TryLockExclusive() {
    if (fd_ < 0)
        return false;
    int result;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace platform
