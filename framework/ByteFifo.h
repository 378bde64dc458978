#pragma once
// A byte queue with a size limit, for the outgoing and incoming bytes of a
// socket. Callers read the unread bytes in place (GetData/GetCount) and then
// Consume what they used.
//
// An append that would take the unread bytes past the limit is refused
// whole and reported, so the queue only ever holds whole messages and its
// owner can give up on a peer that does not keep up (the socket layer closes
// the connection) instead of silently losing bytes of a message.
//
// No lock: used by one thread at a time or under its owner's lock.

#include "platform/base/Types.h"

#include <vector>

class CByteFifo {
public:
    // The limits the owners give their queues.
    static constexpr LONG kSendBufferLimit = 0x600000;   // a connection's send buffer
    static constexpr LONG kMessageSocketLimit = 0xA00000; // a message socket's queues
    // Consumed bytes are removed from the front once more than this many
    // gathered there; also the allocation's grow step.
    static constexpr LONG kCompactThreshold = 100000;

    explicit CByteFifo(LONG limit);

    // Queues n bytes behind the stored ones. Refused (false, nothing queued)
    // when n is negative or the stored bytes and n together exceed the limit.
    [[nodiscard]] bool Append(const void* source, LONG n);
    // True when n more bytes fit under the limit.
    bool CanAppend(LONG n) const;
    // Drops n unread bytes from the front (clamped to what is stored).
    void Consume(LONG n);
    // Drops everything.
    void Clear();

    const BYTE* GetData() const { return m_array.data() + m_readOffset; }
    LONG GetCount() const { return m_count; }
    LONG GetLimit() const { return m_limit; }

private:
    std::vector<BYTE> m_array;
    LONG m_readOffset = 0;
    LONG m_count = 0;
    LONG m_limit;
};
