#include "app/Language.h"

#include "app/Settings.h"
#include "platform/Country.h"
#include "resources/Strings.h"

namespace ravelin {

namespace {
constexpr int kCountryFrance = 33;
}

int LanguageFor(int profileCountry, int systemCountry) {
    int country = profileCountry != 0 ? profileCountry : systemCountry;
    return country == kCountryFrance ? kLanguageFrench : kLanguageEnglish;
}

int FixLanguage() {
    return LanguageFor(ReadProgramCountry(), platform::SystemCountryCode());
}

} // namespace ravelin
