#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bringup/DspFile.h"
#include "bringup/MicrocodeFile.h"

using namespace halvard;
using namespace halvard::bringup;

namespace {

using Records = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Records Parse(const std::string& text, std::size_t* count = nullptr) {
    Records seen;
    const std::size_t n =
        ForEachTextRecord(text.data(), text.size(),
                          [&](std::uint32_t o, std::uint32_t v) { seen.emplace_back(o, v); });
    if (count)
        *count = n;
    return seen;
}

std::vector<std::uint32_t> Numbers(const std::string& text) {
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    DspFileReader reader(f);
    std::vector<std::uint32_t> out;
    std::uint32_t v = 0;
    while (reader.Next(v))
        out.push_back(v);
    std::fclose(f);
    return out;
}

} // namespace

TEST(MicrocodeFile, RawNamesAreTheTwoSpellingsOfBin) {
    EXPECT_TRUE(IsRawMicrocodeName("Microcode\\mpgens_1.bin"));
    EXPECT_TRUE(IsRawMicrocodeName("X.BIN"));
    EXPECT_TRUE(IsRawMicrocodeName("a.bin.dat")); // contains, not ends with
    EXPECT_FALSE(IsRawMicrocodeName("X.Bin"));
    EXPECT_FALSE(IsRawMicrocodeName("Microcode\\mpgens_1.dat"));
}

TEST(MicrocodeFile, RawFileOf20BytesHoldsTwoLittleEndianPairs) {
    const char data[20] = {0x00, char(0x80), 0x0F, 0x00, 0x01, 0x00,       0x00,
                           0x00, 0x04,       0x10, 0x00, 0x00, char(0xCD), char(0xAB),
                           0x00, char(0x80), 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(2u, RawPairCount(sizeof data));
    EXPECT_EQ((std::vector<int>{0xF8000, 1, 0x1004, static_cast<int>(0x8000ABCDu)}),
              DecodeRawPairs(data, sizeof data));
    EXPECT_TRUE(DecodeRawPairs(data, 7).empty());
}

TEST(MicrocodeFile, TextRecordsStopAfterTheZeroRecord) {
    std::size_t count = 0;
    EXPECT_EQ((Records{{0xF8000, 1}, {0x1000, 0xABCD}, {0, 0}}),
              Parse("000F8000 00000001\r\n00001000 0000ABCD\r\n00000000 00000000\r\n"
                    "00002000 00000002\r\n",
                    &count));
    EXPECT_EQ(3u, count);
}

TEST(MicrocodeFile, TextRecordsWithoutZeroRecordAreAllWritten) {
    std::size_t count = 0;
    EXPECT_EQ((Records{{0x10, 1}, {0x20, 2}}),
              Parse("00000010 00000001\r\n00000020 00000002\r\n", &count));
    EXPECT_EQ(2u, count);
    // A last record without its line end still parses.
    EXPECT_EQ((Records{{0x10, 1}, {0x20, 2}}), Parse("00000010 00000001\r\n00000020 00000002"));
    EXPECT_EQ(2u, TextRecordCount(38));
    EXPECT_EQ(3u, TextRecordCount(39));
    EXPECT_EQ(0u, TextRecordCount(0));
}

TEST(MicrocodeFile, EachRecordIsParsedNineteenBytesAfterThePrevious) {
    // A short first line: the second parse starts inside the second line
    // and reads its last digits and the third line's offset; the third then
    // finds a lone number and ends the load.
    EXPECT_EQ((Records{{0x10, 1}, {0x2, 0x30}}),
              Parse("10 1\r\n00000020 00000002\r\n00000030 00000003\r\n"));
    // A record that does not parse ends the load; the ones before stay.
    EXPECT_EQ((Records{{0x10, 1}}), Parse("00000010 00000001\r\nzzzzzzzz 00000002\r\n"));
    EXPECT_EQ((Records{}), Parse("00000010,00000001\r\n"));
    EXPECT_EQ((Records{}), Parse(""));
    // A NUL inside the data ends a parse the way it ends a C string.
    EXPECT_EQ((Records{}), Parse(std::string("0000\0 1\r\n", 9)));
}

TEST(MicrocodeFile, ParseNeverReadsPastTheData) {
    // A full buffer of digits has no terminator; the parse stops at its end.
    std::vector<char> full(kMicrocodeBufferSize, '1');
    std::uint32_t o = 0, v = 0;
    EXPECT_FALSE(ParseTextRecord(full.data(), full.size(), 0, o, v));
    full[kMicrocodeBufferSize - 3] = ' ';
    EXPECT_TRUE(ParseTextRecord(full.data(), full.size(), kMicrocodeBufferSize - 5, o, v));
    EXPECT_EQ(0x11u, o);
    EXPECT_EQ(0x11u, v);
}

TEST(MicrocodeFile, ReadsAtMostTheBufferSize) {
    std::string big(kMicrocodeBufferSize + 100, 'x');
    std::FILE* f = fmemopen(big.data(), big.size(), "r");
    std::size_t length = 0;
    const std::vector<char> data = ReadMicrocodeData(f, length);
    std::fclose(f);
    EXPECT_EQ(kMicrocodeBufferSize, length);
    EXPECT_EQ(kMicrocodeBufferSize, data.size());

    std::string small = "12";
    f = fmemopen(small.data(), small.size(), "r");
    const std::vector<char> zeroFilled = ReadMicrocodeData(f, length);
    std::fclose(f);
    EXPECT_EQ(2u, length);
    EXPECT_EQ('\0', zeroFilled[2]);
}

TEST(DspFile, NumbersAreReadAsPercentXReadsThem) {
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0x12, 0x34, 0xAB, 0xFFFFFFFF, 0x1F, 0}),
              Numbers("0\n12 34\r\n\tab -1 0x1F 0x"));
    // A token that is no number ends reading for good.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), Numbers("1 2G 3"));
    EXPECT_EQ((std::vector<std::uint32_t>{1}), Numbers("1 ; 3"));
    EXPECT_EQ((std::vector<std::uint32_t>{}), Numbers(""));
}

TEST(DspFile, TriplesMustBeComplete) {
    const std::string text = "0 1 2 3 4 5";
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    DspFileReader reader(f);
    std::uint32_t n = 9, b0, b1, b2;
    ASSERT_TRUE(reader.Next(n));
    EXPECT_EQ(0u, n);
    ASSERT_TRUE(reader.NextTriple(b0, b1, b2));
    EXPECT_EQ(0x020103u, DspFileReader::Word(b0, b1, b2));
    EXPECT_FALSE(reader.NextTriple(b0, b1, b2));
    std::fclose(f);
    EXPECT_EQ(7u, DspFileReader::FirstIndex(0));
    EXPECT_EQ(8ull * 0xFFFFFFFFu + 7, DspFileReader::FirstIndex(0xFFFFFFFF));
}
