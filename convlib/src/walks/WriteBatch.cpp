#include "WriteBatch.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sevrin {

namespace {
// Blocks allocated before the data that fills them spare the file system
// the bookkeeping of delayed allocation at every page. The size stays that
// of the data written (room is kept past the end), the unused room is given
// back at the end, and a file system that cannot reserve is written as is.
constexpr std::int64_t kReserveChunk = std::int64_t(8) << 20;
} // namespace

void CWriteBatch::Reserve(Output& out, std::int64_t end) {
    if (!out.reserving || end <= out.reserved)
        return;
    std::int64_t length = std::max(end - out.reserved, kReserveChunk);
    out.mayHoldRoom = true;
    if (::fallocate(out.file->Descriptor(), FALLOC_FL_KEEP_SIZE, off_t(out.reserved),
                    off_t(length)) != 0) {
        out.reserving = false;
        return;
    }
    out.reserved += length;
}

bool CWriteBatch::HoldsRoom() const {
    for (int o = 0; o < outputCount_; ++o)
        if (outputs_[std::size_t(o)].mayHoldRoom)
            return true;
    return false;
}

std::int64_t CWriteBatch::WrittenOf(const Output& out, std::size_t total) {
    // The output is written from its start, in order: its offset tells how
    // far the failed write got.
    off_t at = ::lseek(out.file->Descriptor(), 0, SEEK_CUR);
    std::int64_t got = at < 0 ? 0 : std::int64_t(at) - out.written;
    return std::clamp<std::int64_t>(got, 0, std::int64_t(total));
}

bool CWriteBatch::WriteFrom(platform::File& file, const iovec* pieces, int count,
                            std::size_t skip) {
    std::array<iovec, kMaxPieces> rest;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        iovec piece = pieces[i];
        std::size_t drop = std::min(skip, piece.iov_len);
        skip -= drop;
        piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + drop;
        piece.iov_len -= drop;
        if (piece.iov_len > 0)
            rest[std::size_t(n++)] = piece;
    }
    return file.WriteAll(rest.data(), n);
}

void CWriteBatch::ReleaseReserve() {
    for (int o = 0; o < outputCount_; ++o) {
        Output& out = outputs_[std::size_t(o)];
        if (!out.mayHoldRoom)
            continue;
        // Cutting at the file's own size drops only the room past its end.
        struct stat st;
        if (::fstat(out.file->Descriptor(), &st) == 0 && S_ISREG(st.st_mode))
            (void)::ftruncate(out.file->Descriptor(), st.st_size);
        out.reserved = 0;
        out.mayHoldRoom = false;
    }
}

CByteSink* CWriteBatch::AddOutput(platform::File& file) {
    if (outputCount_ == kMaxOutputs)
        return nullptr;
    Output& out = outputs_[std::size_t(outputCount_)];
    out.file = &file;
    out.written = 0;
    out.sink.batch = this;
    out.sink.index = outputCount_++;
    return &out.sink;
}

bool CWriteBatch::Queue(int output, const std::uint8_t* data, std::size_t count) {
    if (failed_)
        return false;
    if (count == 0)
        return true;
    if (pieceCount_ == kMaxPieces && !Flush())
        return false;
    pieces_[std::size_t(pieceCount_++)] = Piece{output, data, count};
    return true;
}

bool CWriteBatch::WriteOutput(int output, int& failedPiece, std::size_t& failedPart) {
    std::array<iovec, kMaxPieces> vec;
    int n = 0;
    std::size_t total = 0;
    for (int i = 0; i < pieceCount_; ++i) {
        const Piece& p = pieces_[std::size_t(i)];
        if (p.output != output)
            continue;
        vec[std::size_t(n++)] = iovec{const_cast<std::uint8_t*>(p.data), p.size};
        total += p.size;
    }
    Output& out = outputs_[std::size_t(output)];
    if (n == 0)
        return true;
    Reserve(out, out.written + std::int64_t(total));
    // A failure that the retry below mends is not the call's reason.
    const platform::FileFailure before = platform::LastFileFailure();
    if (out.file->WriteAll(vec.data(), n)) {
        out.written += std::int64_t(total);
        return true;
    }
    std::int64_t got = WrittenOf(out, total);
    // Room held ahead by either output may be what this write lacked (a
    // full disk): give it all back and write the rest as if none had been
    // reserved.
    if (HoldsRoom()) {
        ReleaseReserve();
        for (Output& o : outputs_)
            o.reserving = false;
        if (WriteFrom(*out.file, vec.data(), n, std::size_t(got))) {
            out.written += std::int64_t(total);
            platform::RestoreFileFailure(before);
            return true;
        }
        got = WrittenOf(out, total);
    }
    out.written += got;
    for (int i = 0; i < pieceCount_; ++i) {
        const Piece& p = pieces_[std::size_t(i)];
        if (p.output != output)
            continue;
        if (got < std::int64_t(p.size)) {
            failedPiece = i;
            failedPart = std::size_t(got);
            return false;
        }
        got -= std::int64_t(p.size);
    }
    // Everything arrived although the write reported a failure: count it
    // as a failure at the end of the batch.
    failedPiece = pieceCount_;
    failedPart = 0;
    return false;
}

