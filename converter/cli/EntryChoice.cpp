#include "cli/EntryChoice.h"

#include <algorithm>

namespace ravelin::cli {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

} // namespace

std::optional<std::vector<std::size_t>>
ChosenEntries(const std::vector<sevrin::sources::ConversionEntry>& entries,
              const std::vector<std::string>& choices, std::string* missing) {
    std::vector<bool> chosen(entries.size(), choices.empty());
    for (const std::string& choice : choices) {
        bool found = false;
        if (choice.find_first_not_of("0123456789") == std::string::npos) {
            const std::size_t wanted = choice.size() > 9 ? 0 : std::stoul(choice);
            std::size_t sequence = 0;
            for (std::size_t i = 0; i < entries.size() && !found; ++i)
                if (entries[i].IsTrack() && ++sequence == wanted)
                    chosen[i] = found = true;
        } else {
            for (std::size_t i = 0; i < entries.size() && !found; ++i)
                if (SameName(entries[i].name, choice))
                    chosen[i] = found = true;
        }
        if (!found) {
            *missing = choice;
            return std::nullopt;
        }
    }
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (chosen[i])
            indices.push_back(i);
    return indices;
}

} // namespace ravelin::cli
