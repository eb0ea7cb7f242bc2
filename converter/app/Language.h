#pragma once
// The interface language, fixed once at program start.

namespace ravelin {

// "Program"/"iCountry" of the profile, else the system's country code;
// 33 gives French (33), anything else English (1).
int FixLanguage();
// The rule alone, for a given profile and system country code.
int LanguageFor(int profileCountry, int systemCountry);

} // namespace ravelin
