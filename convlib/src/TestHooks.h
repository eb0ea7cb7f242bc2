#pragma once
// Failure injection for the library's own tests: allocation and source
// reads that fail on request, so that the memory and read error paths can be
// reached without starving the machine or breaking a disk. Not exported from
// libsevrin.so; nothing in the library sets them.
#include <cstdint>

namespace sevrin::testhooks {

// While set, allocating a reader or its buffer fails.
void SetAllocationFailure(bool fail);
bool AllocationFails();

// Reads of the source that reach file offset `offset` or beyond fail (as
// with EIO), the first `times` of them, or all when times is negative; a
// negative offset turns the failure off.
void SetReadFailureOffset(std::int64_t offset, int times = -1);
bool ReadFails(std::int64_t offset, std::int64_t count);

} // namespace sevrin::testhooks
