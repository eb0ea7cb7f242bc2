#pragma once
// Writes of data fields gathered into one writev per output, straight from
// the reader's buffer. The reader flushes the batch before its bytes move;
// the walks flush it before they create an output and when they end.
//
// After a failed write the outputs hold exactly what writing each piece at
// once would have left: every piece before the one that failed, part of that
// one, nothing after (an output written ahead of the failure is cut back).
#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/uio.h>

#include "FileStream.h"
#include "platform/Files.h"

namespace sevrin {

class CWriteBatch : public CBufferGuard {
public:
    // The video stream and every audio stream of a demultiplexing call.
    static constexpr int kMaxOutputs = 33;
    // More data fields than the reader keeps queued (its recent bytes and a
    // top-up's worth); a full batch is flushed. Below IOV_MAX.
    static constexpr int kMaxPieces = 512;
    // Writes that end on such a boundary of their output let the next one
    // start on it: the page cache then takes whole large folios, one
    // allocation for 256 KiB (measured: a fifth less kernel time per byte
    // written than at 32 KiB).
    static constexpr std::int64_t kAlignment = 256 * 1024;

    CWriteBatch() = default;
    CWriteBatch(const CWriteBatch&) = delete;
    CWriteBatch& operator=(const CWriteBatch&) = delete;

    // The sink for an output opened by the caller, who keeps it open until
    // the batch has been flushed for the last time. Null when all slots are
    // taken.
    CByteSink* AddOutput(platform::File& file);

    bool Flush();
    // Gives back the room reserved past the end of each output; called once
    // the last flush is done, whatever its result.
    void ReleaseReserve();
    bool Failed() const override { return failed_; }
    bool BeforeBufferMove() override { return Flush(); }
    bool BeforeBufferSlide(const std::uint8_t* recent) override { return FlushAligned(recent); }

private:
    class Sink : public CByteSink {
    public:
        bool Put(const std::uint8_t* data, std::size_t count) override {
            return batch->Queue(index, data, count);
        }
        CWriteBatch* batch = nullptr;
        int index = 0;
    };
    struct Output {
        platform::File* file = nullptr;
        std::int64_t written = 0;
        // Room allocated ahead of the writes, up to this offset; reserving
        // stops for good at its first refusal.
        std::int64_t reserved = 0;
        bool reserving = true;
        // A refused reservation may still have allocated part of its room.
        bool mayHoldRoom = false;
        Sink sink;
    };
    struct Piece {
        int output;
        const std::uint8_t* data;
        std::size_t size;
    };

    bool Queue(int output, const std::uint8_t* data, std::size_t count);
    // Writes the batch up to a multiple of kAlignment in the output with
    // the most bytes queued, and keeps the rest queued when it is all
    // recent (see CBufferGuard); otherwise writes everything.
    bool FlushAligned(const std::uint8_t* recent);
    // Writes the pieces before `count` and the first `part` bytes of piece
    // `count`; the rest stays queued when that succeeds.
    bool FlushPrefix(int count, std::size_t part);
    // Allocates room for the output up to `end`, a chunk at a time.
    void Reserve(Output& out, std::int64_t end);
    bool HoldsRoom() const;
    // How much of `total` bytes a failed write put into the output.
    static std::int64_t WrittenOf(const Output& out, std::size_t total);
    // Writes the pieces less their first `skip` bytes.
    static bool WriteFrom(platform::File& file, const iovec* pieces, int count, std::size_t skip);
    // Writes one output's pieces; on failure gives the index (in the
    // batch) of the piece that failed and how much of it was written.
    bool WriteOutput(int output, int& failedPiece, std::size_t& failedPart);

    std::array<Output, kMaxOutputs> outputs_{};
    int outputCount_ = 0;
    std::array<Piece, kMaxPieces> pieces_{};
    int pieceCount_ = 0;
    bool failed_ = false;
};

} // namespace sevrin
