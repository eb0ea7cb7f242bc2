#include "run/PlatformRun.h"

#include "platform/Clock.h"
#include "platform/Files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelin {

std::optional<std::uint64_t> PlatformRunSystem::FreeBytes(const std::string& folder) {
    return platform::FreeBytes(folder);
}

std::optional<std::int64_t> PlatformRunSystem::FileSize(const std::string& path) {
    return platform::FileSize(path);
}

// The name itself: a link, even one that leads nowhere, is an existing
// output.
bool PlatformRunSystem::FileExists(const std::string& path) {
    return platform::FileExists(path);
}

// Only what the conversion library just published under that name, in the
// folder it published it in: never a file that the run did not write, even
// when the name or its folder has been replaced since.
bool PlatformRunSystem::DeleteFile(const std::string& path) {
    return platform::DeletePublishedOutput(path);
}

std::optional<bool> PlatformRunSystem::MakeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    // Named without its closing "/", as a file is.
    std::string named = folder;
    while (named.size() > 1 && named.back() == '/')
        named.pop_back();
    platform::RestoreFileFailure({platform::FileFailure::Op::kCreate,
                                  platform::FileFailure::Cause::kSystem, named,
                                  error == EEXIST ? ENOTDIR : error});
    return std::nullopt;
}

void PlatformRunSystem::RemoveEmptyFolder(const std::string& folder) {
    ::rmdir(folder.c_str());
}

std::uint32_t PlatformRunSystem::Tick() {
    return platform::GetTickCount();
}

void LibraryProgress::Report(std::uint8_t percent) {
    if (run_)
        run_->OnProgress(percent);
}

} // namespace ravelin
