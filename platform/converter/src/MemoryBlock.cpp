/*
 * Owns one zero-filled heap block with a lock count that is mere bookkeeping: Free and Allocate
 * release the memory however many locks are open.
 */
#include "platform/MemoryBlock.h"

#include <cstdlib>

namespace platform {

void MemoryBlock::Release::operator()(void* p) const { std::free(p); }

bool MemoryBlock::Allocate(std::size_t size) {
    Free();
    if (size == 0)
        return true;
    data_.reset(std::calloc(1, size));
    if (!data_)
        return false;
    size_ = size;
    return true;
}

void MemoryBlock::Free() {
    data_.reset();
    size_ = 0;
    locks_ = 0;
}

void* MemoryBlock::Lock() {
    if (!data_)
        return nullptr;
    ++locks_;
    return data_.get();
}

bool MemoryBlock::Unlock() {
    if (data_ && locks_ > 0)
        --locks_;
    // After two Lock calls the first Unlock gives true, the second false.
    return locks_ > 0;
}

} // namespace platform
