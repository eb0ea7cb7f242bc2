#pragma once
// Text that comes from outside (a name or label on a disc, a line of an
// image's sheet, a file's bytes) made safe to print on a terminal, in a
// message or a list: what is printable stays as it is, the rest is spelt
// out, so that no byte from outside moves the cursor, rings, clears the
// screen, breaks a line or reorders what follows it.
//
//   std::cerr << sevrin::EscapeForDisplay(disc->TrackFileName(2)) << "\n";
#include <string>
#include <string_view>

namespace sevrin {

// Printable ASCII and well-formed UTF-8 stay; a backslash becomes "\\";
// control characters (C0 and DEL) become "\x1b", "\x0a" ...; bytes that are
// not well-formed UTF-8 (a lone continuation, an overlong or truncated
// sequence, a surrogate) become "\xNN" each; C1 controls and the characters
// that break lines or change the direction of text become "\u0085",
// "\u202e" ...
std::string EscapeForDisplay(std::string_view text);

// A whole message on its way out, whose pieces from a disc or a sheet went
// through EscapeForDisplay already: what is still raw is spelt out as
// above, but a backslash stays one, so that "\x1b" is not shown "\\x1b".
std::string EscapeMessage(std::string_view message);

} // namespace sevrin
