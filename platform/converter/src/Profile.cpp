#include "platform/Profile.h"

#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kMaxProfileBytes = 1 << 20; // a profile is a few lines
constexpr mode_t kNewProfileMode = 0600;
constexpr int kMaxLinkHops = 40; // as the system's own path resolution

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    std::string base;
    if (home && home[0])
        base = home;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        base = pw->pw_dir;
    else
        base = "/tmp";
    return base + "/.config";
}

// What a read of the profile found. Only a profile read whole, or one that
// does not exist, may be rewritten: rewriting what was read in part would
// lose the rest.
struct ProfileText {
    enum class State { kMissing, kWhole, kUnreadable };
    State state = State::kUnreadable;
    std::vector<std::string> lines;
    mode_t mode = kNewProfileMode;
};

ProfileText ReadProfile(const std::string& path) {
    ProfileText profile;
    // Not blocking: a named pipe under the profile's name must not hang
    // the program; anything but a regular file is refused.
    File file = File::OpenForReading(path);
    if (!file.IsOpen()) {
        if (errno == ENOENT)
            profile.state = ProfileText::State::kMissing;
        return profile;
    }
    struct stat st;
    if (::fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode))
        return profile;
    profile.mode = st.st_mode & 07777;
    // What was read before a failure or the size limit still gives values;
    // only the write needs the whole file.
    bool whole = true;
    std::string text;
    char chunk[4096];
    for (;;) {
        std::int64_t got = file.Read(chunk, sizeof chunk);
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        if (text.size() + std::size_t(got) > kMaxProfileBytes) {
            whole = false;
            break;
        }
        text.append(chunk, std::size_t(got));
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        profile.lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    if (whole)
        profile.state = ProfileText::State::kWhole;
    return profile;
}

// The file that a chain of links at path leads to: a symlinked profile is
// written where the link points, and the link stays.
std::string ResolveLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size())
            return path;
        std::string next(target.data(), std::size_t(n));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

bool IsSectionLine(std::string_view line, std::string_view* name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    *name = Trim(line.substr(1, close - 1));
    return true;
}

// Splits "key = value"; false for lines without '=' and for comments.
bool IsKeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return false;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return !key->empty();
}

std::optional<std::string> Lookup(std::string_view section, std::string_view key) {
    std::vector<std::string> lines = ReadProfile(ProfilePath()).lines;
    bool inSection = false;
    for (const std::string& line : lines) {
        std::string_view name, k, v;
        if (IsSectionLine(line, &name)) {
            inSection = EqualNoCase(name, section);
        } else if (inSection && IsKeyLine(line, &k, &v) && EqualNoCase(k, key)) {
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::nullopt;
}

bool MakeFolders(const std::string& folder) {
    std::size_t pos = 1;
    while (pos <= folder.size()) {
        std::size_t slash = folder.find('/', pos);
        if (slash == std::string::npos)
            slash = folder.size();
        std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        pos = slash + 1;
    }
    return true;
}

// Writes the lines to an unnamed file beside the profile and puts it under
// the profile's name, so that a reader sees the old or the new file, never
// half, and a failed write leaves nothing behind.
bool ReplaceFile(const std::string& path, const std::vector<std::string>& lines, mode_t mode) {
    OutputFile out = OutputFile::Create(path, std::nullopt, kNewProfileMode);
    if (!out.IsOpen())
        return false;
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The file keeps the mode it had, whatever the umask.
    return ::fchmod(out.Contents().Descriptor(), mode) == 0 &&
           out.Contents().WriteAll(text.data(), text.size()) && out.Contents().Sync() &&
           out.Publish(OutputFile::Remember::kNo);
}

std::string Quoted(std::string_view value) {
    bool needs =
        !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                           value.back() == '\t' || value.front() == '"');
    if (!needs)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

} // namespace

std::string ProfilePath() {
    return ConfigFolder() + "/" + kProfileFileName;
}

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
    std::optional<std::string> value = Lookup(section, key);
    return value ? *value : std::string(defaultValue);
}

int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) {
    std::optional<std::string> value = Lookup(section, key);
    if (!value)
        return defaultValue;
    // The leading integer, as the platform's profile reader takes it.
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > 0x7fffffffLL)
            return 0; // out of range: no number
    }
    return int(negative ? -n : n);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    if (section.empty() || key.empty() || value.find_first_of("\r\n") != std::string_view::npos ||
        section.find_first_of("]\r\n") != std::string_view::npos ||
        key.find_first_of("=\r\n[") != std::string_view::npos)
        return false;
    std::string path = ProfilePath();
    if (!MakeFolders(FolderOf(path)))
        return false;
    path = ResolveLinks(path);
    ProfileText profile = ReadProfile(path);
    if (profile.state == ProfileText::State::kUnreadable)
        return false;
    std::vector<std::string>& lines = profile.lines;
    std::string entry = std::string(key) + "=" + Quoted(value);

    bool inSection = false;
    std::ptrdiff_t sectionEnd = -1; // index after the section's last key line
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view name, k, v;
        if (IsSectionLine(lines[i], &name)) {
            if (inSection)
                break;
            inSection = EqualNoCase(name, section);
            if (inSection)
                sectionEnd = std::ptrdiff_t(i) + 1;
        } else if (inSection && IsKeyLine(lines[i], &k, &v)) {
            if (EqualNoCase(k, key)) {
                lines[i] = entry;
                return ReplaceFile(path, lines, profile.mode);
            }
            sectionEnd = std::ptrdiff_t(i) + 1;
        }
    }
    if (sectionEnd >= 0) {
        lines.insert(lines.begin() + sectionEnd, entry);
    } else {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
    return ReplaceFile(path, lines, profile.mode);
}

bool WriteProfileInt(std::string_view section, std::string_view key, int value) {
    return WriteProfileString(section, key, std::to_string(value));
}

} // namespace platform
