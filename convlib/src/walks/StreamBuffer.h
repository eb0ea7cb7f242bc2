#pragma once
// A window of bytes read from a source, handed out as bytes and big-endian
// words, with room to step a little backward.
#include <cstddef>
#include <cstdint>

#include "platform/MemoryBlock.h"
#include "sevrin/CdSector.h"

namespace sevrin {

// Told before the buffer's bytes move or are overwritten, so that whoever
// still points into them (queued writes) can finish first.
class CBufferGuard {
public:
    virtual ~CBufferGuard() = default;
    // False when finishing failed; the buffer operation then fails too.
    virtual bool BeforeBufferMove() = 0;
    // Told before the buffer slides on or is filled past its valid bytes:
    // what was handed out stays where it is. Bytes from `recent` on were
    // read within the last kRecentBytes and may be finished later; older
    // ones must be finished now.
    virtual bool BeforeBufferSlide(const std::uint8_t* recent) {
        (void)recent;
        return BeforeBufferMove();
    }
    virtual bool Failed() const = 0;
};

class CStreamBuffer {
public:
    explicit CStreamBuffer(std::int32_t capacity);
    virtual ~CStreamBuffer();
    CStreamBuffer(const CStreamBuffer&) = delete;
    CStreamBuffer& operator=(const CStreamBuffer&) = delete;

    virtual void ByteAlign() {
        if (bitOffset_ != 0)
            bitOffset_ = 0;
    }

    bool Allocate(std::int32_t capacity);
    bool Free();
    // The buffer's address, or null without a buffer. Locks nest.
    std::uint8_t* Lock();
    // Null once unlocked, else the address.
    std::uint8_t* Unlock();

    // For n > 0: n more bytes are buffered; for n <= 0: position <= limit.
    bool Available(std::int32_t n) const;
    // -1 empties the buffer; k > 0 drops the first k bytes.
    bool Discard(std::int32_t k);
    bool Unread(std::int32_t n);
    // Advances over bytes known to be buffered.
    void Advance(std::int32_t n) { position_ += n; }

    // The caller makes sure with Available that the bytes are there, and
    // keeps the buffer locked.
    std::uint8_t ReadByte() { return window_[position_++]; }
    std::uint16_t ReadWord() {
        std::uint16_t v = std::uint16_t(window_[position_] << 8 | window_[position_ + 1]);
        position_ += 2;
        return v;
    }
    std::uint32_t ReadLong() {
        const std::uint8_t* p = window_ + position_;
        position_ += 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               std::uint32_t(p[3]);
    }

    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Limit() const { return limit_; }
    std::int32_t Position() const { return position_; }
    std::uint16_t BufferError() const { return bufferError_; }
    bool IsAllocated() const { return allocated_ != 0; }
    std::uint8_t LockCount() const { return lockCount_; }
    // The address of the buffer's first byte while locked, else null. It
    // moves when the buffer is topped up (see Discard).
    const std::uint8_t* Data() const { return window_; }

    void SetGuard(CBufferGuard* guard) { guard_ = guard; }
    // A guard refused to let the bytes move.
    bool GuardFailed() const { return guard_ && guard_->Failed(); }

protected:
    // How far back handed-out bytes count as recent (see CBufferGuard):
    // enough sectors for 256 KiB of one output's data fields and what the
    // others take between them, so that its writes can wait for a whole
    // aligned block (CWriteBatch::kAlignment).
    static constexpr std::int32_t kRecentBytes = 192 * kSectorSize;

    // A read copies fastest into a place of the same alignment as the
    // bytes' own offset in the source (one offset within 64 bytes): where
    // the buffer begins for bytes from source offset `offset`, 0 when the
    // offset is not known (< 0) or the block has no room to spare.
    static constexpr std::int32_t kCopyAlignment = 64;
    std::int32_t AlignedBase(std::int64_t offset);
    // The source offset of the buffer's byte `index`, -1 when not known.
    virtual std::int64_t SourceOffsetOf(std::int32_t index) const {
        (void)index;
        return -1;
    }

    bool Guard() { return !guard_ || guard_->BeforeBufferMove(); }
    bool GuardSlide() {
        if (!guard_)
            return true;
        const std::int64_t from = std::int64_t(base_) + position_ - kRecentBytes;
        return guard_->BeforeBufferSlide(locked_ + (from > 0 ? from : 0));
    }

    platform::MemoryBlock block_;
    std::int32_t allocated_ = 0;
    std::uint8_t lockCount_ = 0;
    std::uint16_t bufferError_ = 0;
    // The block's address while locked; the buffer is the capacity bytes
    // from window_ = locked_ + base_ on.
    std::uint8_t* locked_ = nullptr;
    std::uint8_t* window_ = nullptr;
    std::int32_t base_ = 0;
    std::size_t room_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t limit_ = 0;
    std::int32_t position_ = 0;
    std::int32_t bitOffset_ = 0;
    CBufferGuard* guard_ = nullptr;
};

} // namespace sevrin
