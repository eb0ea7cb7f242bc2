#pragma once
// The system's country code: the telephone country code of the territory of
// the user's locale (LC_ALL, then LC_MESSAGES, then LANG).
#include <string_view>

#include "platform/Export.h"

namespace platform {

// 0 when no locale is set or its territory is unknown.
PLATFORM_API int SystemCountryCode();
// The code for one locale name such as "fr_FR.UTF-8" or "de_AT@euro".
PLATFORM_API int CountryCodeOfLocale(std::string_view locale);

} // namespace platform