bool CWriteBatch::FlushAligned(const std::uint8_t* recent) {
    if (failed_ || pieceCount_ == 0)
        return Flush();
    std::array<std::int64_t, kMaxOutputs> queued{};
    for (int i = 0; i < pieceCount_; ++i)
        queued[std::size_t(pieces_[std::size_t(i)].output)] +=
            std::int64_t(pieces_[std::size_t(i)].size);
    int o = 0;
    for (int i = 1; i < outputCount_; ++i)
        if (queued[std::size_t(i)] > queued[std::size_t(o)])
            o = i;
    const std::int64_t written = outputs_[std::size_t(o)].written;
    const std::int64_t end = written + queued[std::size_t(o)];
    // What lies past the last boundary stays queued: from piece `count`,
    // `part` bytes in. The rest of the batch after it stays queued too, so
    // that what is written is always the batch's beginning, in order.
    std::int64_t keep = end - std::max(written, end / kAlignment * kAlignment);
    int count = 0;
    std::size_t part = 0;
    if (keep == 0)
        return Flush();
    for (int i = pieceCount_ - 1; i >= 0; --i) {
        const Piece& p = pieces_[std::size_t(i)];
        if (p.output != o)
            continue;
        if (keep <= std::int64_t(p.size)) {
            count = i;
            part = p.size - std::size_t(keep);
            break;
        }
        keep -= std::int64_t(p.size);
    }
    // Bytes read before the recent ones are written now, however they end:
    // a failed write is found within the recent sectors and a buffer's
    // worth more.
    if (pieces_[std::size_t(count)].data + part < recent)
        return Flush();
    return FlushPrefix(count, part);
}

bool CWriteBatch::FlushPrefix(int count, std::size_t part) {
    std::array<Piece, kMaxPieces> rest;
    int kept = 0;
    if (part < pieces_[std::size_t(count)].size) {
        const Piece& p = pieces_[std::size_t(count)];
        rest[std::size_t(kept++)] = Piece{p.output, p.data + part, p.size - part};
    }
    for (int i = count + 1; i < pieceCount_; ++i)
        rest[std::size_t(kept++)] = pieces_[std::size_t(i)];
    pieces_[std::size_t(count)].size = part;
    pieceCount_ = part > 0 ? count + 1 : count;
    if (!Flush())
        return false;
    std::copy(rest.begin(), rest.begin() + kept, pieces_.begin());
    pieceCount_ = kept;
    return true;
}

bool CWriteBatch::Flush() {
    if (failed_)
        return false;
    if (pieceCount_ == 0)
        return true;
    std::array<std::int64_t, kMaxOutputs> base{};
    int firstFailure = pieceCount_ + 1;
    std::size_t failedPart = 0;
    platform::FileFailure reason;
    for (int o = 0; o < outputCount_; ++o) {
        base[std::size_t(o)] = outputs_[std::size_t(o)].written;
        int piece = 0;
        std::size_t part = 0;
        if (!WriteOutput(o, piece, part) && piece < firstFailure) {
            firstFailure = piece;
            failedPart = part;
            reason = platform::LastFileFailure();
        }
    }
    if (firstFailure > pieceCount_) {
        pieceCount_ = 0;
        return true;
    }
    failed_ = true;
    // The call failed where the walk would have, whichever output was
    // written last.
    platform::RestoreFileFailure(reason);
    // An output written ahead of the failing piece is cut back to what it
    // held when that piece was written.
    for (int o = 0; o < outputCount_; ++o) {
        Output& out = outputs_[std::size_t(o)];
        std::int64_t expected = base[std::size_t(o)];
        for (int i = 0; i < firstFailure; ++i)
            if (pieces_[std::size_t(i)].output == o)
                expected += std::int64_t(pieces_[std::size_t(i)].size);
        if (firstFailure < pieceCount_ && pieces_[std::size_t(firstFailure)].output == o)
            expected += std::int64_t(failedPart);
        if (out.written > expected && ::ftruncate(out.file->Descriptor(), expected) == 0)
            out.written = expected;
    }
    pieceCount_ = 0;
    return false;
}

} // namespace sevrin
