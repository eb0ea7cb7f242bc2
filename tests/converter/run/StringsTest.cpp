/*
 * Checks the bilingual text table through its lookup calls: a French id yields its French or its
 * English text, an error code yields its meaning in either language, and numbered placeholders are
 * filled with arguments. Some tests compare known ids with their exact wording; others sweep a
 * range of ids, so a text added inside the range is covered without a change here. The sweeps take
 * an empty result as an id without a text. Two helpers serve them, one testing for UTF-8 and one
 * collecting the placeholders of a text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "resources/Strings.h"

using namespace ravelin;

namespace {

// A well-formed UTF-8 text.
bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        // The lead byte's top bits tell how many bytes follow it: 0xC3 >> 5 is 6, so "é", stored
        // as 0xC3 0xA9, is a lead and one follower. A stray 0xA9 fits no case and gives -1.
        int follow = c < 0x80         ? 0
                     : (c >> 5) == 6  ? 1
                     : (c >> 4) == 14 ? 2
                     : (c >> 3) == 30 ? 3
                                      : -1;
        // The last follower must lie inside the text: for a lone 0xC3, i + 1 is 1, which is not
        // below the size of 1, so it is refused before the loop below reads past the end.
        if (follow < 0 || i + std::size_t(follow) >= s.size() + (follow == 0 ? 1 : 0))
            return false;
        for (int k = 1; k <= follow; ++k)
            if (((unsigned char)s[i + std::size_t(k)] >> 6) != 2)
                return false;
        i += std::size_t(follow) + 1;
    }
    return true;
}

} // namespace

TEST(Strings, LookupByFrenchId) {
    struct Case {
        int frenchId;
        const char* french;
        const char* english;
    } cases[] = {
        {101, "&A propos...", "&About..."},
        {2114, "Fichiers DAT\n*.dat\nTout fichier\n*.*\n", "DAT Files\n*.dat\nAll Files\n*.*\n"},
        {2115, "Ajouter des flux VidéoCD DAT à convertir", "Add VideoCD DAT files to convert"},
        {2119, "Annuler", "Cancel"},
        {2121, "VidéoCD DAT vers MPEG-1 (%1%)", "VideoCD DAT to MPEG-1 (%1%)"},
        {2123, "Fichiers convertis : %1\nTemps : %2 s.", "Converted files : %1\nDelay : %2 s."},
        {2125, "Ravelin (%1%)", "Ravelin (%1%)"},
        {2135, "Conversion annulée.", "Process canceled."},
        {2137, "Conversion échouée.", "Process failed."},
        {2140, "Choix du répertoire de destination", "Destination path choice"},
        {2142, "Conversion terminée.", "Conversion passed."},
        {2146, "Voulez-vous écraser ce fichier?", "Do you want to overwrite this file?"},
        {2148,
         "Espace disque insuffisant.\n\nVoulez_vous sélectionner un autre répertoire de "
         "destination?",
         "Disc full.\n\nSelect another destination path?"},
        {2150, "Choisissez d'abord un format de sortie.", "Choose an output format first."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.french, LoadString(c.frenchId, kLanguageFrench)) << c.frenchId;
        EXPECT_EQ(c.english, LoadString(c.frenchId, kLanguageEnglish)) << c.frenchId;
    }
    // The English id can lie on either side of the French one: 2114 leads down to 2113, 2146 up to
    // 2147. 2125 leads to itself, as one text serves both languages.
    EXPECT_EQ(2113, StringIdFor(2114, kLanguageEnglish));
    EXPECT_EQ(2125, StringIdFor(2125, kLanguageEnglish));
    EXPECT_EQ(2147, StringIdFor(2146, kLanguageEnglish));
    EXPECT_EQ("DAT Files\n*.dat\nAll Files\n*.*\n", ResourceString(2113));
    EXPECT_EQ("", ResourceString(2117));
}

TEST(Strings, EveryTextHasBothFormsInUtf8) {
    for (int id = 100; id < 2300; ++id) {
        std::string_view text = ResourceString(id);
        // Ids without a text are skipped, as the range has gaps.
        if (text.empty())
            continue;
        EXPECT_TRUE(IsUtf8(text)) << id;
    }
    for (int id : {kIdsCliUsage, kIdsCliNotDat, kIdsCliNoRoom, kIdsCliKept, kIdsCliFailed,
                   kIdsCliProgress, kIdsCliDiscFull, kIdsCliBadFolder, kIdsCliKeptNoTerminal,
                   kIdsCliYesNo, kIdsErrOpen, kIdsErrCreate, kIdsErrNotRiff, kIdsErrMemory,
                   kIdsErrRead, kIdsErrStream, kIdsErrUnknown}) {
        EXPECT_FALSE(LoadString(id, kLanguageFrench).empty()) << id;
        EXPECT_FALSE(LoadString(id, kLanguageEnglish).empty()) << id;
        // Two equal texts would mean that a translation is missing.
        EXPECT_NE(LoadString(id, kLanguageFrench), LoadString(id, kLanguageEnglish)) << id;
    }
}

TEST(Strings, NumberedPlaceholders) {
    EXPECT_EQ("VideoCD DAT to MPEG-1 (42%)",
              FormatString1(LoadString(kIdsRunTitle, kLanguageEnglish), "42"));
    EXPECT_EQ("Converted files : 3\nDelay : 17 s.",
              FormatString2(LoadString(kIdsSummary, kLanguageEnglish), "3", "17"));
    // A placeholder is replaced only if it has an argument: with two arguments %3 stays as it is,
    // and so do the double percent sign and the one at the end.
    EXPECT_EQ("b a %3 %% 100%", FormatString("%2 %1 %3 %% 100%", {"a", "b"}));
    EXPECT_EQ("%1", FormatString("%1", {}));
    // An argument is not scanned again.
    EXPECT_EQ("%2 x", FormatString("%1 %2", {"%2", "x"}));
}

TEST(Strings, ErrorMeanings) {
    EXPECT_EQ("not a RIFF file", ErrorCodeMeaning(264, kLanguageEnglish));
    EXPECT_EQ("pas un fichier RIFF", ErrorCodeMeaning(264, kLanguageFrench));
    EXPECT_EQ("cannot open the file", ErrorCodeMeaning(258, kLanguageEnglish));
    EXPECT_EQ("unknown error", ErrorCodeMeaning(1, kLanguageEnglish));
}

namespace {

// The placeholders a text uses, "%1" to "%9".
std::string Placeholders(std::string_view text) {
    std::string found;
    // The bound keeps text[i + 1] inside the text, also when it is empty. In "(%1%)" the first
    // percent sign counts; the second, followed by a bracket, does not.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found += text[i + 1];
    // The languages may order their arguments differently, so the digits are sorted. Repeats are
    // kept: using %1 twice differs from using it once.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// Every text of the table, French and English alike, belongs to exactly one
// pair that the lookup rule finds, and both forms take the same arguments.
TEST(Strings, EveryFrenchTextHasItsEnglishNeighbour) {
    std::set<int> ids;
    for (int id = 0; id < 10000; ++id)
        if (!ResourceString(id).empty())
            ids.insert(id);
    // With no ids the loops below would pass without checking anything.
    ASSERT_FALSE(ids.empty());
    // Taken in ascending order, each text not yet paired pairs with the
    // text at the id that the lookup rule gives it.
    std::set<int> paired;
    for (int id : ids) {
        if (paired.count(id))
            continue;
        int english = StringIdFor(id, kLanguageEnglish);
        if (english == id) {
            // One text for both languages.
            EXPECT_EQ(kIdsMinimizedTitle, id);
            paired.insert(id);
            continue;
        }
        // The id stays unpaired for now: a later id whose lookup leads to it can still claim it.
        // If none does, the last loop reports it.
        if (!ids.count(english) || paired.count(english))
            continue;
        EXPECT_EQ(Placeholders(ResourceString(id)), Placeholders(ResourceString(english)))
            << id << " and " << english;
        paired.insert(id);
        paired.insert(english);
    }
    for (int id : ids)
        EXPECT_TRUE(paired.count(id)) << id << " is neither a French text nor its English form";
}
