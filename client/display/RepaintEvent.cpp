/*
 * Hands out fixed blocks through one 64-bit mask: operator new claims the lowest clear bit, and
 * operator delete derives the bit from the block's address, which also tells it from heap memory.
 */
#include "client/display/RepaintEvent.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace {

constexpr int kBlocks = 64;

struct alignas(alignof(std::max_align_t)) CBlock {
    unsigned char bytes[sizeof(CRepaintEvent)];
};

CBlock g_blocks[kBlocks];
std::atomic<std::uint64_t> g_used{0}; // bit i: block i is out

} // namespace

void* CRepaintEvent::operator new(std::size_t size)
{
    if (size <= sizeof(CBlock)) {
        std::uint64_t used = g_used.load(std::memory_order_relaxed);
        // A full mask must end the loop, because counting the trailing zeros of 0 is undefined.
        // With blocks 0 to 2 out, free is 3. A failed exchange reloads used, so the next round
        // picks again.
        while (used != ~std::uint64_t{0}) {
            const int free = __builtin_ctzll(~used);
            if (g_used.compare_exchange_weak(used, used | (std::uint64_t{1} << free), std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return g_blocks[free].bytes;
        }
    }
    return ::operator new(size);
}

void CRepaintEvent::operator delete(void* block) noexcept
{
    if (!block)
        return;
    const auto* first = reinterpret_cast<const unsigned char*>(g_blocks);
    const auto* p = static_cast<const unsigned char*>(block);
    if (p >= first && p < first + sizeof g_blocks) {
        const auto index = static_cast<std::uint64_t>(p - first) / sizeof(CBlock);
        // Release pairs with the acquire in operator new, so the old event's last accesses come
        // before the block's reuse.
        g_used.fetch_and(~(std::uint64_t{1} << index), std::memory_order_release);
        return;
    }
    ::operator delete(block);
}

int CRepaintEvent::BlocksInUse()
{
    return __builtin_popcountll(g_used.load(std::memory_order_relaxed));
}
