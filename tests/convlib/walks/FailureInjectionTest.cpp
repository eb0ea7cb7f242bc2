// Memory and read failures: a reader that cannot have its buffer, and
// sources that fail on chosen reads.
#include <gtest/gtest.h>

#include "DatWriter.h"
#include "FileStream.h"
#include "SyncSearch.h"
#include "TestSources.h"
#include "TestSupport.h"
#include "Walks.h"
#include "sevrin/Sevrin.h"

using namespace sevtest;
using datfix::Bytes;

namespace {

datfix::DatWriter KeptSectors(int count) {
    datfix::DatWriter dat;
    for (int i = 0; i < count; ++i)
        dat.Form2(datfix::kAudioSubheader,
                  datfix::MakePack(0x000001C0, Bytes{0x0F}, Filled(2305, std::uint8_t(i))));
    return dat;
}
} // namespace

// A buffer of a size that cannot be allocated stands for memory that has
// run out.
TEST(Failures, ReaderThatCannotAllocateIs513AndCreatesNothing) {
    sevrin::CallContext call;
    constexpr std::int32_t kCannotAllocate = -1;
    TempDir dir;
    MemorySource dat(KeptSectors(3).Contents(), true);
    EXPECT_EQ(0, sevrin::ConvertSystemStream(dat, dir / "out.mpg", call, kCannotAllocate));
    EXPECT_EQ(MPEGERR_MEMORY, call.error);
    EXPECT_EQ(0, sevrin::ConvertElementaryStreams(dat, dir / "out", call, 0, kCannotAllocate));
    EXPECT_EQ(MPEGERR_MEMORY, call.error);
    EXPECT_EQ(std::vector<std::string>{}, dir.Files());
    EXPECT_EQ(0, dat.Reads());

    sevrin::CStreamBuffer buffer(kCannotAllocate);
    EXPECT_EQ(MPEGERR_MEMORY, buffer.BufferError());
    EXPECT_EQ(0, buffer.Capacity());
    sevrin::CFileStream reader(kCannotAllocate, &dat, 0);
    EXPECT_EQ(MPEGERR_MEMORY, reader.ReaderError());
}

TEST(Failures, SourceThatFailsToReadMidwayInTheSearchIs514) {
    sevrin::CallContext call;
    TempDir dir;
    // 50 kept sectors, then empty ones past the first fill (about 700 KB).
    datfix::DatWriter dat = KeptSectors(50);
    dat.EmptySectors(250);
    for (bool track : {false, true}) {
        SCOPED_TRACE(track ? "track" : "DAT");
        if (track)
            dat.WithoutRiffHeader();
        MemorySource source(dat.Contents(), !track);
        source.FailReadsFrom(400000);
        EXPECT_EQ(0, sevrin::ConvertSystemStream(source, dir / "out.mpg", call));
        EXPECT_EQ(MPEGERR_READ, call.error);
        EXPECT_EQ(50 * datfix::kDataFieldSize, std::filesystem::file_size(dir / "out.mpg"));
        EXPECT_EQ(0, sevrin::ConvertElementaryStreams(source, dir / "out", call, 0));
        EXPECT_EQ(MPEGERR_READ, call.error);
        EXPECT_EQ(50 * 2305u, std::filesystem::file_size(dir / "out.abs"));
    }
}

