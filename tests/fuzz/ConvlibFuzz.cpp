// Feeds arbitrary bytes to both conversion calls as a DAT file, and checks
// that nothing but the named outputs appears in the destination folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>

#include "sevrin/Sevrin.h"

namespace {

std::string MakeFolder() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/sevrin-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

const std::string& Folder() {
    static const std::string folder = MakeFolder();
    static const bool removed = std::atexit([] { rmdir(Folder().c_str()); }) == 0;
    (void)removed;
    return folder;
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        std::abort();
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    closedir(dir);
    return names;
}

void Check(const std::string& folder) {
    static const std::set<std::string> allowed = {"in.dat", "out.mpg", "out.abs", "out.vbs"};
    for (const std::string& name : Entries(folder)) {
        if (!allowed.count(name)) {
            std::fprintf(stderr, "unexpected file %s\n", name.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    const std::string source = folder + "/in.dat";
    int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    if (size > 0 && write(fd, data, size) != ssize_t(size))
        std::abort();
    close(fd);

    const int selector = size > 0 ? data[size - 1] % 4 : 0;
    int ok =
        MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), (folder + "/out.mpg").c_str(), nullptr);
    unsigned code = MCDDLL_GetMPEGErrorCode();
    if ((ok == 1) != (code == 0))
        std::abort();
    ok = MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (folder + "/out.mpg").c_str(), nullptr,
                                      selector);
    code = MCDDLL_GetMPEGErrorCode();
    if ((ok == 1) != (code == 0))
        std::abort();
    Check(folder);
    for (const char* name : {"/out.mpg", "/out.abs", "/out.vbs", "/in.dat"})
        unlink((folder + name).c_str());
    return 0;
}
