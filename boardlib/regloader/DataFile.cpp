#include "regloader/DataFile.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvard {

std::string DataFilePath(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

FilePtr OpenDataFile(const std::string& name) {
    // Only a regular file is a data file: a folder reads nothing, a device
    // such as /dev/zero never ends, and a pipe would block the host at its
    // opening (hence O_NONBLOCK, which regular files ignore).
    const int fd = ::open(DataFilePath(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Text files are read in binary: line ends are handled by the readers,
    // which see CR LF the way the original host's text streams did.
    FilePtr file(::fdopen(fd, "rb"));
    if (!file)
        ::close(fd);
    return file;
}

} // namespace halvard
