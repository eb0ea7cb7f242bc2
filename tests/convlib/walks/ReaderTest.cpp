// CStreamBuffer and CFileStream over real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatWriter.h"
#include "FileStream.h"
#include "TestSupport.h"
#include "platform/Files.h"

using namespace sevtest;
using datfix::Bytes;
using sevrin::CFileStream;

namespace {

// The fill tests use sizes around this value: 262144 just fits, 262145 leaves one byte for a later
// read.
constexpr std::int32_t kCapacity = 262144;

// A DAT file's bytes on disk, read through the DAT file source.
struct Source {
    // Members are built in this order and destroyed in reverse: file is built from handle, so
    // handle must come first, and dir outlives both.
    TempDir dir;
    Bytes bytes;
    platform::File handle;
    sevrin::CDatFileSource file{handle};
    explicit Source(std::size_t size) : bytes(Filled(size, 3)) {
        FILE* f = std::fopen((dir / "src").c_str(), "wb");
        // An empty vector may have a null data pointer, so nothing is written, but the file still
        // exists with length zero.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, so the file must be closed before it is opened for
        // reading.
        std::fclose(f);
        handle = platform::File::OpenForReading(dir / "src");
    }
};

// A sink that keeps what it is given.
struct Collect : sevrin::CByteSink {
    Bytes got;
    bool Put(const std::uint8_t* data, std::size_t count) override {
        // Copies the bytes, so they can still be compared after the reader has refilled its
        // buffer. Put never refuses, so a failed copy in these tests does not come from the sink.
        got.insert(got.end(), data, data + count);
        return true;
    }
};

} // namespace

TEST(Reader, OpeningFillAndEndOfSource) {
    struct Case {
        std::size_t size;
        bool exhausted;
    };
    // A source of exactly the capacity already counts as exhausted after the opening fill. One
    // byte more and it does not.
    for (Case c : {Case{1000, true}, Case{262144, true}, Case{262145, false}}) {
        SCOPED_TRACE(c.size);
        Source src(c.size);
        CFileStream reader(kCapacity, &src.file, 0);
        EXPECT_TRUE(reader.IsValid());
        EXPECT_EQ(std::int64_t(c.size), reader.GetEnd());
        EXPECT_EQ(std::min<std::int32_t>(std::int32_t(c.size), kCapacity), reader.Limit());
        EXPECT_EQ(c.exhausted, reader.IsSourceExhausted());
    }
    Source src(262145);
    CFileStream reader(kCapacity, &src.file, 0);
    ASSERT_NE(nullptr, reader.Lock());
    // 100000 is short of three quarters of the buffer (196608), so the explicit TopUp below is
    // what moves the bytes.
    reader.Skip(100000);
    EXPECT_TRUE(reader.TopUp());
    EXPECT_TRUE(reader.IsSourceExhausted());
    EXPECT_EQ(100000, reader.GetFilePosition());
    EXPECT_EQ(20, reader.Position());
    // The top-up drops all but 20 of the bytes already passed and appends the one byte that had
    // not fitted: 162145 unread plus 20 kept makes 162165.
    EXPECT_EQ(262145 - 100000 + 20, reader.Limit());
    EXPECT_EQ(src.bytes.back(), reader.Data()[reader.Limit() - 1]);
    reader.Unlock();
}

TEST(Reader, EmptySourceLeavesAZeroFilledBuffer) {
    Source src(0);
    CFileStream reader(kCapacity, &src.file, 0);
    // Holds whether or not the reader calls itself valid, as long as it offers no bytes.
    EXPECT_FALSE(reader.IsValid() && reader.Limit() > 0);
    EXPECT_EQ(0, reader.GetEnd());
    EXPECT_EQ(0, reader.Limit());
    ASSERT_NE(nullptr, reader.Lock());
    // A read past the limit of 0 gives zeros from the buffer.
    EXPECT_EQ(0u, reader.ReadLong());
    reader.Unlock();
}

