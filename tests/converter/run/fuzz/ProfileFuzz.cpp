// Arbitrary bytes as the profile: reading never fails, and a written value
// reads back while the other keys stay.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ScratchFolder.h"
#include "platform/Profile.h"

namespace {
std::string gPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static, so that the folder object outlasts this call and serves the inputs that follow.
    static const testfix::ScratchFolder folder("ravelin-profile-fuzz");
    ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    // Asked for only after XDG_CONFIG_HOME is set, so that the path can follow it.
    gPath = platform::ProfilePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(gPath.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    (void)platform::GetProfileInt("Options", "Mode", 0);
    (void)platform::GetProfileInt("Program", "iCountry", 0);
    // Read before the write, as the value to compare with afterwards.
    std::string source = platform::GetProfileString("Options", "Source");
    // At most the first 16 bytes of the input, zero bytes included because the length is given.
    std::string value(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    bool written = platform::WriteProfileString("Options", "Destination", value);
    // A write may be refused only when the value holds a line break.
    if (value.find_first_of("\r\n") == std::string::npos && !written)
        std::abort();
    // The default "?" keeps a lost key from passing for an empty value.
    if (written && platform::GetProfileString("Options", "Destination", "?") != value)
        std::abort();
    if (written && platform::GetProfileString("Options", "Source") != source)
        std::abort();
    return 0;
}
