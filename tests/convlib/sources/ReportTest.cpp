// Play times and the report of sectors passed over.
#include <gtest/gtest.h>

#include "sevrin/SourceReport.h"

using namespace sevrin::sources;
using sevrin::disc::PassedSector;

TEST(Durations, AreMinutesSecondsAndHundredthsAtSeventyFiveSectorsASecond) {
    // Hundredths are cut, not rounded: 74 sectors are 74/75 s, or 0.9866, and read 0.98; 373 are 4
    // s and 73/75 and read 4.97. A negative count reads as zero.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00.00"},    {1, "0:00.01"},       {74, "0:00.98"},
        {75, "0:01.00"},   {373, "0:04.97"},     {4499, "0:59.98"},
        {4500, "1:00.00"}, {333000, "74:00.00"}, {-5, "0:00.00"},
    };
    for (const auto& [sectors, text] : cases)
        EXPECT_EQ(text, FormatDuration(sectors)) << sectors;
}

TEST(PassedOver, ConsecutiveSectorsMakeOneRange) {
    // The sectors come unsorted and 461 comes twice, yet the ranges must come out in order and
    // count the repeat once: 460 to 462 is 3.
    const std::vector<PassedSector> passed = {
        {2, 500, 50}, {2, 460, 10}, {2, 461, 11}, {2, 462, 12}, {2, 461, 11}, {3, 900, 0},
    };
    const std::vector<PassedRange> expected = {
        {2, 10, 12, 460, 462}, {2, 50, 50, 500, 500}, {3, 0, 0, 900, 900}};
    const std::vector<PassedRange> ranges = PassedRanges(passed);
    EXPECT_EQ(expected, ranges);
    EXPECT_EQ(3, ranges[0].Count());
}