TEST(Reader, TopUpKeepsTwentyBytesBehind) {
    Source src(600000);
    CFileStream reader(kCapacity, &src.file, 0);
    ASSERT_NE(nullptr, reader.Lock());
    reader.Skip(200000); // past three quarters: tops up
    EXPECT_EQ(20, reader.Position());
    EXPECT_EQ(200000, reader.GetFilePosition());
    // Only 20 bytes are kept behind, so going back 21 is refused and leaves the position alone.
    // Going back 20 reaches the front of the buffer, source offset 199980.
    EXPECT_FALSE(reader.Unread(21));
    EXPECT_EQ(20, reader.Position());
    EXPECT_TRUE(reader.Unread(20));
    EXPECT_EQ(src.bytes[200000 - 20], reader.ReadByte());
    // Every byte stays where the invariant puts it.
    for (std::int32_t i = 0; i < reader.Limit(); i += 997)
        EXPECT_EQ(src.bytes[std::size_t(reader.NextFileOffset() - reader.Limit() + i)],
                  reader.Data()[i]);
    reader.Unlock();
}

// Over many top-ups, also where the kept bytes move back to the front of
// the buffer's block, every byte sits at the alignment its source offset
// has within 64 bytes (a read copies fastest so), and holds that byte.
TEST(Reader, BytesSitAtTheAlignmentOfTheirSourceOffsets) {
    Source src(6000000);
    CFileStream reader(kCapacity, &src.file, 0);
    ASSERT_NE(nullptr, reader.Lock());
    int steps = 0;
    while (!reader.IsSourceExhausted()) {
        SCOPED_TRACE(reader.GetFilePosition());
        const std::int64_t first = reader.NextFileOffset() - reader.Limit();
        // The subtraction is unsigned and may wrap, which does no harm because 64 divides the
        // range of the type.
        EXPECT_EQ(0u,
                  (reinterpret_cast<std::uintptr_t>(reader.Data()) - std::uintptr_t(first)) % 64);
        EXPECT_EQ(src.bytes[std::size_t(first)], reader.Data()[0]);
        // 99991 leaves 23 when divided by 64, so the source offsets fall at changing alignments.
        // It is also well below the capacity, so the walk goes on by top-ups, not by a jump past
        // the buffer.
        ASSERT_TRUE(reader.Skip(99991));
        ++steps;
    }
    // The source is exhausted at most one buffer before its end, so about 57 steps are the fewest
    // expected.
    EXPECT_GT(steps, 50);
    reader.Unlock();
}

TEST(Reader, SkipBeyondTheBufferRefillsFromTheTarget) {
    Source src(1000000);
    CFileStream reader(kCapacity, &src.file, 0);
    ASSERT_NE(nullptr, reader.Lock());
    reader.Skip(10);
    reader.Skip(500000);
    // The target lies outside the buffer, so nothing is kept behind it: the position is 0, not 20
    // as after a top-up.
    EXPECT_EQ(0, reader.Position());
    EXPECT_EQ(500010, reader.GetFilePosition());
    EXPECT_EQ(src.bytes[500010], reader.ReadByte());
    // Words are read high byte first.
    EXPECT_EQ(std::uint16_t(src.bytes[500011] << 8 | src.bytes[500012]), reader.ReadWord());
    reader.Unlock();
}

TEST(Reader, CopyToFileCopiesAcrossRefillsAndFailsShortOfTheEnd) {
    Source src(700000);
    CFileStream reader(kCapacity, &src.file, 0);
    ASSERT_NE(nullptr, reader.Lock());
    reader.Skip(5);
    Collect sink;
    // 300000 bytes are more than the buffer holds, so the copy cannot finish without a refill.
    ASSERT_TRUE(reader.CopyToFile(300000, sink));
    EXPECT_EQ(Bytes(src.bytes.begin() + 5, src.bytes.begin() + 300005), sink.got);
    EXPECT_EQ(300005, reader.GetFilePosition());
    // The rest and beyond: everything there is arrives, the copy fails.
    sink.got.clear();
    // Only 399995 bytes are left after offset 300005. They must reach the sink even though the
    // call returns false.
    EXPECT_FALSE(reader.CopyToFile(500000, sink));
    EXPECT_EQ(Bytes(src.bytes.begin() + 300005, src.bytes.end()), sink.got);
    reader.Unlock();

    Source small(1000);
    CFileStream exact(kCapacity, &small.file, 0);
    ASSERT_NE(nullptr, exact.Lock());
    Collect all;
    // Ending exactly at the end of the source is a success, and so is a copy of zero bytes from
    // there.
    EXPECT_TRUE(exact.CopyToFile(1000, all));
    EXPECT_EQ(small.bytes, all.got);
    EXPECT_TRUE(exact.CopyToFile(0, all));
    exact.Unlock();
}

