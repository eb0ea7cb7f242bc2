#include "app/Settings.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "platform/Profile.h"

namespace ravelin {

int ReadMode() {
    return platform::GetProfileInt(kSectionOptions, kKeyMode, 0);
}

std::string ReadSource() {
    return platform::GetProfileString(kSectionOptions, kKeySource, "");
}

void WriteSource(const std::string& folder) {
    platform::WriteProfileString(kSectionOptions, kKeySource, folder);
}

std::string ReadDestination() {
    std::string value = platform::GetProfileString(kSectionOptions, kKeyDestination, "");
    std::size_t lineBreak = value.find('\n');
    if (lineBreak != std::string::npos)
        value.resize(lineBreak);
    return value;
}

int ReadProgramCountry() {
    return platform::GetProfileInt(kSectionProgram, kKeyCountry, 0);
}

namespace {
// The whole current folder, however long.
std::string CurrentFolder() {
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}
} // namespace

void SaveRunSettings(int mode) {
    platform::WriteProfileInt(kSectionOptions, kKeyMode, mode);
    platform::WriteProfileString(kSectionOptions, kKeyDestination, CurrentFolder());
}

} // namespace ravelin
