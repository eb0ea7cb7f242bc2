#include "run/SourceCheck.h"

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

SourceProblem CheckSource(const std::string& path, bool readHead) {
    namespace src = sevrin::sources;
    const src::SourceKind kind = src::KindOfPath(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return kind == src::SourceKind::kDrive ? SourceProblem::kNone : SourceProblem::kMissing;
    if (S_ISDIR(st.st_mode))
        return SourceProblem::kFolder;
    if (S_ISCHR(st.st_mode))
        return SourceProblem::kDevice;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return SourceProblem::kSpecial;
    if (kind != src::SourceKind::kDatFile ||
        (!readHead && src::ExtensionOf(path) != kIsoExtension) || StartsWithRiff(path))
        return SourceProblem::kNone;
    if (!src::ExplainVideoCdIso(path).empty())
        return SourceProblem::kVideoCdIso;
    if (readHead)
        return SourceProblem::kNotDat;
    return SourceProblem::kNone;
}

std::string SourceProblemText(SourceProblem problem, const std::string& shown, int language) {
    int id = 0;
    switch (problem) {
    case SourceProblem::kNone:
        return {};
    case SourceProblem::kMissing:
        id = kIdsSourceMissing;
        break;
    case SourceProblem::kFolder:
        id = kIdsSourceFolder;
        break;
    case SourceProblem::kDevice:
        id = kIdsSourceDevice;
        break;
    case SourceProblem::kSpecial:
        id = kIdsSourceSpecial;
        break;
    case SourceProblem::kNotDat:
        id = kIdsSourceNotDat;
        break;
    case SourceProblem::kVideoCdIso:
        return sevrin::sources::ExplainVideoCdIso(shown);
    }
    return FormatString1(LoadString(id, language), shown);
}

} // namespace ravelin
