/*
 * Moves framed messages between callers and a socket. QueueMsg frames into the send queue on the
 * calling thread, and RequestFlush posts an event whose handler runs OnSend on the socket's
 * thread; SendMsg does both steps there directly. Arriving bytes collect in the receive queue
 * until OnData can dispatch whole messages. Flags changed under m_cs carry the requests between
 * threads.
 */
#include "client/net/MsgSocket.h"

#include "client/net/MessageHeader.h"

CMsgSocket::CMsgSocket(DWORD disconnectLParam, UINT disconnectMessage)
    : CBaseSocket(disconnectLParam, disconnectMessage), m_wnd(this), m_sendQueue(CByteFifo::kMessageSocketLimit),
      m_receiveQueue(CByteFifo::kMessageSocketLimit)
{
    m_wnd.Create();
}

CMsgSocket::~CMsgSocket()
{
    m_wnd.SetTarget(nullptr);
}

LONG CMsgSocket::OnMessage(LONG, const BYTE*, LONG)
{
    return ERROR_BAD_COMMAND;
}

void CMsgSocket::SendMsg(LONG type, const void* body, LONG length)
{
    if (!QueueMsg(type, body, length)) {
        OnDisconnect(WSAENOBUFS); // on the socket's thread: give up at once
        return;
    }
    OnSend(0);
}

bool CMsgSocket::QueueMsg(LONG type, const void* p1, LONG n1, const void* p2, LONG n2, const void* p3, LONG n3)
{
    LONG total = 0;
    bool queued;
    {
        CAutoLock lock(m_cs);
        queued = AppendMessage(m_sendQueue, type, p1, n1, p2, n2, p3, n3);
        if (!queued) {
            // m_bOverflow is never cleared, so only the first message that does not fit posts the
            // event; later ones just return false.
            if (m_bOverflow)
                return false;
            m_bOverflow = TRUE;
        }
        total = (p1 && n1 > 0 ? n1 : 0) + (p2 && n2 > 0 ? n2 : 0) + (p3 && n3 > 0 ? n3 : 0);
    }
    if (!queued) {
        // The peer does not keep up (or the message is larger than any queue):
        // the connection is given up on its own thread.
        m_wnd.PostEvent(0, 0);
        return false;
    }
    OnQueued(type, total);
    return true;
}

void CMsgSocket::RequestFlush()
{
    CAutoLock lock(m_cs);
    if (m_bFlushPending)
        return;
    m_bFlushPending = TRUE;
    m_wnd.PostEvent(0, 0);
}

void CMsgSocket::RequestSendRoom()
{
    CAutoLock lock(m_cs);
    m_bRoomWanted = TRUE;
    // With this little waiting, OnSent might not run again to notice the room, so the wake-up is
    // posted from here.
    if (m_sendQueue.GetCount() <= m_lowWater)
        m_wnd.PostWakeup();
}

LONG CMsgSocket::GetPendingBytes()
{
    CAutoLock lock(m_cs);
    return m_sendQueue.GetCount();
}

const BYTE* CMsgSocket::GetSendData(LONG& length)
{
    length = m_sendQueue.GetCount();
    return length > 0 ? m_sendQueue.GetData() : nullptr;
}

// Takes no lock itself: the caller must hold it through Lock(), from GetSendData on, because that
// pointer leads into the queue.
void CMsgSocket::OnSent(LONG n)
{
    m_sendQueue.Consume(n);
    if (m_bRoomWanted && m_sendQueue.GetCount() <= m_lowWater)
        m_wnd.PostWakeup();
}

void CMsgSocket::OnData(const BYTE* bytes, int n)
{
    if (!m_receiveQueue.Append(bytes, n)) {
        // What is stored cannot become a message the queue can hold.
        OnDisconnect(ERROR_BAD_COMMAND);
        return;
    }
    const LONG r = ReadMessages(m_receiveQueue, [this](LONG type, const BYTE* body, LONG length) {
        // A handler may close the socket in the middle of a batch; this result then stops the
        // loop, with the remaining messages still queued and no further OnDisconnect.
        return m_hSocket == INVALID_SOCKET ? LONG(WSAEWOULDBLOCK) : DispatchOne(type, body, length);
    });
    if (r == 0 || r == static_cast<LONG>(WSAEWOULDBLOCK))
        return;
    OnDisconnect(r);
}

void CMsgSocket::OnNotifyWakeup()
{
    {
        CAutoLock lock(m_cs);
        // Cleared before OnSendRoom, so that a RequestSendRoom made inside it counts as a new
        // request.
        m_bRoomWanted = FALSE;
    }
    OnSendRoom();
}

void CMsgSocket::OnNotifyEvent(WPARAM, LPARAM)
{
    BOOL overflow;
    {
        CAutoLock lock(m_cs);
        // Cleared before the send, so that a message queued meanwhile posts a new event.
        m_bFlushPending = FALSE;
        overflow = m_bOverflow;
    }
    if (overflow) {
        OnDisconnect(WSAENOBUFS);
        return;
    }
    OnSend(0);
}

void CMsgSocket1::Send(LONG type, const void* body, LONG length)
{
    if (QueueMsg(type, body, length))
        RequestFlush();
}
