#include <gtest/gtest.h>

#include <cstring>

#include "regloader/HexScan.h"

using halvard::ScanHex32;
using halvard::StrToUl16;

TEST(HexScan, ReadsLikeThePercentXConversion) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
        std::size_t consumed;
    };
    const Case cases[] = {
        {"7F", true, 0x7F, 2},
        {"0x6E", true, 0x6E, 4},
        {"0XaB", true, 0xAB, 4},
        {"  \t1f,", true, 0x1F, 5},
        {"-1", true, 0xFFFFFFFF, 2},
        {"+10", true, 0x10, 3},
        {"123456789", true, 0x23456789, 9}, // kept in 32 bits
        {"0x", true, 0, 1},                 // the 0 is the number
        {"0xg", true, 0, 1},
        {"x5", false, 0, 0},
        {"-", false, 0, 0},
        {"", false, 0, 0},
        {";", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t value = 0xDEAD;
        std::size_t consumed = 0;
        EXPECT_EQ(c.ok, ScanHex32(c.text, std::strlen(c.text), value, &consumed)) << c.text;
        EXPECT_EQ(c.ok ? c.value : 0xDEADu, value) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.consumed, consumed) << c.text;
        }
    }
}

TEST(HexScan, StopsAtItsLimitAndAtNul) {
    const char text[] = {'1', '2', '3', '4'}; // no terminator
    std::uint32_t value = 0;
    ASSERT_TRUE(ScanHex32(text, 2, value));
    EXPECT_EQ(0x12u, value);
    const char withNul[] = {'A', '\0', 'B'};
    ASSERT_TRUE(ScanHex32(withNul, 3, value));
    EXPECT_EQ(0xAu, value);
}

TEST(HexScan, ReadsLikeStrtoulBase16) {
    struct Case {
        const char* text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"1F", 0x1F},
        {" 0x1f\n", 0x1F},
        {"5", 5},
        {"", 0},
        {"zz", 0},
        {"-1", 0xFFFFFFFF},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"100000000", 0xFFFFFFFF},
        {"-100000000", 0xFFFFFFFF},
        {"0x", 0},
        {"12G4", 0x12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, StrToUl16(c.text)) << c.text;
}