// While data fields are being copied, the failing top-up is the copy's:
// that is a failed copy, 769. What was written is a run of whole fields.
TEST(Failures, SourceThatFailsToReadWhileCopyingIs769) {
    sevrin::CallContext call;
    TempDir dir;
    const Bytes source = KeptSectors(300).Contents();
    MemorySource failing(source, true);
    failing.FailReadsFrom(400000);
    EXPECT_EQ(0, sevrin::ConvertSystemStream(failing, dir / "out.mpg", call));
    EXPECT_EQ(MPEGERR_STREAM, call.error);
    const Bytes out = datfix::ReadFileBytes(dir / "out.mpg");
    ASSERT_EQ(0u, out.size() % datfix::kDataFieldSize);
    // Only what the reader could read.
    const std::size_t fields = out.size() / datfix::kDataFieldSize;
    EXPECT_GT(fields, 100u);
    EXPECT_LE(datfix::kRiffHeaderSize + fields * datfix::kSectorSize, 400000u);
    for (std::size_t i = 0; i < fields; ++i) {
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
    constexpr std::int32_t kSmallBuffer = 4096;
    constexpr std::size_t kBefore = 3000; // below three quarters of the buffer
    Bytes bytes(kBefore, 0x55);
    datfix::SectorParts parts;
    parts.data = Filled(datfix::kDataFieldSize, 4);
    Bytes sector = datfix::MakeSector(parts, 0);
    bytes.insert(bytes.end(), sector.begin(), sector.end());
    bytes.resize(bytes.size() + 5000, 0x55);
    MemorySource source(bytes, false);
    sevrin::CFileStream reader(kSmallBuffer, &source, 0);
    ASSERT_NE(nullptr, reader.Lock());
    reader.Skip(std::int32_t(kBefore));
    ASSERT_FALSE(reader.Available(datfix::kSectorSize));
    sevrin::CallContext call;
    source.FailReadsFrom(0, 1);
    EXPECT_TRUE(sevrin::FindNextSector(reader, call));
    EXPECT_EQ(std::int64_t(kBefore + 12), reader.GetFilePosition());
    EXPECT_EQ(MPEGERR_READ, call.error);
    reader.Unlock();
}

// The fill that would read the rest of the source fails: the source has
// not ended there, so the walk fails where it runs out of bytes instead of
// ending as if the file were whole.
TEST(Failures, FailedReadOfTheRestOfTheSourceIsNoEnd) {
    sevrin::CallContext call;
    TempDir dir;
    // About 420 KB: the first top-up asks for the whole rest.
    const Bytes bytes = KeptSectors(180).Contents();
    for (bool demux : {false, true}) {
        SCOPED_TRACE(demux ? "demux" : "system");
        MemorySource source(bytes, true);
        source.FailReadsFrom(400000);
        int ok = demux ? sevrin::ConvertElementaryStreams(source, dir / "out", call, 0)
                       : sevrin::ConvertSystemStream(source, dir / "out.mpg", call);
        EXPECT_EQ(0, ok);
        EXPECT_EQ(MPEGERR_STREAM, call.error);
        EXPECT_GT(source.FirstFailedRead(), 0);
        const std::size_t written =
            std::filesystem::file_size(dir / (demux ? "out.abs" : "out.mpg"));
        EXPECT_LT(written, 180u * (demux ? 2305 : datfix::kDataFieldSize));
    }
}

// A DAT file whose first read fails reads as zeros: not "RIFF". A track
// has nothing to check, so its failed first read is a read failure.
TEST(Failures, FirstReadFailingIs264ForADatAnd514ForATrack) {
    sevrin::CallContext call;
    TempDir dir;
    for (bool track : {false, true}) {
        SCOPED_TRACE(track ? "track" : "DAT");
        datfix::DatWriter dat = KeptSectors(3);
        if (track)
            dat.WithoutRiffHeader();
        MemorySource source(dat.Contents(), !track);
        source.FailReadsFrom(0);
        EXPECT_EQ(0, sevrin::ConvertSystemStream(source, dir / "out.mpg", call));
        EXPECT_EQ(track ? MPEGERR_READ : MPEGERR_NOT_RIFF, call.error);
        EXPECT_EQ(0, sevrin::ConvertElementaryStreams(source, dir / "out", call, 0));
        EXPECT_EQ(track ? MPEGERR_READ : MPEGERR_NOT_RIFF, call.error);
        EXPECT_EQ(std::vector<std::string>{}, dir.Files());
    }
}
