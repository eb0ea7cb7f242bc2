#include "run/SourceCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "resources/Strings.h"
#include "sevrin/SourceCatalog.h"
#include "sevrin/SourceNames.h"

namespace ravelin {

namespace {

bool StartsWithRiff(const std::string& path) {
    // Not blocking: the file may have become a pipe since it was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    char head[sevrin::sources::kRiffTagSize] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return got > 0 && sevrin::sources::IsRiffHead(head, std::size_t(got));
}

// An ISO image is looked into even where a file's head is not read: a
// Video CD's says why it gives no track.
constexpr char kIsoExtension[] = ".iso";

} // namespace

sevrin::Result<void> CheckSource(const std::string& path, bool readHead, int language) {
    namespace src = sevrin::sources;
    using sevrin::disc::DiscError;
    const auto fail = [&](DiscError code, int text) {
        return sevrin::Failure{code, FormatString1(LoadString(text, language), path)};
    };
    const src::SourceKind kind = src::KindOfPath(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (kind == src::SourceKind::kDrive)
            return {};
        return fail(DiscError::kCannotOpen,
                    errno == ELOOP ? kIdsSourceLinkLoop : kIdsSourceMissing);
    }
    if (S_ISDIR(st.st_mode))
        return fail(DiscError::kNotRegularFile, kIdsSourceFolder);
    if (S_ISCHR(st.st_mode))
        return fail(DiscError::kNotDisc, kIdsSourceDevice);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return fail(DiscError::kNotRegularFile, kIdsSourceSpecial);
    if (kind != src::SourceKind::kDatFile ||
        (!readHead && src::ExtensionOf(path) != kIsoExtension) || StartsWithRiff(path))
        return {};
    if (std::string why = src::ExplainVideoCdIso(path); !why.empty())
        return sevrin::Failure{DiscError::kNotDisc, std::move(why)};
    if (readHead)
        return fail(DiscError::kNotDisc, kIdsSourceNotDat);
    return {};
}

} // namespace ravelin
