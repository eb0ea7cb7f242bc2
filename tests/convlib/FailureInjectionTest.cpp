// Memory and read failures, reached through the library's test hooks.
#include <gtest/gtest.h>

#include "DatWriter.h"
#include "FileStream.h"
#include "LibraryState.h"
#include "SectorWalk.h"
#include "TestHooks.h"
#include "TestSupport.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;

namespace {
// The hooks outlast a single call, so a test declares this first: its destructor switches both off
// even when an ASSERT leaves the test early, and the next test starts without injected failures.
struct HooksOff {
    ~HooksOff() {
        sevrin::testhooks::SetAllocationFailure(false);
        sevrin::testhooks::SetReadFailureOffset(-1);
    }
};

// Each sector holds an audio packet with a one-byte header, 0x0F, and 2305 payload bytes, together
// the 2306 a packet can have. The payload repeats the sector's number, so neighbouring sectors
// differ and a lost or swapped one shows.
datfix::DatWriter KeptSectors(int count) {
    datfix::DatWriter dat;
    for (int i = 0; i < count; ++i)
        dat.Form2(datfix::kAudioSubheader,
                  datfix::MakePack(0x000001C0, Bytes{0x0F}, Filled(2305, std::uint8_t(i))));
    return dat;
}
} // namespace

TEST(Failures, ReaderThatCannotAllocateIs513AndCreatesNothing) {
    HooksOff restore;
    TempDir dir;
    ASSERT_TRUE(KeptSectors(3).WriteTo(dir / "in.dat"));
    // Set after the source is written, so the failure meets the conversion calls and not the
    // preparation.
    sevrin::testhooks::SetAllocationFailure(true);
    EXPECT_EQ(0, MCDDLL_MPEG1VCDSysExtractFromFile((dir / "in.dat").c_str(),
                                                   (dir / "out.mpg").c_str(), nullptr));
    EXPECT_EQ(MPEGERR_MEMORY, MCDDLL_GetMPEGErrorCode());
    EXPECT_EQ(0, MCDDLL_MPEG1VCDDemuxFromFile((dir / "in.dat").c_str(), (dir / "out").c_str(),
                                              nullptr, 0));
    EXPECT_EQ(MPEGERR_MEMORY, MCDDLL_GetMPEGErrorCode());
    // The source is still alone in the folder: neither call got as far as creating an output.
    EXPECT_EQ(std::vector<std::string>{"in.dat"}, dir.Files());

    // The same failure seen from the two classes themselves: each keeps the error for the caller
    // to ask about, and the buffer reports a capacity of 0.
    sevrin::CStreamBuffer buffer(64);
    EXPECT_EQ(MPEGERR_MEMORY, buffer.BufferError());
    EXPECT_EQ(0, buffer.Capacity());
    platform::File file = platform::File::OpenForReading(dir / "in.dat");
    sevrin::CFileStream reader(64, &file, 0);
    EXPECT_EQ(MPEGERR_MEMORY, reader.ReaderError());
}

TEST(Failures, SourceThatFailsToReadMidwayInTheSearchIs514) {
    HooksOff restore;
    TempDir dir;
    // 50 kept sectors, then empty ones past the first fill (about 700 KB).
    datfix::DatWriter dat = KeptSectors(50);
    // 300 sectors of 2352 bytes make 705600 bytes. The kept ones end near 118000, so the failure
    // at 400000 falls among the empty sectors, when nothing is being copied.
    dat.EmptySectors(250);
    ASSERT_TRUE(dat.WriteTo(dir / "in.dat"));
    const Bytes source = datfix::ReadFileBytes(dir / "in.dat");
    sevrin::testhooks::SetReadFailureOffset(400000);

    EXPECT_EQ(0, MCDDLL_MPEG1VCDSysExtractFromFile((dir / "in.dat").c_str(),
                                                   (dir / "out.mpg").c_str(), nullptr));
    EXPECT_EQ(MPEGERR_READ, MCDDLL_GetMPEGErrorCode());
    // What was extracted before the failure stays in the output: all 50 data fields.
    EXPECT_EQ(50 * datfix::kDataFieldSize, std::filesystem::file_size(dir / "out.mpg"));
    EXPECT_EQ(0, MCDDLL_MPEG1VCDDemuxFromFile((dir / "in.dat").c_str(), (dir / "out").c_str(),
                                              nullptr, 0));
    EXPECT_EQ(MPEGERR_READ, MCDDLL_GetMPEGErrorCode());
    // The demultiplexer drops the one-byte packet header, which leaves 2305 bytes a sector.
    EXPECT_EQ(50 * 2305u, std::filesystem::file_size(dir / "out.abs"));
}

