#include "sevrin/Escape.h"

#include <cstdint>
#include <cstdio>

namespace sevrin {

namespace {

void AppendByte(std::string& out, unsigned byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte & 0xFF);
    out += text;
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
    char text[12];
    std::snprintf(text, sizeof text, "\\u%04x", unsigned(code));
    out += text;
}

// Characters that are well-formed but act on the text around them.
bool Acts(std::uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) ||     // C1 controls
           code == 0x2028 || code == 0x2029 ||   // line and paragraph separators
           code == 0x061C ||                     // Arabic letter mark
           (code >= 0x200E && code <= 0x200F) || // direction marks
           (code >= 0x202A && code <= 0x202E) || // embeddings and overrides
           (code >= 0x2066 && code <= 0x2069) || // isolates
           code == 0xFEFF;                       // byte order mark
}

// The length of the well-formed UTF-8 sequence at text[at] and its code
// point; 0 when it is not one.
std::size_t Sequence(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string Escape(std::string_view text, bool backslashes) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::uint8_t c = std::uint8_t(text[at]);
        if (c == '\\' && backslashes) {
            out += "\\\\";
            ++at;
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++at;
        } else if (c < 0x80) {
            AppendByte(out, c);
            ++at;
        } else {
            std::uint32_t code = 0;
            const std::size_t length = Sequence(text, at, code);
            if (length == 0) {
                AppendByte(out, c);
                ++at;
            } else {
                if (Acts(code))
                    AppendCodePoint(out, code);
                else
                    out.append(text.substr(at, length));
                at += length;
            }
        }
    }
    return out;
}

} // namespace

std::string EscapeForDisplay(std::string_view text) {
    return Escape(text, true);
}

std::string EscapeMessage(std::string_view message) {
    return Escape(message, false);
}

} // namespace sevrin
