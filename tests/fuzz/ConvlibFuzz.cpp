// Feeds arbitrary bytes to both conversion calls as a DAT file, and checks
// that nothing but the named outputs appears in the destination folder and
// that outputs, error codes and passes are those of the plain model of the
// walks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include "WalkModel.h"
#include "platform/Messages.h"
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

int gPasses = 0;

void CountPass(void*) {
    ++gPasses;
}

std::optional<walkmodel::Bytes> Output(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    walkmodel::Bytes bytes;
    std::uint8_t chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

// The call's result, code and passes against the model's.
void Expect(const walkmodel::Result& want, int ok, unsigned code) {
    if ((ok == 1) != (code == 0) || code != want.code || gPasses != want.passes) {
        std::fprintf(stderr, "result %d code %u passes %d, model: code %u passes %d\n", ok, code,
                     gPasses, want.code, want.passes);
        std::abort();
    }
}

void ExpectOutput(const std::optional<walkmodel::Bytes>& want, const std::string& path) {
    if (Output(path) != want) {
        std::fprintf(stderr, "%s differs from the model\n", path.c_str());
        std::abort();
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

    const walkmodel::Bytes bytes(data, data + size);
    const int selector = size > 0 ? data[size - 1] % 4 : 0;
    platform::InstallMessagePump(&CountPass, nullptr);
    gPasses = 0;
    int ok =
        MCDDLL_MPEG1VCDSysExtractFromFile(source.c_str(), (folder + "/out.mpg").c_str(), nullptr);
    unsigned code = MCDDLL_GetMPEGErrorCode();
    const walkmodel::Result system = walkmodel::Model(bytes, -1);
    Expect(system, ok, code);
    ExpectOutput(system.system, folder + "/out.mpg");
    gPasses = 0;
    ok = MCDDLL_MPEG1VCDDemuxFromFile(source.c_str(), (folder + "/out.mpg").c_str(), nullptr,
                                      selector);
    code = MCDDLL_GetMPEGErrorCode();
    const walkmodel::Result demux = walkmodel::Model(bytes, selector);
    Expect(demux, ok, code);
    ExpectOutput(demux.audio, folder + "/out.abs");
    ExpectOutput(demux.video, folder + "/out.vbs");
    platform::InstallMessagePump(nullptr, nullptr);
    Check(folder);
    for (const char* name : {"/out.mpg", "/out.abs", "/out.vbs", "/in.dat"})
        unlink((folder + name).c_str());
    return 0;
}
