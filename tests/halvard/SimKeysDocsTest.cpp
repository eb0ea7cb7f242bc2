// The keys of the simulated module as the manual page, the completion and
// the README name them: the same as the parser's table.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "boardsim/SimConfig.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text from the first `from` to the next `to` after it; empty when
// either is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find(to, start + from.size());
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::multiset<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::multiset<std::string> names;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        names.insert((*it)[1]);
    return names;
}

std::multiset<std::string> TableKeys() {
    std::multiset<std::string> names;
    for (const boardsim::SimKey& key : boardsim::SimKeys())
        names.insert(key.name);
    return names;
}

} // namespace

TEST(SimKeys, ManualPageCompletionAndReadmeNameTheTablesKeys) {
    const std::multiset<std::string> keys = TableKeys();
    ASSERT_FALSE(keys.empty());

    const std::string man = Between(Slurp(SOURCE_DIR "/packaging/man/halvard.1"), ".BR \\-\\-sim",
                                    ".B \\-\\-windows95");
    ASSERT_FALSE(man.empty());
    EXPECT_EQ(keys, Matches(man, R"re(\n\.BR (\w+) ")re"));

    const std::string completion = Slurp(SOURCE_DIR "/packaging/completion/halvard");
    std::smatch list;
    ASSERT_TRUE(std::regex_search(completion, list, std::regex(R"re(local simkeys="([^"]*)")re")));
    EXPECT_EQ(keys, Matches(list[1].str(), R"((\w+))"));

    const std::string readme = Between(Slurp(SOURCE_DIR "/README.md"), "- `--sim` keys", "\n- ");
    ASSERT_FALSE(readme.empty());
    EXPECT_EQ(keys, Matches(readme, R"(\n  `(\w+)`)"));
}
