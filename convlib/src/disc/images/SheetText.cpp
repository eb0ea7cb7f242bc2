#include "images/SheetText.h"

#include <cctype>

#include "sevrin/CdSector.h"

namespace sevrin::disc::images {

namespace {

constexpr std::int64_t kMaxCount = std::int64_t(1) << 50;

} // namespace

std::vector<std::string_view> SheetLines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == text.size())
            break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

bool SplitWords(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos)
                return false;
            words.emplace_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ParseCount(std::string_view text, std::int64_t& value) {
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= kMaxCount;
}

bool ParseMsf(std::string_view text, std::int64_t& sectors) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos)
        return false;
    std::int64_t minutes = 0, seconds = 0, frames = 0;
    if (!ParseCount(text.substr(0, first), minutes) ||
        !ParseCount(text.substr(first + 1, second - first - 1), seconds) ||
        !ParseCount(text.substr(second + 1), frames))
        return false;
    if (minutes > 999 || seconds >= kSecondsPerMinute || frames >= kSectorsPerSecond)
        return false;
    sectors = SectorsOfPosition(minutes, seconds, frames);
    return true;
}

} // namespace sevrin::disc::images
