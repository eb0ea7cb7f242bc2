// Text from outside made safe to print: what is printable stays, every
// byte that could act on a terminal or a list is spelt out, and the
// spelling is never ambiguous.
#include <gtest/gtest.h>

#include "sevrin/Escape.h"

using sevrin::EscapeForDisplay;

TEST(Escape, ControlCharactersAndBadBytesAreSpeltOut) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"AVSEQ01.DAT", "AVSEQ01.DAT"},
        {"movie cd1 (FR) ~!", "movie cd1 (FR) ~!"},
        {"", ""},
        {"A\x1b[2JB", "A\\x1b[2JB"},
        {"A\nFAKE\rB.abs", "A\\x0aFAKE\\x0dB.abs"},
        {"\a\b\t\x7f", "\\x07\\x08\\x09\\x7f"},
        {std::string("A\0B", 3), "A\\x00B"},
        // A backslash is doubled, so "\x1b" from the disc is not an escape.
        {"A\\x1b", "A\\\\x1b"},
        // Well-formed UTF-8 stays.
        {"Vid\xc3\xa9o \xc2\xb7 \xe2\x82\xac \xf0\x9f\x8e\xac",
         "Vid\xc3\xa9o \xc2\xb7 \xe2\x82\xac \xf0\x9f\x8e\xac"},
        // Not UTF-8: a lone continuation byte, a Latin-1 byte, a truncated
        // sequence, an overlong slash, a surrogate, past U+10FFFF.
        {"\x80", "\\x80"},
        {"caf\xe9!", "caf\\xe9!"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        // C1 controls (CSI), line separators, direction overrides, BOM.
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"},
        {"A\xe2\x80\xa8"
         "B",
         "A\\u2028B"},
        {"\xe2\x80\xae"
         "cba",
         "\\u202ecba"},
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
        {"\xd8\x9c"
         "A\xe2\x80\x8f",
         "\\u061cA\\u200f"},
        {"\xef\xbb\xbf"
         "A",
         "\\ufeffA"},
    };
    for (const Case& c : cases) {
        const std::string shown = EscapeForDisplay(c.text);
        EXPECT_EQ(c.shown, shown) << c.shown;
        // Nothing but printable ASCII and bytes of well-formed characters.
        for (char ch : shown)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << c.shown;
    }
}

TEST(Escape, EveryByteValueAloneAndAfterALeadByte) {
    for (int b = 0; b < 256; ++b) {
        for (const std::string& text : {std::string(1, char(b)), std::string("\xe2") + char(b),
                                        std::string("\xc2") + char(b)}) {
            const std::string shown = EscapeForDisplay(text);
            for (char ch : shown)
                ASSERT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << b;
            ASSERT_EQ(std::string::npos, shown.find("\xc2\x9b")) << b;
        }
    }
}