// While data fields are being copied, the failing top-up is the copy's:
// that is a failed copy, 769. What was written is a run of whole fields.
TEST(Failures, SourceThatFailsToReadWhileCopyingIs769) {
    HooksOff restore;
    TempDir dir;
    // All 300 sectors are kept here, so the same offset now falls among fields still to be copied.
    ASSERT_TRUE(KeptSectors(300).WriteTo(dir / "in.dat"));
    const Bytes source = datfix::ReadFileBytes(dir / "in.dat");
    sevrin::testhooks::SetReadFailureOffset(400000);
    EXPECT_EQ(0, MCDDLL_MPEG1VCDSysExtractFromFile((dir / "in.dat").c_str(),
                                                   (dir / "out.mpg").c_str(), nullptr));
    EXPECT_EQ(MPEGERR_STREAM, MCDDLL_GetMPEGErrorCode());
    const Bytes out = datfix::ReadFileBytes(dir / "out.mpg");
    ASSERT_EQ(0u, out.size() % datfix::kDataFieldSize);
    // Only what the reader could read.
    const std::size_t fields = out.size() / datfix::kDataFieldSize;
    // The bounds hold the count between a real amount of copying and what lies before the failing
    // offset: 400000 / 2352 allows about 170 fields.
    EXPECT_GT(fields, 100u);
    EXPECT_LE(datfix::kRiffHeaderSize + fields * datfix::kSectorSize, 400000u);
    for (std::size_t i = 0; i < fields; ++i) {
        // Field i of the output comes from sector i of the source, behind the RIFF header and the
        // sector's own leading bytes.
        auto field =
            source.begin() + std::ptrdiff_t(datfix::kRiffHeaderSize + i * datfix::kSectorSize +
                                            datfix::kDataFieldOffset);
        ASSERT_TRUE(std::equal(field, field + datfix::kDataFieldSize,
                               out.begin() + std::ptrdiff_t(i * datfix::kDataFieldSize)));
    }
}

// A read that fails while the sync check tops up is error 514, yet the
// search runs after it and, when its own top-up reads, finds the sector:
// the walk would go on with the code set.
TEST(Failures, ReadFailingInTheSyncCheckLeavesTheSearchToGoOn) {
    HooksOff restore;
    TempDir dir;
    constexpr std::int32_t kSmallBuffer = 4096;
    constexpr std::size_t kBefore = 3000; // below three quarters of the buffer
    Bytes bytes(kBefore, 0x55);
    datfix::SectorSpec spec;
    spec.data = Filled(datfix::kDataFieldSize, 4);
    Bytes sector = datfix::MakeSector(spec, 0);
    bytes.insert(bytes.end(), sector.begin(), sector.end());
    // Filler behind the sector keeps it away from the end of the file. 0x55 is neither 0x00 nor
    // 0xFF, so it cannot form part of a sync.
    bytes.resize(bytes.size() + 5000, 0x55);
    FILE* f = std::fopen((dir / "src").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    platform::File file = platform::File::OpenForReading(dir / "src");
    sevrin::CFileStream reader(kSmallBuffer, &file, 0);
    ASSERT_NE(nullptr, reader.Lock());
    // After the skip at most 4096 - 3000 = 1096 bytes are left in the buffer, fewer than a sector,
    // so the sync check has to top up.
    reader.Skip(std::int32_t(kBefore));
    ASSERT_FALSE(reader.Available(datfix::kSectorSize));
    sevrin::SetError(0);
    // The failure is limited to one read: the sync check's top-up uses it up, and the search's own
    // top-up then succeeds.
    sevrin::testhooks::SetReadFailureOffset(0, 1);
    EXPECT_TRUE(sevrin::FindNextSector(reader));
    // The position is on the sector's header, past the 12 bytes of sync: 3012.
    EXPECT_EQ(std::int64_t(kBefore + 12), reader.GetFilePosition());
    EXPECT_EQ(MPEGERR_READ, sevrin::LastError());
    reader.Unlock();
    // The error code outlives the reader, so it is cleared for the tests that follow.
    sevrin::SetError(0);
}
