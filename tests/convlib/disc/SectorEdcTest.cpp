// The sectors' EDC: the folds against the tables and a byte-wise CRC, and
// the Form 2 check of a sector, whole and with one byte changed.
#include <gtest/gtest.h>

#include <random>

#include "DatWriter.h"
#include "SectorEdc.h"
#include "SectorRepair.h"

using namespace sevrin::disc;
using datfix::Bytes;

TEST(SectorEdc, EveryWayGivesTheByteWiseCrcAtEveryLengthAndAlignment) {
    std::mt19937 random(7);
    Bytes bytes(5000 + 16);
    for (auto& b : bytes)
        b = std::uint8_t(random());
    // Lengths around each fold's edges, and a sector's.
    for (std::size_t size :
         {0,   1,   3,   4,   15,  16,  17,  31,  32,  33,  63,   64,   65,   127, 128,
          129, 191, 192, 255, 256, 511, 512, 513, 767, 768, 1000, 2332, 2336, 4999}) {
        for (std::size_t start : {0, 1, 7, 13}) {
            const std::uint8_t* at = bytes.data() + start;
            const std::uint32_t expected = datfix::ComputeEdc({at, size});
            EXPECT_EQ(expected, EdcByTables(at, size)) << size << " at " << start;
            EXPECT_EQ(expected, Edc(at, size)) << size << " at " << start;
        }
    }
}

TEST(SectorEdc, Form2SectorsMatchTheirEdcUntilAByteChanges) {
    datfix::SectorParts parts;
    parts.data.resize(datfix::kDataFieldSize);
    for (std::size_t i = 0; i < parts.data.size(); ++i)
        parts.data[i] = std::uint8_t(i * 31 + 5);
    Bytes sector = datfix::MakeSector(parts, 1234);
    EXPECT_EQ(Form2Edc::kMatches, CheckForm2Edc(sector.data()));
    // Subheader, data and the EDC itself are covered; sync and header not.
    for (std::size_t at : {16u, 23u, 24u, 1200u, 2347u, 2348u, 2351u}) {
        Bytes changed = sector;
        changed[at] ^= 0x10;
        EXPECT_EQ(Form2Edc::kWrong, CheckForm2Edc(changed.data())) << at;
    }
    Bytes header = sector;
    header[12] ^= 0x01;
    EXPECT_EQ(Form2Edc::kMatches, CheckForm2Edc(header.data()));

    parts.edc = std::array<std::uint8_t, 4>{0, 0, 0, 0};
    EXPECT_EQ(Form2Edc::kNone, CheckForm2Edc(datfix::MakeSector(parts, 1234).data()));
    // Form 1 (no 0x20 in the submode), mode 1, no sync: no Form 2 EDC to check.
    parts.edc.reset();
    parts.subheader.submode = 0x08;
    EXPECT_EQ(Form2Edc::kNotForm2, CheckForm2Edc(datfix::MakeSector(parts, 1234).data()));
    parts.subheader = datfix::kVideoSubheader;
    parts.mode = 1;
    EXPECT_EQ(Form2Edc::kNotForm2, CheckForm2Edc(datfix::MakeSector(parts, 1234).data()));
    EXPECT_EQ(Form2Edc::kNotForm2, CheckForm2Edc(Bytes(2352, 0).data()));
}

// What is no Form 2 sector yet no damage either: a Form 1 or Mode 1 sector
// whose own EDC matches, a sector of zeros behind its header; with their
// EDC wrong, they are faults that nothing mends.
TEST(SectorRepair, OtherSectorsWhoseOwnEdcMatchesAreNoFault) {
    const auto put = [](Bytes& sector, std::size_t at, std::uint32_t edc) {
        for (int i = 0; i < 4; ++i)
            sector[at + std::size_t(i)] = std::uint8_t(edc >> (8 * i));
    };
    datfix::SectorParts parts;
    parts.subheader.submode = 0x08; // Form 1 data
    parts.data.assign(datfix::kDataFieldSize, 0);
    for (std::size_t i = 0; i < 2048; ++i)
        parts.data[i] = std::uint8_t(i * 7 + 3);
    Bytes form1 = datfix::MakeSector(parts, 500);
    put(form1, 2072, datfix::ComputeEdc({form1.data() + 16, 2072 - 16}));
    Bytes mode1 = form1;
    mode1[15] = 1;
    put(mode1, 2064, datfix::ComputeEdc({mode1.data(), 2064}));
    Bytes empty = datfix::MakeSector(datfix::SectorParts{}, 500);
    std::fill(empty.begin() + 16, empty.end(), 0);
    empty[15] = 0;
    for (Bytes* sector : {&form1, &mode1, &empty}) {
        Bytes copy = *sector;
        EXPECT_EQ(HeaderFault::kNone, RepairForm2Header(copy.data()).fault);
        EXPECT_TRUE(copy == *sector);
    }
    for (Bytes* sector : {&form1, &mode1}) {
        (*sector)[100] ^= 0x01;
        const HeaderVerdict verdict = RepairForm2Header(sector->data());
        EXPECT_EQ(HeaderFault::kNotForm2, verdict.fault);
        EXPECT_FALSE(verdict.repaired);
    }
}
