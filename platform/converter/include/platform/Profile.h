#pragma once
// The program's profile: the INI file "ravelin.ini" in $XDG_CONFIG_HOME
// (default ~/.config). Read afresh at every call; a missing, garbled or
// unreadable file (a pipe, a folder, one that cannot be read whole), section
// or key gives the default. Writes keep every other line and replace the
// file atomically, keeping its mode; a symlinked profile is written where
// the link leads. A profile that exists but cannot be read whole is never
// written over.
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace platform {

inline constexpr const char* kProfileFileName = "ravelin.ini";

// The full path of the profile.
PLATFORM_API std::string ProfilePath();

// The value's leading decimal integer (0 when it has none); the default when
// the key is absent.
PLATFORM_API int GetProfileInt(std::string_view section, std::string_view key, int defaultValue);
PLATFORM_API std::string GetProfileString(std::string_view section, std::string_view key,
                                          std::string_view defaultValue = {});
// False when the file cannot be read whole or written, or the text holds a
// line break.
PLATFORM_API bool WriteProfileInt(std::string_view section, std::string_view key, int value);
PLATFORM_API bool WriteProfileString(std::string_view section, std::string_view key,
                                     std::string_view value);

} // namespace platform