// A walk's reads through a source far larger than the buffer: every top-up
// keeps the bytes where the invariant puts them, and the bytes handed to a
// sink stay as they were until the guard is told that they move.
TEST(Reader, BytesStayPutUntilTheGuardIsToldAcrossManyTopUps) {
    Source src(5000000);
    struct Piece {
        const std::uint8_t* data;
        std::size_t count;
        std::int64_t offset;
    };
    // Sink and guard in one: Put notes pointers into the reader's buffer without copying, and
    // BeforeBufferMove compares them with the source while they must still be intact.
    struct Watch : sevrin::CByteSink, sevrin::CBufferGuard {
        const Bytes* bytes = nullptr;
        CFileStream* reader = nullptr;
        std::vector<Piece> pieces;
        int moved = 0, broken = 0;
        bool Put(const std::uint8_t* data, std::size_t count) override {
            // The offset is right only if the reader's position still stands at the first byte of
            // data while Put runs.
            pieces.push_back({data, count, reader->GetFilePosition()});
            return true;
        }
        bool BeforeBufferMove() override {
            ++moved;
            for (const Piece& p : pieces)
                if (std::memcmp(p.data, bytes->data() + p.offset, p.count) != 0)
                    ++broken;
            // Once this returns the bytes may move, so the noted pointers must not be used again.
            pieces.clear();
            return true;
        }
        bool Failed() const override { return false; }
    };
    CFileStream reader(kCapacity, &src.file, 0);
    Watch watch;
    watch.bytes = &src.bytes;
    watch.reader = &reader;
    reader.SetGuard(&watch);
    ASSERT_NE(nullptr, reader.Lock());
    int checked = 0;
    // Each step takes 2324 + 28 = 2352 bytes, and the loop stops when less than a whole step is
    // left, so no copy runs short.
    while (reader.GetFilePosition() + 2352 <= std::int64_t(src.bytes.size())) {
        ASSERT_TRUE(reader.CopyToFile(2324, watch));
        reader.Skip(28);
        // Limits the byte comparison to steps that end near the front of the buffer, as they do
        // after a move. The first step ends at exactly 2352 and so is not counted.
        if (reader.Position() == CFileStream::kKeepBehind + 28 || reader.Position() < 2352) {
            ++checked;
            for (std::int32_t i = 0; i < reader.Limit(); i += 331)
                ASSERT_EQ(src.bytes[std::size_t(reader.NextFileOffset() - reader.Limit() + i)],
                          reader.Data()[i])
                    << reader.GetFilePosition();
        }
    }
    reader.Unlock();
    // watch is declared after reader and destroyed before it, so the reader must let go of the
    // pointer first.
    reader.SetGuard(nullptr);
    EXPECT_EQ(0, watch.broken);
    // With a top-up at about every 196600 bytes, 5000000 bytes give around 25 moves.
    EXPECT_GT(watch.moved, 20);
    EXPECT_GT(checked, 20);
}

TEST(StreamBuffer, LocksNestAndDiscardMovesTheRest) {
    sevrin::CStreamBuffer buffer(64);
    EXPECT_TRUE(buffer.IsAllocated());
    std::uint8_t* a = buffer.Lock();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, buffer.Lock());
    // Unlock returns the address while another lock remains and null once the last is gone. One
    // call too many leaves the count at 0.
    EXPECT_EQ(a, buffer.Unlock());
    EXPECT_EQ(1, buffer.LockCount());
    EXPECT_EQ(nullptr, buffer.Unlock());
    EXPECT_EQ(nullptr, buffer.Unlock());
    EXPECT_EQ(0, buffer.LockCount());

    // With size zero there is no block to lock, yet asking for zero bytes still succeeds.
    sevrin::CStreamBuffer none(0);
    EXPECT_FALSE(none.IsAllocated());
    EXPECT_EQ(nullptr, none.Lock());
    EXPECT_TRUE(none.Available(0));
    EXPECT_FALSE(none.Available(1));
}
