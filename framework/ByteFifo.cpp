/*
 * Append adds at the vector's end and Consume advances a read offset, so unread bytes stay
 * contiguous; between calls the vector's size equals m_readOffset + m_count.
 */
#include "framework/ByteFifo.h"

#include <algorithm>
#include <cstring>

CByteFifo::CByteFifo(LONG limit) : m_limit(limit) {}

bool CByteFifo::CanAppend(LONG n) const
{
    // Summed in 64 bits, so a huge n cannot wrap around and pass the limit.
    return n >= 0 && static_cast<long long>(m_count) + n <= m_limit;
}

bool CByteFifo::Append(const void* source, LONG n)
{
    if (!CanAppend(n) || (n > 0 && !source))
        return false;
    if (n == 0)
        return true;
    const size_t oldSize = m_array.size();
    const size_t newSize = oldSize + static_cast<size_t>(n);
    if (newSize > m_array.capacity())
        m_array.reserve(std::max({newSize, 2 * m_array.capacity(), m_array.capacity() + kCompactThreshold}));
    m_array.resize(newSize);
    std::memcpy(m_array.data() + oldSize, source, static_cast<size_t>(n));
    m_count += n;
    return true;
}

void CByteFifo::Consume(LONG n)
{
    n = std::clamp(n, 0, m_count);
    m_readOffset += n;
    m_count -= n;
    // Erasing shifts the unread bytes down, so it waits until more than 100000 consumed bytes have
    // gathered.
    if (m_readOffset > kCompactThreshold) {
        m_array.erase(m_array.begin(), m_array.begin() + m_readOffset);
        m_readOffset = 0;
    }
}

void CByteFifo::Clear()
{
    m_array.clear();
    m_readOffset = 0;
    m_count = 0;
}
