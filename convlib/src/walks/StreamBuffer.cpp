#include "StreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sevrin/Sevrin.h"

namespace sevrin {

namespace {
// The block holds this many buffers' worth, so that a top-up can slide the
// buffer along the block instead of moving the bytes it keeps to the front
// (a quarter of the buffer at every top-up of a walk); the bytes move only
// when the buffer reaches the end of the block. Pages of the block are
// touched only as the buffer slides over them.
constexpr std::size_t kSlideBuffers = 7;
constexpr std::size_t kMaxSlide = std::size_t(8) << 20;
} // namespace

CStreamBuffer::CStreamBuffer(std::int32_t capacity) {
    Allocate(capacity);
}

CStreamBuffer::~CStreamBuffer() {
    if (lockCount_ > 0)
        Unlock();
    block_.Free();
}

bool CStreamBuffer::Allocate(std::int32_t capacity) {
    Free();
    capacity_ = capacity;
    limit_ = position_ = bitOffset_ = base_ = 0;
    locked_ = window_ = nullptr;
    if (capacity == 0)
        return true;
    // Without room to slide the buffer still works, moving its bytes.
    std::size_t room =
        std::size_t(capacity) + std::min(std::size_t(capacity) * kSlideBuffers, kMaxSlide);
    if (capacity < 0 ||
        (!block_.Allocate(room) && !block_.Allocate(room = std::size_t(capacity)))) {
        capacity_ = 0;
        bufferError_ = MPEGERR_MEMORY;
        return false;
    }
    room_ = room;
    allocated_ = 1;
    return true;
}

bool CStreamBuffer::Free() {
    while (lockCount_ > 0)
        Unlock();
    capacity_ = limit_ = position_ = bitOffset_ = base_ = 0;
    room_ = 0;
    block_.Free();
    allocated_ = 0;
    return true;
}

std::uint8_t* CStreamBuffer::Lock() {
    if (!block_.IsAllocated() || lockCount_ == std::numeric_limits<std::uint8_t>::max())
        return nullptr;
    if (lockCount_++ == 0) {
        locked_ = static_cast<std::uint8_t*>(block_.Lock());
        window_ = locked_ + base_;
    }
    return locked_;
}

std::uint8_t* CStreamBuffer::Unlock() {
    if (!block_.IsAllocated() || lockCount_ == 0)
        return nullptr;
    if (--lockCount_ == 0) {
        block_.Unlock();
        locked_ = window_ = nullptr;
    }
    return locked_;
}

bool CStreamBuffer::Available(std::int32_t n) const {
    if (n > 0)
        return std::int64_t(position_) + n <= limit_;
    return position_ <= limit_;
}

bool CStreamBuffer::Discard(std::int32_t k) {
    if (k == -1) {
        if (!Guard())
            return false;
        position_ = limit_ = bitOffset_ = 0;
        return true;
    }
    if (k < 0)
        return false;
    if (!Lock())
        return false;
    bool ok = true;
    if (k > 0) {
        if (k > limit_)
            k = limit_;
        const bool slides = std::size_t(base_) + std::size_t(k) + std::size_t(capacity_) <= room_;
        ok = slides ? GuardSlide() : Guard();
        if (ok) {
            if (slides) {
                base_ += k;
                window_ += k;
            } else {
                const std::int32_t front = AlignedBase(SourceOffsetOf(k));
                std::memmove(locked_ + front, window_ + k, std::size_t(limit_ - k));
                base_ = front;
                window_ = locked_ + front;
            }
            limit_ -= k;
            if (k > position_) {
                position_ = 0;
                bitOffset_ = 0;
            } else {
                position_ -= k;
            }
        }
    }
    Unlock();
    return ok;
}

std::int32_t CStreamBuffer::AlignedBase(std::int64_t offset) {
    if (offset < 0 || room_ < std::size_t(capacity_) + kCopyAlignment)
        return 0;
    const auto address = reinterpret_cast<std::uintptr_t>(block_.Lock());
    block_.Unlock();
    return std::int32_t((std::uintptr_t(offset) - address) % kCopyAlignment);
}

bool CStreamBuffer::Unread(std::int32_t n) {
    if (n < 0 || n > position_)
        return false;
    position_ -= n;
    return true;
}

} // namespace sevrin
