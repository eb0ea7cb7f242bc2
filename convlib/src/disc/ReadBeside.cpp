#include "ReadBeside.h"

#include <array>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace sevrin::disc {

namespace {

// Blocks in turn: one being read, one worked on, and room for either to
// run a block ahead.
constexpr std::uint32_t kBlocks = 4;

// The blocks and two counters: blocks filled (an end block, bytes null,
// last) and blocks worked on. Each side waits on the other's counter.
struct Ring {
    std::array<ReadBlock, kBlocks> blocks{};
    std::atomic<std::uint32_t> filled{0};
    std::atomic<std::uint32_t> worked{0};
};

void Work(Ring& ring, const std::function<void(const ReadBlock&)>& work) {
    for (std::uint32_t next = 0;; ++next) {
        std::uint32_t filled;
        while ((filled = ring.filled.load(std::memory_order_acquire)) == next)
            ring.filled.wait(filled, std::memory_order_acquire);
        const ReadBlock& block = ring.blocks[next % kBlocks];
        if (!block.bytes)
            return;
        work(block);
        ring.worked.store(next + 1, std::memory_order_release);
        ring.worked.notify_one();
    }
}

} // namespace

void ReadBeside(std::size_t blockSize, const std::function<bool(ReadBlock&)>& read,
                const std::function<void(const ReadBlock&)>& work) {
    std::vector<std::uint8_t> bytes(blockSize * kBlocks);
    Ring ring;
    std::thread worker;
    try {
        worker = std::thread(Work, std::ref(ring), std::cref(work));
    } catch (const std::system_error&) {
        for (ReadBlock block{bytes.data(), blockSize, 0}; read(block);
             block = {bytes.data(), blockSize, 0})
            work(block);
        return;
    }
    for (std::uint32_t next = 0;; ++next) {
        std::uint32_t worked;
        while (next - (worked = ring.worked.load(std::memory_order_acquire)) >= kBlocks)
            ring.worked.wait(worked, std::memory_order_acquire);
        ReadBlock& block = ring.blocks[next % kBlocks];
        block = {bytes.data() + (next % kBlocks) * blockSize, blockSize, 0};
        const bool more = read(block);
        if (!more)
            block.bytes = nullptr;
        ring.filled.store(next + 1, std::memory_order_release);
        ring.filled.notify_one();
        if (!more)
            break;
    }
    worker.join();
}

} // namespace sevrin::disc
