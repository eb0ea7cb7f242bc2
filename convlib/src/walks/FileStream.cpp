#include "FileStream.h"

#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {

// Unlocks on every path what an operation locked for itself.
class ScopedLock {
public:
    explicit ScopedLock(CStreamBuffer& buffer) : buffer_(buffer), ok_(buffer.Lock() != nullptr) {}
    ~ScopedLock() {
        if (ok_)
            buffer_.Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    bool Ok() const { return ok_; }

private:
    CStreamBuffer& buffer_;
    bool ok_;
};

} // namespace

CFileStream::CFileStream(std::int32_t capacity, CSectorSource* source, std::int64_t startOffset)
    : CStreamBuffer(0) {
    Open(capacity, source, startOffset);
}

bool CFileStream::Open(std::int32_t capacity, CSectorSource* source, std::int64_t startOffset) {
    bufferError_ = 0;
    readerError_ = 0;
    if (lockCount_ == 0) {
        if (!Allocate(capacity)) {
            readerError_ = MPEGERR_MEMORY;
            return false;
        }
        base_ = AlignedBase(source ? source->FileOffsetOf(startOffset) : -1);
    }
    source_ = source;
    rule_ = source ? source->Rule() : KeptRule::kTrack;
    valid_ = 1;
    fileSize_ = source ? source->Size() : -1;
    if (fileSize_ < 0)
        valid_ = 0;
    end_ = fileSize_;
    nextFileOffset_ = startOffset;
    endOfSource_ = startOffset >= fileSize_ ? 1 : 0;
    return Fill(0);
}

bool CFileStream::Fill(std::int32_t offset) {
    ScopedLock lock(*this);
    if (!lock.Ok() || offset < 0 || offset > capacity_)
        return false;
    if (end_ <= nextFileOffset_)
        return false;
    // Filling past the valid bytes leaves what was handed out in place.
    if (!(offset >= limit_ ? GuardSlide() : Guard()))
        return false;
    std::int64_t remaining = end_ - nextFileOffset_;
    std::int64_t space = capacity_ - offset;
    std::int64_t count = remaining;
    const bool restFits = space >= remaining;
    if (!restFits)
        count = space;
    if (!source_)
        return false;
    // Straight into the buffer: the source adds no copy.
    std::int64_t got = source_->ReadAt(nextFileOffset_, window_ + offset, std::size_t(count));
    // Only a read that succeeded may end the source: after a failed one the
    // walk must go on trying, and fail, rather than take the bytes it has
    // for the whole of the source.
    if (got < 0)
        return false;
    if (restFits)
        endOfSource_ = 1;
    if (got < count) {
        endOfSource_ = 1;
        count = got;
    }
    nextFileOffset_ += count;
    limit_ = offset + std::int32_t(count);
    valid_ = 1;
    return true;
}

bool CFileStream::TopUp() {
    if (endOfSource_)
        return false;
    if (position_ < kKeepBehind)
        return true;
    if (!Discard(position_ - kKeepBehind))
        return false;
    return Fill(limit_);
}

bool CFileStream::Skip(std::int32_t n) {
    ByteAlign();
    std::int64_t target = std::int64_t(position_) + n;
    if (target < 0)
        return false;
    if (target <= limit_) {
        position_ = std::int32_t(target);
        if (target <= (std::int64_t(limit_) * 3) / 4)
            return true;
        if (endOfSource_)
            return position_ < limit_;
        return TopUp();
    }
    if (!Guard())
        return false;
    nextFileOffset_ = nextFileOffset_ - limit_ + target;
    endOfSource_ = end_ <= nextFileOffset_ ? 1 : 0;
    bitOffset_ = position_ = limit_ = 0;
    return Fill(0);
}

bool CFileStream::CopyToFile(std::int32_t n, CByteSink& output) {
    ByteAlign();
    if (!window_ && n > 0)
        return false;
    for (;;) {
        std::int32_t available = limit_ - position_;
        if (available > n) {
            if (n <= 0)
                return true;
            if (!output.Put(window_ + position_, std::size_t(n)))
                return false;
            position_ += n;
            if (std::int64_t(limit_) - position_ >= 2 * std::int64_t(n))
                return true;
            if (endOfSource_)
                return true;
            return TopUp();
        }
        if (available > 0 && !output.Put(window_ + position_, std::size_t(available)))
            return false;
        n -= available;
        position_ = limit_;
        if (n <= 0)
            return true;
        // The source ended short of what was asked: the copy is incomplete.
        if (endOfSource_)
            return false;
        // A top-up that brings nothing would make this loop spin.
        if (!TopUp() || limit_ <= position_)
            return false;
    }
}

} // namespace sevrin
