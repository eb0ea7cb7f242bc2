#include "regloader/DataFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace halvard {

std::string DataFilePath(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

FilePtr OpenDataFile(const std::string& name) {
    // Text files are read in binary: line ends are handled by the readers,
    // which see CR LF the way the original host's text streams did.
    FilePtr file(std::fopen(DataFilePath(name).c_str(), "rb"));
    // A folder opens on Linux but reads nothing; it is no data file.
    struct stat st;
    if (file && (::fstat(::fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode)))
        file.reset();
    return file;
}

} // namespace halvard
