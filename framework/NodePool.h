#pragma once
// Fixed-size node allocation for the program's bounded queues (task lists,
// frame queues): nodes come from chunks of 20 and go back onto a free list,
// so a queue that has reached its working size posts and pops without
// touching the heap. Chunks stay until the pool is destroyed.
//
// Not thread-safe: a pool belongs to one list and is used only under that
// list's lock. TNodePoolAllocator lets standard node containers (std::list,
// std::multimap) draw their nodes from a pool.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class CNodePool {
public:
    static constexpr std::size_t kNodesPerChunk = 20;

    CNodePool() = default;
    CNodePool(const CNodePool&) = delete;
    CNodePool& operator=(const CNodePool&) = delete;
    ~CNodePool();

    // A node of nodeSize bytes, aligned for any type. Every call on one pool
    // must ask for the same size (a pool serves one kind of node). Throws
    // std::bad_alloc when a new chunk cannot be had.
    void* Allocate(std::size_t nodeSize);
    // Returns a node of this pool to the free list.
    void Free(void* node);

    // Chunks allocated so far (for tests and diagnostics).
    std::size_t ChunkCount() const { return m_chunks.size(); }

private:
    struct FreeNode {
        FreeNode* pNext;
    };

    static std::size_t RoundedSize(std::size_t nodeSize);

    FreeNode* m_pFree = nullptr;
    std::byte* m_pCursor = nullptr;  // next node to carve from the current chunk
    std::byte* m_pEnd = nullptr;     // end of the current chunk
    std::size_t m_nodeSize = 0;      // rounded size, fixed by the first Allocate
    std::vector<std::byte*> m_chunks;
};

// Standard-library allocator over a CNodePool. Single-node requests (what node
// containers make) come from the pool; anything else goes to the heap.
template <class T>
class TNodePoolAllocator {
public:
    using value_type = T;

    explicit TNodePoolAllocator(CNodePool& pool) noexcept : m_pPool(&pool) {}
    template <class U>
    TNodePoolAllocator(const TNodePoolAllocator<U>& o) noexcept : m_pPool(o.m_pPool)
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t), "pool nodes are max_align_t aligned");
        if (n == 1)
            return static_cast<T*>(m_pPool->Allocate(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1)
            m_pPool->Free(p);
        else
            ::operator delete(p, std::align_val_t{alignof(T)});
    }

    template <class U>
    bool operator==(const TNodePoolAllocator<U>& o) const noexcept
    {
        return m_pPool == o.m_pPool;
    }

private:
    template <class U>
    friend class TNodePoolAllocator;
    CNodePool* m_pPool;
};
