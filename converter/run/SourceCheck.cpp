#include "run/SourceCheck.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "resources/Strings.h"
#include "sevrin/SourceCatalog.h"

namespace ravelin {

namespace {

constexpr char kRiff[] = "RIFF";
constexpr std::size_t kRiffSize = 4;

bool StartsWithRiff(const std::string& path) {
    // Not blocking: the file may have become a pipe since it was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    char head[kRiffSize] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return got == ssize_t(kRiffSize) && std::memcmp(head, kRiff, kRiffSize) == 0;
}

bool IsIsoName(const std::string& path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return false;
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".iso";
}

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
    if (kind != src::SourceKind::kDatFile || (!readHead && !IsIsoName(path)) ||
        StartsWithRiff(path))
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
