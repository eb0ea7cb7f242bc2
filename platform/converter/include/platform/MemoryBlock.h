#pragma once
// A zero-filled block of memory whose address stays fixed while it is
// locked; locks nest.
#include <cstddef>
#include <memory>

#include "platform/Export.h"

namespace platform {

class PLATFORM_API MemoryBlock {
public:
    MemoryBlock() = default;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    // Replaces any block by a new zero-filled one; false when memory is short.
    bool Allocate(std::size_t size);
    void Free();
    bool IsAllocated() const { return data_ != nullptr; }
    std::size_t Size() const { return size_; }

    // The block's address (null without a block); each Lock wants an Unlock.
    void* Lock();
    // True while still locked afterwards.
    bool Unlock();
    unsigned LockCount() const { return locks_; }

private:
    struct Release {
        void operator()(void* p) const;
    };
    std::unique_ptr<void, Release> data_;
    std::size_t size_ = 0;
    unsigned locks_ = 0;
};

} // namespace platform
