/*
 * Turns a locale name such as de_DE.UTF-8 into a telephone country code. SystemCountryCode takes
 * the name from the environment, and CountryCodeOfLocale cuts out the territory and searches a
 * fixed table for it. A result of 0 means no answer, whether the name has no territory or the
 * table lacks it. Nothing is cached, so each call reads the environment again.
 */
#include "platform/Country.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

struct Territory {
    const char* code; // ISO 3166 alpha-2
    int telephone;
};

// Common territories of the locales a Linux system ships.
constexpr Territory kTerritories[] = {
    {"AD", 376}, {"AE", 971}, {"AL", 355}, {"AM", 374}, {"AR", 54},  {"AT", 43},  {"AU", 61},
    {"AZ", 994}, {"BA", 387}, {"BD", 880}, {"BE", 32},  {"BG", 359}, {"BH", 973}, {"BO", 591},
    {"BR", 55},  {"BY", 375}, {"CA", 1},   {"CD", 243}, {"CH", 41},  {"CI", 225}, {"CL", 56},
    {"CM", 237}, {"CN", 86},  {"CO", 57},  {"CR", 506}, {"CU", 53},  {"CY", 357}, {"CZ", 420},
    {"DE", 49},  {"DK", 45},  {"DO", 1},   {"DZ", 213}, {"EC", 593}, {"EE", 372}, {"EG", 20},
    {"ES", 34},  {"ET", 251}, {"FI", 358}, {"FR", 33},  {"GB", 44},  {"GE", 995}, {"GR", 30},
    {"GT", 502}, {"HK", 852}, {"HN", 504}, {"HR", 385}, {"HT", 509}, {"HU", 36},  {"ID", 62},
    {"IE", 353}, {"IL", 972}, {"IN", 91},  {"IQ", 964}, {"IR", 98},  {"IS", 354}, {"IT", 39},
    {"JM", 1},   {"JO", 962}, {"JP", 81},  {"KE", 254}, {"KR", 82},  {"KW", 965}, {"KZ", 7},
    {"LB", 961}, {"LI", 423}, {"LK", 94},  {"LT", 370}, {"LU", 352}, {"LV", 371}, {"MA", 212},
    {"MC", 377}, {"MD", 373}, {"ME", 382}, {"MG", 261}, {"MK", 389}, {"ML", 223}, {"MT", 356},
    {"MX", 52},  {"MY", 60},  {"NG", 234}, {"NI", 505}, {"NL", 31},  {"NO", 47},  {"NZ", 64},
    {"PA", 507}, {"PE", 51},  {"PH", 63},  {"PK", 92},  {"PL", 48},  {"PR", 1},   {"PT", 351},
    {"PY", 595}, {"QA", 974}, {"RE", 262}, {"RO", 40},  {"RS", 381}, {"RU", 7},   {"SA", 966},
    {"SE", 46},  {"SG", 65},  {"SI", 386}, {"SK", 421}, {"SN", 221}, {"SV", 503}, {"SY", 963},
    {"TH", 66},  {"TN", 216}, {"TR", 90},  {"TW", 886}, {"UA", 380}, {"US", 1},   {"UY", 598},
    {"UZ", 998}, {"VE", 58},  {"VN", 84},  {"YE", 967}, {"ZA", 27},
};

} // namespace

// For "pt_br.UTF-8" the rest is "br.UTF-8", the territory "br", the key "BR" and the result 55.
// "C" has no underscore and gives 0.
int CountryCodeOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos)
        return 0;
    std::string_view rest = locale.substr(underscore + 1);
    std::size_t end = rest.find_first_of(".@");
    // Without a codeset or modifier, end is npos and substr takes the whole rest.
    std::string_view territory = rest.substr(0, end);
    // The loop below reads exactly two characters, so other lengths must leave here.
    if (territory.size() != 2)
        return 0;
    char upper[2];
    for (int i = 0; i < 2; ++i) {
        char c = territory[std::size_t(i)];
        // Plain ASCII arithmetic, because toupper would depend on the process's own locale.
        upper[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    for (const Territory& t : kTerritories)
        if (t.code[0] == upper[0] && t.code[1] == upper[1])
            return t.telephone;
    return 0;
}

int SystemCountryCode() {
    // The first of these that is set and not empty names the locale, as
    // for the C library's message category.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides even when it yields 0: LC_ALL=C hides LANG=de_DE.
        if (value && value[0])
            return CountryCodeOfLocale(value);
    }
    return 0;
}

} // namespace platform
