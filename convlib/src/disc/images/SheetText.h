#pragma once
// Text of image sheets read within bounds (shown through
// sevrin::EscapeForDisplay).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sevrin::disc::images {

// A sheet or table is a few kilobytes; anything past this is not one.
inline constexpr std::int64_t kMaxSheetBytes = 4 * 1024 * 1024;

// The lines of a sheet: a UTF-8 byte order mark dropped, CR LF and CR as
// line ends, trailing blanks cut.
std::vector<std::string_view> SheetLines(std::string_view text);

// Words of a line: blank-separated, a double-quoted word kept whole
// (without its quotes). False when a quote is left open.
bool SplitWords(std::string_view line, std::vector<std::string>& words);

// Case-insensitive equality of ASCII words.
bool SameWord(std::string_view a, std::string_view b);

// A minutes:seconds:frames position in sectors (frames < 75, seconds < 60);
// false when text is not one.
bool ParseMsf(std::string_view text, std::int64_t& sectors);

// A decimal number without sign; false when text is not one or is too large.
bool ParseCount(std::string_view text, std::int64_t& value);

} // namespace sevrin::disc::images
