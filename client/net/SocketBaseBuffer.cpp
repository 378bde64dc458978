/*
 * Collects framed messages from many threads and hands them to one socket thread. Each append
 * posts the wake-up set by SetWakeTarget; the thread answers with DrainTo, which empties the whole
 * queue, so further wake-ups may find nothing to do. Without a target, messages wait in the queue.
 */
#include "client/net/SocketBaseBuffer.h"

#include "client/net/MessageHeader.h"
#include "client/net/MsgSocket.h"
#include "platform/msg/MessageQueue.h"

CSocketBaseBuffer::CSocketBaseBuffer() : m_queue(CByteFifo::kSendBufferLimit) {}

CSocketBaseBuffer::~CSocketBaseBuffer() = default;

bool CSocketBaseBuffer::Append(LONG type, const void* body, LONG length)
{
    return AppendParts(type, body, length, nullptr, 0);
}

bool CSocketBaseBuffer::AppendParts(LONG type, const void* p1, LONG n1, const void* p2, LONG n2)
{
    CAutoLock lock(m_cs);
    const bool queued = AppendMessage(m_queue, type, p1, n1, p2, n2);
    if (!queued)
        ++m_dropped;
    // Woken also after a drop: what is queued still has to go.
    Wake();
    return queued;
}

void CSocketBaseBuffer::Wake()
{
    if (m_threadId && m_message)
        PostThreadMessageA(m_threadId, m_message, m_wParam, m_lParam);
}

void CSocketBaseBuffer::DrainTo(CMsgSocket& socket)
{
    CAutoLock lock(m_cs);
    // The queue holds only whole messages written by AppendMessage, so every
    // header is complete and in range.
    while (m_queue.GetCount() >= kMsgHeaderSize) {
        const MsgHeader h = ReadMsgHeader(m_queue.GetData());
        // The body pointer leads into the queue, so Consume has to wait until SendMsg has copied
        // the body. The message is consumed even if SendMsg gave the connection up.
        socket.SendMsg(h.type, m_queue.GetData() + kMsgHeaderSize, h.length);
        m_queue.Consume(kMsgHeaderSize + h.length);
    }
}

void CSocketBaseBuffer::Clear()
{
    CAutoLock lock(m_cs);
    m_queue.Clear();
}

void CSocketBaseBuffer::SetWakeTarget(DWORD threadId, UINT message, DWORD wParam, DWORD lParam)
{
    // All four values change under one lock, so Wake cannot post one target's message with
    // another's parameters.
    CAutoLock lock(m_cs);
    m_threadId = threadId;
    m_message = message;
    m_wParam = wParam;
    m_lParam = lParam;
}

bool CSocketBaseBuffer::ReleaseWakeTarget(DWORD threadId)
{
    CAutoLock lock(m_cs);
    // 0 marks a detached buffer, so it must not count as a match.
    if (threadId == 0 || m_threadId != threadId)
        return false;
    m_threadId = 0;
    m_message = 0;
    m_wParam = 0;
    m_lParam = 0;
    m_queue.Clear();
    return true;
}

LONG CSocketBaseBuffer::GetQueuedBytes()
{
    CAutoLock lock(m_cs);
    return m_queue.GetCount();
}

DWORD CSocketBaseBuffer::GetDroppedCount()
{
    CAutoLock lock(m_cs);
    return m_dropped;
}
