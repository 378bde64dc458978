/*
 * Hands out equal-sized nodes, first from the free list, then by moving a cursor through the
 * newest chunk, and takes another chunk when both are used up. The destructor releases whole
 * chunks.
 */
#include "framework/NodePool.h"

#include <cassert>

CNodePool::~CNodePool()
{
    for (std::byte* chunk : m_chunks)
        ::operator delete(chunk);
}

std::size_t CNodePool::RoundedSize(std::size_t nodeSize)
{
    // Room for the free-list link, and every node aligned like the chunk.
    constexpr std::size_t align = alignof(std::max_align_t);
    if (nodeSize < sizeof(FreeNode))
        nodeSize = sizeof(FreeNode);
    // With an alignment of 16, a 40-byte node takes (40 + 15) / 16 * 16 = 48 bytes.
    return (nodeSize + align - 1) / align * align;
}

void* CNodePool::Allocate(std::size_t nodeSize)
{
    const std::size_t size = RoundedSize(nodeSize);
    assert(m_nodeSize == 0 || m_nodeSize == size);
    m_nodeSize = size;

    if (FreeNode* node = m_pFree) {
        m_pFree = node->pNext;
        return node;
    }
    if (m_pCursor == m_pEnd) {
        m_chunks.reserve(m_chunks.size() + 1);  // the push below must not throw after the new
        auto* chunk = static_cast<std::byte*>(::operator new(size * kNodesPerChunk));
        m_chunks.push_back(chunk);
        m_pCursor = chunk;
        m_pEnd = chunk + size * kNodesPerChunk;
    }
    void* node = m_pCursor;
    m_pCursor += size;
    return node;
}

void CNodePool::Free(void* node)
{
    if (!node)
        return;
    auto* free = static_cast<FreeNode*>(node);
    // The link overwrites the node's first bytes, so the object in it must already be destroyed.
    free->pNext = m_pFree;
    m_pFree = free;
}
